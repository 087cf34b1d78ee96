// SPDX-License-Identifier: MIT
// The calculation state of the main window and the run that chains the engine's steps
// (engine/formula.h, engine/unit_pattern.h) with what the window shows of each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/terms.h"

namespace quarvex {

class CalculationDisplay;
struct Ion;

class CalculationState {
  public:
    CalculationState();

    // One whole calculation: edit texts in, expansion, pattern, table, weight summary, sort.
    void OnCalculate(CalculationDisplay& display);
    // Charge radio buttons: move the finished pattern and the weights without recalculating.
    void OnNeutral(CalculationDisplay& display) { SetCharge(kNeutral, display); }
    void OnPositive(CalculationDisplay& display) { SetCharge(kPositive, display); }
    void OnNegative(CalculationDisplay& display) { SetCharge(kNegative, display); }

    // The steps, usable on their own.
    // The strict parse of m_szWorking into m_counts (the first kMaxElementCounts), showing
    // "Formula too long" when the 50th count is read and a failure's text ("Bad Formula",
    // "Formula too large"), which also sets m_bInvalidFormula.
    bool ParseElementCounts(CalculationDisplay& display);
    // The pattern of m_szWorking (blanks removed) at the intensity-limit text, into the
    // table; its failures shown, a refused formula marked by an "Invalid Formula" row.
    void ComputeIsotopePattern(CalculationDisplay& display);
    void ComputeWeightSummary(CalculationDisplay& display);
    // After a calculation of an ion's neutral composition with the charge neutral: the peaks
    // move to m/z for the ion's charge z ((mass - z x electron mass) / |z|), the table is
    // filled again and sorted by m/z, and the summary names the ion and gives its
    // monoisotopic and average m/z. False, changing nothing, when the last calculation
    // failed or the charge is not neutral.
    bool ShowAsIon(const Ion& ion, CalculationDisplay& display);
    void AddElectronMass();
    void SubtractElectronMass();

    // Members as the main window holds them.
    std::string m_strFormula = "C6H6";             // formula edit; the expanded formula after a run
    std::string m_strTypedFormula;                 // the formula as typed, taken at each run
    std::string m_strIntensityLimit = "0.000001";  // intensity-limit edit
    std::string m_strWorking;                      // consumed by the expansion passes
    // The working buffer: the whole expanded formula as parsed, spaces removed. It holds
    // every character, so that the pattern is always that of the formula weighed.
    std::string m_szWorking;
    TermList m_terms;
    std::array<ElementCount, kMaxElementCounts> m_counts{};
    int m_nCounts = 0;
    const int m_nElements;
    const int m_nIsotopes;
    const int m_nAbbreviations;
    PeakList m_pPeaks;  // the finished pattern, kept from one run to the next
    int m_nPeaks = 0;
    float m_fMaxIntensity = 0;
    ChargeState m_nCharge = kNeutral;
    bool m_bInvalidFormula = false;

  private:
    void SetCharge(ChargeState charge, CalculationDisplay& display);
    void WriteSummary(CalculationDisplay& display, const Ion* ion);
    // Fails the parse the way "Bad Formula" does, with the given text.
    bool FailFormula(CalculationDisplay& display, std::string_view message);

    PeakList m_pScratch;  // the second list of the convolution; kept to spare an allocation
    std::vector<ElementCount> m_parsed;  // every count the strict parse read
};

}  // namespace quarvex
