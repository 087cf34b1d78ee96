// SPDX-License-Identifier: MIT
// What the window's calculation asks of the window that shows it. The main dialog implements
// it over the platform interfaces (on Qt, and in memory for quarvex-cli's report and table),
// the tests with a recording implementation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

struct IsotopePeak;

// Control numbers of the main dialog that a calculation writes.
inline constexpr int IDC_FORMULA_EXPANDED = 1004;  // beside "Formula:"
inline constexpr int IDC_MONOISOTOPIC = 1051;
inline constexpr int IDC_AVERAGE = 1052;
inline constexpr int IDC_MASS_PERCENT = 1053;

class CalculationDisplay {
  public:
    virtual ~CalculationDisplay() = default;

    // The texts of the formula edit and the intensity-limit edit.
    virtual void GetEditTexts(std::string& formula, std::string& intensityLimit) = 0;
    virtual void SetLabelText(int controlId, std::string_view text) = 0;

    // The hidden summary list box.
    virtual void ClearSummary() = 0;
    virtual void AddSummaryLine(std::string_view line) = 0;

    // The results table.
    virtual void DeleteAllRows() = 0;
    virtual void InsertRow(std::string_view firstColumn) = 0;
    // One row and one peak line per peak, in list order; `scale` is the intensity of a full bar.
    virtual void FillPeakTable(const IsotopePeak* peaks, int count, float scale) = 0;
    virtual void SortByNumber(int column, bool ascending) = 0;
    virtual void ClearPeakLines() = 0;

    // A modal message box with an OK button.
    virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
    // Repaint the whole window, erasing its background.
    virtual void Repaint() = 0;

    // The symbols that the lenient term builder dropped because they are neither an element
    // nor an abbreviation ("M" of "DMSO", "bpy" of "Ru(bpy)3Cl2"), once per calculation and
    // only when there were any, each symbol once in order of appearance. The result does not
    // change; a display may tell the user.
    virtual void NoteDroppedSymbols(const std::vector<std::string>& symbols) { (void)symbols; }

    // Called during a long isotope convolution, every few milliseconds of work, with the atoms
    // done and the atoms in all. Return false to cancel: the pattern is then left empty and
    // the run goes on with the weights.
    virtual bool ReportProgress(long long atomsDone, long long atomsTotal) {
        (void)atomsDone;
        (void)atomsTotal;
        return true;
    }
};

}  // namespace quarvex
