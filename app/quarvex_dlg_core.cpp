// SPDX-License-Identifier: MIT
#include "app/quarvex_dlg_core.h"

#include "app/dialog_ids.h"
#include "app/peak_table.h"
#include "app/results_columns.h"
#include "engine/formula_text.h"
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

bool QuarvexDlgCore::OnCalculateIon(const Ion& ion) {
    std::string molecule;
    m_items.GetDlgItemText(IDC_FORMULA, molecule);
    std::string composition;
    std::string error;
    std::vector<std::string> dropped;
    if (!IonComposition(ion, molecule, composition, error, &dropped)) {
        m_messages.Show(error, kIonErrorCaption, platform::MessageIcon::Exclamation);
        return false;
    }
    m_items.SetDlgItemText(IDC_FORMULA, composition);
    OnCalculate();
    m_items.SetDlgItemText(IDC_FORMULA, molecule);
    if (!dropped.empty()) m_droppedSymbols = dropped;
    m_calc.m_strTypedFormula = molecule + " " + IonText(ion);
    return m_calc.ShowAsIon(ion, *this);
}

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

int CharacterCount(std::string_view text) {
    int count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

namespace {

// The edits of the data exchange, in its order.
struct EditBinding {
    int controlId;
    int maxChars;
};
constexpr EditBinding kFormulaEdit{IDC_FORMULA, kFormulaMaxChars};
constexpr EditBinding kLimitEdit{IDC_INTENSITY_LIMIT, kIntensityLimitMaxChars};

}  // namespace

bool QuarvexDlgCore::UpdateData(bool bSaveAndValidate) {
    if (bSaveAndValidate) return ExchangeEdits(m_calc.m_strFormula, m_calc.m_strIntensityLimit);
    m_items.SetDlgItemText(kFormulaEdit.controlId, m_calc.m_strFormula);
    m_items.LimitText(kFormulaEdit.controlId, kFormulaEdit.maxChars);
    m_items.SetDlgItemText(kLimitEdit.controlId, m_calc.m_strIntensityLimit);
    m_items.LimitText(kLimitEdit.controlId, kLimitEdit.maxChars);
    return true;
}

bool QuarvexDlgCore::ExchangeEdits(std::string& formula, std::string& intensityLimit) {
    for (const auto& [binding, member] :
         {std::pair{kFormulaEdit, &formula}, std::pair{kLimitEdit, &intensityLimit}}) {
        m_items.GetDlgItemText(binding.controlId, *member);
        if (CharacterCount(*member) > binding.maxChars) {
            m_messages.Show(
                "Enter no more than " + std::to_string(binding.maxChars) + " characters.",
                kAppTitle, platform::MessageIcon::Exclamation);
            m_items.GotoDlgCtrl(binding.controlId);
            return false;
        }
    }
    return true;
}

void QuarvexDlgCore::OnCalculate() {
    m_droppedSymbols.clear();
    if (m_pProgress) m_pProgress->Begin();
    m_calc.OnCalculate(*this);
    if (m_pProgress) m_pProgress->End();
}

// The calculation's own exchange: its result is not checked, the calculation goes on with
// what was read.
// Text pasted from documents: subscript digits and hydrate dots in the formula entry are read
// as digits and the period ("C₆H₁₂O₆" -> "C6H12O6"); the entry and what is stored keep the text
// as typed.
void QuarvexDlgCore::GetEditTexts(std::string& formula, std::string& intensityLimit) {
    ExchangeEdits(formula, intensityLimit);
    formula = NormalizeFormulaText(formula);
}

bool QuarvexDlgCore::ReportProgress(long long atomsDone, long long atomsTotal) {
    return m_pProgress == nullptr || m_pProgress->Report(atomsDone, atomsTotal);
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
