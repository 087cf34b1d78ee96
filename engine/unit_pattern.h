// SPDX-License-Identifier: MIT
// The unit-resolution calculation: a formula's isotope pattern at an intensity limit, as a
// molecule, a radical ion or an ion such as [M+H]+, with its weights.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula.h"
#include "engine/ion.h"
#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"
#include "engine/labels.h"
#include "engine/weights.h"

namespace quarvex {

enum class PatternOutcome {
    Done,
    TooLarge,      // more than kMaxTotalAtoms atoms: "Formula too large", the formula is refused
    TooManyPeaks,  // the pattern outgrows kPeakListCapacity: "Too many peaks for this ..."
    OutOfMemory,   // "Out of Memory!"
    Cancelled,     // the progress function asked to stop; no message
};

// A message as the window shows it in a message box.
struct OutcomeMessage {
    std::string_view text;     // empty: none (Done, Cancelled)
    std::string_view caption;  // "Formula Error" or "MEM Error"
};
OutcomeMessage PatternOutcomeMessage(PatternOutcome outcome);

// The pattern step of a calculation: the isotope pattern of `counts` (a Formula's Counts())
// at `limit` (as ReadIntensityLimit gives it), neutral masses in Da, intensities scaled so
// that the tallest peak is 100 (%), in the convolution's order (by mass, except where a
// merge has moved a mass). `peaks` and `scratch` are the two lists of the convolution: each
// is allocated here with kPeakListCapacity peaks when null and kept for the next call, and
// the two may trade places. On Done entries 0..nPeaks-1 of `peaks` hold the pattern; on any
// other outcome nPeaks is 0. C6H6 at "0.000001" -> 7 peaks, the first 78.04695 Da at 100.
// The isotopes are `table`'s (the built-in ones by default; a LabelledFormula's for labels).
PatternOutcome ComputeUnitPattern(std::span<const ElementCount> counts, float limit,
                                  PeakList& peaks, PeakList& scratch, int& nPeaks,
                                  const AtomProgress& progress = {},
                                  const IsotopeTable& table = IsotopeTable::BuiltIn());

// Moves neutral masses to the radical ion of `charge`: kPositive takes one electron mass
// away from every mass, kNegative adds one, kNeutral leaves them.
void ApplyCharge(IsotopePeak* peaks, int nPeaks, ChargeState charge);

// The caption of the message that says why labels or enrichments could not be applied.
inline constexpr std::string_view kLabelErrorCaption = "Label Error";

// A message of a calculation, with the caption of the window's message box.
struct UnitMessage {
    std::string text;          // "Bad Formula"
    std::string_view caption;  // "Formula Error", "MEM Error", "Ion Error" or "Label Error"
};

struct UnitPeak {
    double mass = 0;      // Da, or m/z for an ion
    float intensity = 0;  // % of the tallest peak
};

// What one calculation gives.
struct UnitResult {
    Formula formula;                // as read: the expanded formula, the terms, the counts
    ChargeState charge = kNeutral;  // of a molecule; kNeutral for an ion
    int z = 0;                      // an ion's charge ([M+2H]2+ -> 2); 0 for a molecule
    std::vector<UnitPeak> peaks;    // by mass (m/z), equal masses in the convolution's order
    // Monoisotopic (with the charge's electron mass) and average weight and the mass
    // percents; for an ion both weights are m/z (MassToCharge of the composition's weights).
    // Given whenever the formula was read, also when the pattern failed or was cancelled.
    WeightFigures weights;
    // Symbols dropped as neither element nor abbreviation: of the formula, or for an ion of
    // the molecule and the ion's formulas.
    std::vector<std::string> dropped;
    // What went wrong, in the order the window shows it: "Formula too long" first when 50
    // counts or more were read (the pattern is then that of the first 50), then the failure
    // ("Bad Formula", "Formula too large", "Too many peaks for this intensity limit", "Out of
    // Memory!", or the ion's message from IonComposition, or the labels' from
    // LabelledFormula). Empty after a success.
    std::vector<UnitMessage> messages;
    bool bCancelled = false;  // the progress function stopped the pattern
    // With labels, enrichments or an isotope table of the calculator's own: the counts and
    // rows the pattern and the weights were calculated from, and what was labelled
    // (labelled.Description()). Unused (bLabelled false) for a calculation with the built-in
    // table and no labels.
    LabelledFormula labelled;
    bool bLabelled = false;

    bool Ok() const { return messages.empty() && !bCancelled; }
    // The counts and the isotope table the pattern was calculated from, for a fine structure
    // or profile of the same molecule: formula.Counts() with the built-in table, or the
    // labelled ones.
    std::span<const ElementCount> PatternCounts() const {
        return bLabelled ? labelled.Counts() : formula.Counts();
    }
    const IsotopeTable& PatternTable() const {
        return bLabelled ? labelled.Table() : IsotopeTable::BuiltIn();
    }
};

// One whole unit-resolution calculation, as quarvex-cli's csv and json, the workbench and the
// Python module run it: formula text -> expansion -> counts -> pattern and weights. It keeps
// the convolution's lists from one call to the next: reuse one calculator for a batch. Not
// for use by two threads at once.
class UnitCalculator {
  public:
    // The isotope table and the labels and enrichments of the calculations that follow (both
    // copied). By default the built-in table and none: the window's own calculation. With
    // either, the pattern and the weights are those of LabelledFormula's counts and rows (a
    // bad label is the message "Label Error" of the result); an ion's labels belong to its
    // molecules.
    void SetIsotopes(const IsotopeTable& table, const Labelling& labelling) {
        m_table = table;
        m_labelling = labelling;
    }

    // `formula`: ASCII as typed (pasted text through NormalizeFormulaText first); `limit`: as
    // ReadIntensityLimit gives it ("0.000001" -> 1e-9); `charge`: the molecule or its radical
    // ion. True when Ok(): the pattern, weights and formula are in `result`.
    // "C6H6", positive: 7 peaks from 78.046402 Da; monoisotopic 78.04640161 Da.
    bool Calculate(std::string_view formula, float limit, ChargeState charge, UnitResult& result,
                   const AtomProgress& progress = {});
    // The ion `ion` of `molecule` (as typed, like `formula` above): its neutral composition
    // (IonComposition) calculated as a formula, then moved to m/z (MassToCharge), with
    // result.formula the composition. Caffeine C8H10N4O2 as [M+H]+: composition C8H11N4O2,
    // first peak m/z 195.087652.
    bool Calculate(std::string_view molecule, const Ion& ion, float limit, UnitResult& result,
                   const AtomProgress& progress = {});

  private:
    // Reads and convolves `formula` at `charge`; the peaks are left in m_pPeaks. For an ion,
    // `formula` is its composition and `molecule` and `ion` what it was made from.
    bool Run(std::string_view formula, float limit, ChargeState charge, UnitResult& result,
             const AtomProgress& progress, std::string_view molecule = {},
             const Ion* ion = nullptr);
    void SortPeaks(UnitResult& result);

    PeakList m_pPeaks;
    PeakList m_pScratch;
    int m_nPeaks = 0;
    std::vector<int> m_order;
    std::string m_strComposition;
    IsotopeTable m_table;
    Labelling m_labelling;
};

}  // namespace quarvex
