// SPDX-License-Identifier: MIT
#include "app/quarvex_dlg_core.h"

#include "app/dialog_ids.h"
#include "app/peak_table.h"
#include "app/results_columns.h"
#include "spectrum/report.h"
#include "spectrum/report_file.h"

namespace quarvex {

QuarvexDlgCore::QuarvexDlgCore(platform::DialogItems& items, platform::ListBoxLines& summaryListBox,
                               platform::ListRows& rows, platform::ListHeader& header,
                               platform::MessageBoxes& messages)
    : m_list(rows, header),
      m_items(items),
      m_summary(summaryListBox),
      m_rows(rows),
      m_header(header),
      m_messages(messages) {}

void QuarvexDlgCore::SetUpResultsTable() { SetUpResultColumns(m_header, m_list); }

void QuarvexDlgCore::AppendReport(std::string& out) const {
    AppendReportText(out, m_summary, m_rows, m_calc.m_strTypedFormula, m_calc.m_strFormula);
}

std::string QuarvexDlgCore::ReportText() const {
    std::string text;
    AppendReport(text);
    return text;
}

void QuarvexDlgCore::AppendCopyTable(std::string& out) const {
    AppendTableText(out, m_summary, m_rows);
}

std::string QuarvexDlgCore::CopyTableText() const {
    std::string text;
    AppendCopyTable(text);
    return text;
}

bool QuarvexDlgCore::WriteReport(const std::string& path) {
    if (SaveReportFile(path, ReportText())) return true;
    ShowFileError(m_messages);
    return false;
}

SpectrumSource QuarvexDlgCore::PlotSource() const {
    return SpectrumSource{m_rows,
                          m_summary,
                          static_cast<int>(PeakLines.size()),
                          m_calc.m_nCharge,
                          std::string_view(m_calc.m_szWorking.data()),
                          m_calc.m_strTypedFormula};
}

void QuarvexDlgCore::GetEditTexts(std::string& formula, std::string& intensityLimit) {
    m_items.GetDlgItemText(IDC_FORMULA, formula);
    m_items.GetDlgItemText(IDC_INTENSITY_LIMIT, intensityLimit);
}

void QuarvexDlgCore::SetLabelText(int controlId, std::string_view text) {
    m_items.SetDlgItemText(controlId, text);
}

void QuarvexDlgCore::ClearSummary() { m_summary.ResetContent(); }

void QuarvexDlgCore::AddSummaryLine(std::string_view line) { m_summary.AddString(line); }

void QuarvexDlgCore::DeleteAllRows() { m_rows.DeleteAllItems(); }

void QuarvexDlgCore::InsertRow(std::string_view firstColumn) {
    m_rows.InsertItem(m_rows.GetItemCount(), firstColumn);
}

void QuarvexDlgCore::FillPeakTable(const IsotopePeak* peaks, int count, float scale) {
    quarvex::FillPeakTable(m_rows, m_bKeepPeakLines ? &PeakLines : nullptr, peaks, count, scale);
    if (!m_bKeepPeakLines) PeakLines.clear();
}

void QuarvexDlgCore::SortByNumber(int column, bool ascending) {
    m_list.SortByNumber(column, ascending);
}

void QuarvexDlgCore::ClearPeakLines() { PeakLines.clear(); }

void QuarvexDlgCore::ShowMessage(std::string_view text, std::string_view caption) {
    m_messages.Show(text, caption, platform::MessageIcon::None);
}

void QuarvexDlgCore::Repaint() { m_items.Invalidate(); }

void ShowFileError(platform::MessageBoxes& messages) {
    messages.Show(kFileErrorText, kFileErrorCaption, platform::MessageIcon::Question);
}

}  // namespace quarvex
