// SPDX-License-Identifier: MIT
// A display that records every call as a text line, and holds what a window would show.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/calculation_display.h"
#include "engine/isotope_pattern.h"

namespace quarvex::testing {

class RecordingDisplay : public CalculationDisplay {
  public:
    // What the edits hold; GetEditTexts hands them out.
    std::string formulaEdit = "C6H6";
    std::string limitEdit = "0.000001";

    std::vector<std::string> calls;  // one line per call, in order
    std::map<int, std::string> labels;
    std::vector<std::string> summary;
    std::vector<std::string> rows;      // first column only; peaks as "peak <i>"
    std::vector<IsotopePeak> peaks;     // the peaks of the last fill, in list order
    std::vector<std::string> messages;  // "caption: text"
    bool cancelAfterFirstReport = false;
    int progressReports = 0;

    void GetEditTexts(std::string& formula, std::string& intensityLimit) override {
        calls.push_back("GetEditTexts");
        formula = formulaEdit;
        intensityLimit = limitEdit;
    }
    void SetLabelText(int controlId, std::string_view text) override {
        calls.push_back("SetLabelText " + std::to_string(controlId) + " " + std::string(text));
        labels[controlId] = std::string(text);
    }
    void ClearSummary() override {
        calls.push_back("ClearSummary");
        summary.clear();
    }
    void AddSummaryLine(std::string_view line) override {
        calls.push_back("AddSummaryLine " + std::string(line));
        summary.emplace_back(line);
    }
    void DeleteAllRows() override {
        calls.push_back("DeleteAllRows");
        rows.clear();
    }
    void InsertRow(std::string_view firstColumn) override {
        calls.push_back("InsertRow " + std::string(firstColumn));
        rows.emplace_back(firstColumn);
    }
    void FillPeakTable(const IsotopePeak* list, int count, float scale) override {
        calls.push_back("FillPeakTable " + std::to_string(count) + " " + std::to_string(scale));
        peaks.assign(list, list + count);
        for (int i = 0; i < count; ++i) rows.push_back("peak " + std::to_string(i));
    }
    void SortByNumber(int column, bool ascending) override {
        calls.push_back("SortByNumber " + std::to_string(column) + (ascending ? " up" : " down"));
    }
    void ClearPeakLines() override { calls.push_back("ClearPeakLines"); }
    void ShowMessage(std::string_view text, std::string_view caption) override {
        calls.push_back("ShowMessage " + std::string(caption) + ": " + std::string(text));
        messages.push_back(std::string(caption) + ": " + std::string(text));
    }
    void Repaint() override { calls.push_back("Repaint"); }
    bool ReportProgress(long long, long long) override {
        ++progressReports;
        return !cancelAfterFirstReport;
    }
};

}  // namespace quarvex::testing
