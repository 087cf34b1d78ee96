// SPDX-License-Identifier: MIT
// The main dialog without its window: the calculation state, the summary list box, the
// results table with its sorting, the peak lines, the labels and the message boxes, all over
// the platform interfaces. The Qt dialog puts widgets behind those interfaces; quarvex-cli
// and the tests use the in-memory ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/calculation_display.h"
#include "app/calculation_state.h"
#include "app/my_list_ctrl.h"
#include "engine/ion.h"
#include "platform/dialog_items.h"
#include "platform/list_box_lines.h"
#include "platform/list_rows.h"
#include "platform/message_boxes.h"
#include "platform/progress.h"
#include "spectrum/spectrum_plot.h"

namespace quarvex {

class QuarvexDlgCore final : public CalculationDisplay {
  public:
    QuarvexDlgCore(platform::DialogItems& items, platform::ListBoxLines& summaryListBox,
                   platform::ListRows& rows, platform::ListHeader& header,
                   platform::MessageBoxes& messages);

    // The results table's columns and numeric columns, as the dialog's initialisation sets
    // them up before its first calculation.
    void SetUpResultsTable();

    // The data exchange of the two edits. Saving (true): the formula edit into m_strFormula,
    // then the intensity-limit edit into m_strIntensityLimit. A text over its limit (1024 and
    // 28 characters) stops the exchange at that edit with the warning "Enter no more than N
    // characters." and the focus on the edit; the text read stays in its member, the edits
    // after it are not read, and the result is false. Loading (false): the members into the
    // edits, which then take no more than 1024 and 28 characters as the user types.
    bool UpdateData(bool bSaveAndValidate = true);

    // Button "Calculate" and the charge radios. A calculation reports its progress to the
    // meter, when there is one (SetProgressMeter).
    void OnCalculate();
    // Calculates `ion` of the molecule in the formula edit, with the charge neutral: the ion's
    // neutral composition is calculated as if typed, then shown as m/z (the rows, the summary
    // and the plot). The typed formula reads "MOLECULE ION" ("C8H10N4O2 [M+H]+"); the
    // formula edit keeps the molecule. An ion that cannot be made of the molecule shows its
    // message (caption "Ion Error") and changes nothing. False when anything failed.
    bool OnCalculateIon(const Ion& ion);
    void OnNeutral() { m_calc.OnNeutral(*this); }
    void OnPositive() { m_calc.OnPositive(*this); }
    void OnNegative() { m_calc.OnNegative(*this); }
    // A click on a header of the results table.
    void OnHeaderItemClick(int column, long* pResult) { m_list.OnHeaderItemClick(column, pResult); }

    // What SaveAs writes, from the summary lines and the rows in their current order.
    void AppendReport(std::string& out) const;
    std::string ReportText() const;
    // What Copy table puts on the clipboard, without the terminating NUL.
    void AppendCopyTable(std::string& out) const;
    std::string CopyTableText() const;
    // Writes the report to `path`; on failure nothing is left there and the message box
    // "Invalid drive or directory" (caption "File error", question icon) is shown.
    bool WriteReport(const std::string& path);

    // What the spectrum plot reads: the rows, the summary lines, the number of peak lines,
    // the charge, the parsed formula (screen label) and the typed one (page title).
    SpectrumSource PlotSource() const;

    // CalculationDisplay
    void GetEditTexts(std::string& formula, std::string& intensityLimit) override;
    void SetLabelText(int controlId, std::string_view text) override;
    void ClearSummary() override;
    void AddSummaryLine(std::string_view line) override;
    void DeleteAllRows() override;
    void InsertRow(std::string_view firstColumn) override;
    void FillPeakTable(const IsotopePeak* peaks, int count, float scale) override;
    void SortByNumber(int column, bool ascending) override;
    void ClearPeakLines() override;
    void ShowMessage(std::string_view text, std::string_view caption) override;
    void Repaint() override;
    void NoteDroppedSymbols(const std::vector<std::string>& symbols) override {
        m_droppedSymbols = symbols;
    }
    bool ReportProgress(long long atomsDone, long long atomsTotal) override;

    void SetProgressMeter(platform::ProgressMeter* meter) { m_pProgress = meter; }

    CalculationState m_calc;
    // What the last calculation dropped as neither element nor abbreviation ("M" of "DMSO").
    std::vector<std::string> m_droppedSymbols;
    MyListCtrl m_list;  // the results table
    // One fixed-width line per peak of the last fill, in peak-list order (never re-sorted).
    std::vector<std::string> PeakLines;
    // Off in quarvex-cli, which never shows the peak lines: the fill then skips them.
    bool m_bKeepPeakLines = true;
    // The folder of the last report SaveAs wrote in this run (empty before the first), where
    // the next save dialog opens. Not stored: a new run starts in the documents folder.
    std::string m_strLastReportFolder;

  private:
    bool ExchangeEdits(std::string& formula, std::string& intensityLimit);

    platform::DialogItems& m_items;
    platform::ListBoxLines& m_summary;
    platform::ListRows& m_rows;
    platform::ListHeader& m_header;
    platform::MessageBoxes& m_messages;
    platform::ProgressMeter* m_pProgress = nullptr;
};

// The title of the program's own message boxes (the data exchange's warning).
inline constexpr std::string_view kAppTitle = "Quarvex";
// A text's length in characters: UTF-8 sequences count once.
int CharacterCount(std::string_view text);

// The message of a report file that could not be written.
void ShowFileError(platform::MessageBoxes& messages);
inline constexpr std::string_view kFileErrorText = "Invalid drive or directory";
inline constexpr std::string_view kFileErrorCaption = "File error";

}  // namespace quarvex
