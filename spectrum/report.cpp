// SPDX-License-Identifier: MIT
#include "spectrum/report.h"

#include <algorithm>

namespace quarvex {

namespace {

constexpr std::string_view kReportTitle = "Isotope Pattern Report for   : ";
constexpr std::string_view kReportArrow = "     -> ";
constexpr std::string_view kReportHeader =
    "\nMass          Intensity            Isotope Pattern \n";
constexpr std::string_view kReportRule =
    "-------------------------------------------------------------------\n";
constexpr std::string_view kMassGap = "    ";

}  // namespace

void AppendSummaryLines(std::string& out, const platform::ListBoxLines& summary) {
    std::string line;
    const int count = summary.GetCount();
    for (int i = 0; i < count; ++i) {
        summary.GetText(i, line);
        std::replace(line.begin(), line.end(), ':', '\t');
        out += line;
        if (!line.starts_with("Mass Percent")) out += '\n';
    }
}

void AppendReportText(std::string& out, const platform::ListBoxLines& summary,
                      const platform::ListRows& rows, std::string_view typedFormula,
                      std::string_view expandedFormula) {
    AppendSummaryLines(out, summary);
    out += '\n';
    out += kReportTitle;
    out += typedFormula;
    out += kReportArrow;
    out += expandedFormula;
    out += kReportHeader;
    out += kReportRule;
    std::string cell;
    const int count = rows.GetItemCount();
    for (int row = 0; row < count; ++row) {
        rows.GetItemText(row, 0, cell);
        out += cell;
        out += kMassGap;
        rows.GetItemText(row, 1, cell);
        out += cell;
        if (cell.size() < kReportIntensityWidth)
            out.append(kReportIntensityWidth - cell.size(), ' ');
        rows.GetItemText(row, 2, cell);
        out += cell;
        out += '\n';
    }
}

void AppendTableText(std::string& out, const platform::ListBoxLines& summary,
                     const platform::ListRows& rows) {
    AppendSummaryLines(out, summary);
    out += '\n';
    std::string cell;
    const int count = rows.GetItemCount();
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < 3; ++column) {
            rows.GetItemText(row, column, cell);
            out += cell;
            out += column < 2 ? '\t' : '\n';
        }
    }
}

}  // namespace quarvex
