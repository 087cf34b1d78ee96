// SPDX-License-Identifier: MIT
#include "engine/calculation.h"

#include <algorithm>
#include <limits>
#include <new>

#include "engine/display.h"
#include "engine/expansion.h"
#include "engine/ion.h"
#include "engine/numbers.h"
#include "engine/tables.h"
#include "engine/weights.h"

namespace quarvex {

namespace {

constexpr const char* kFormulaError = "Formula Error";

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CalculationState::CalculationState()
    : m_nElements(kElementCount), m_nIsotopes(kIsotopeCount), m_nAbbreviations(kAbbreviationCount) {
    Elements();  // links the element rows to their isotopes
}

bool CalculationState::FailFormula(CalculationDisplay& display, const char* message) {
    m_bInvalidFormula = true;
    display.ShowMessage(message, kFormulaError);
    return false;
}

void CalculationState::AppendElementCount(int element, std::int32_t count,
                                          CalculationDisplay& display) {
    if (m_nCounts >= kMaxElementCounts) return;  // no room: not stored
    m_counts[static_cast<size_t>(m_nCounts)] = ElementCount{element, count};
    ++m_nCounts;
    if (m_nCounts == kMaxElementCounts) display.ShowMessage("Formula too long", kFormulaError);
}

bool CalculationState::ParseElementCounts(CalculationDisplay& display) {
    enum class State { Start, OneLetter, TwoLetters, Count };
    State state = State::Start;
    char symbol[3] = {};
    int element = 0;
    std::int64_t count = 0;
    const auto find = [&] {
        element = FindElement(symbol);
        return element != 0;
    };

    for (const char c : m_szWorking) {
        switch (state) {
            case State::Start:
                if (!IsUpper(c)) return FailFormula(display, "Bad Formula");
                symbol[0] = c;
                symbol[1] = '\0';
                state = State::OneLetter;
                break;
            case State::OneLetter:
                if (IsUpper(c)) {
                    if (!find()) return FailFormula(display, "Bad Formula");
                    AppendElementCount(element, 1, display);
                    symbol[0] = c;
                } else if (IsLower(c)) {
                    symbol[1] = c;
                    symbol[2] = '\0';
                    if (!find()) return FailFormula(display, "Bad Formula");
                    state = State::TwoLetters;
                } else if (IsDigit(c)) {
                    if (!find()) return FailFormula(display, "Bad Formula");
                    count = c - '0';
                    state = State::Count;
                } else {
                    return FailFormula(display, "Bad Formula");
                }
                break;
            case State::TwoLetters:
                if (IsUpper(c)) {
                    if (!find()) return FailFormula(display, "Bad Formula");
                    AppendElementCount(element, 1, display);
                    symbol[0] = c;
                    symbol[1] = '\0';
                    state = State::OneLetter;
                } else if (IsDigit(c)) {
                    count = c - '0';
                    state = State::Count;
                } else {
                    return FailFormula(display, "Bad Formula");
                }
                break;
            case State::Count:
                if (IsUpper(c)) {
                    AppendElementCount(element, static_cast<std::int32_t>(count), display);
                    symbol[0] = c;
                    symbol[1] = '\0';
                    state = State::OneLetter;
                } else if (IsDigit(c)) {
                    count = count * 10 + (c - '0');
                    if (count > std::numeric_limits<std::int32_t>::max()) {
                        return FailFormula(display, "Formula too large");
                    }
                } else {
                    return FailFormula(display, "Bad Formula");
                }
                break;
        }
    }
    if (state == State::Start) return FailFormula(display, "Bad Formula");
    if (state != State::Count) count = 1;
    if (!find()) return FailFormula(display, "Bad Formula");
    AppendElementCount(element, static_cast<std::int32_t>(count), display);
    return true;
}

void CalculationState::ComputeWeightSummary(CalculationDisplay& display) {
    WriteSummary(display, nullptr);
}

void CalculationState::WriteSummary(CalculationDisplay& display, const Ion* ion) {
    std::string title = "Isotope Pattern for : ";
    title += m_szWorking;
    if (ion) {
        title += ' ';
        title += IonText(*ion);
    }
    if (m_nCharge == kNegative) title += " -";
    if (m_nCharge == kPositive) title += " +";
    display.ClearSummary();
    display.AddSummaryLine(title);

    WeightFigures figures;
    ComputeWeightFigures(m_terms, m_nCharge, figures);
    const std::string monoLine =
        ion ? "Monoisotopic m/z : " +
                  FormatNumber(" %9.8f", MassToCharge(figures.monoisotopic, ion->charge))
            : "Monoisotopic Mwt : " + FormatNumber(" %9.8f", figures.monoisotopic);
    display.SetLabelText(IDC_MONOISOTOPIC, monoLine);
    display.AddSummaryLine(monoLine);

    const std::string averageLine =
        ion ? "Average m/z        : " +
                  FormatNumber(" %5.4f", MassToCharge(figures.average, ion->charge))
            : "Average Mwt        : " + FormatNumber(" %5.4f", figures.average);
    display.SetLabelText(IDC_AVERAGE, averageLine);
    display.AddSummaryLine(averageLine);

    display.AddSummaryLine("Mass Percent      : ");

    std::string percents;
    for (const ElementPercent& element : figures.percents) {
        percents += element.symbol;
        percents += FormatNumber(" %5.2f", element.percent);
        percents += "%,  ";
    }
    while (!percents.empty() && (percents.back() == ',' || percents.back() == ' ')) {
        percents.pop_back();
    }
    display.SetLabelText(IDC_MASS_PERCENT, percents);
    display.AddSummaryLine(percents);
}

bool CalculationState::ShowAsIon(const Ion& ion, CalculationDisplay& display) {
    if (m_nCharge != kNeutral || m_strFormula.empty() || ion.charge == 0) return false;
    for (int i = 0; i < m_nPeaks; ++i)
        m_pPeaks[i].mass = MassToCharge(m_pPeaks[i].mass, ion.charge);
    display.DeleteAllRows();
    display.FillPeakTable(m_pPeaks.get(), m_nPeaks, m_fMaxIntensity);
    display.Repaint();
    WriteSummary(display, &ion);
    display.SortByNumber(0, true);
    return true;
}

void CalculationState::AddElectronMass() {
    for (int i = 0; i < m_nPeaks; ++i) m_pPeaks[i].mass += kElectronMass;
}

void CalculationState::SubtractElectronMass() {
    for (int i = 0; i < m_nPeaks; ++i) m_pPeaks[i].mass -= kElectronMass;
}

void CalculationState::ComputeIsotopePattern(CalculationDisplay& display) {
    const float limit = ReadIntensityLimit(m_strIntensityLimit.c_str());
    m_nPeaks = 0;

    std::erase(m_szWorking, ' ');

    display.DeleteAllRows();
    m_nCounts = 0;
    if (!ParseElementCounts(display)) {
        display.InsertRow("Invalid Formula");
        return;
    }
    long long totalAtoms = 0;
    for (int i = 0; i < m_nCounts; ++i)
        totalAtoms += std::max(m_counts[static_cast<size_t>(i)].count, 0);
    if (totalAtoms > kMaxTotalAtoms) {
        FailFormula(display, "Formula too large");
        display.InsertRow("Invalid Formula");
        return;
    }

    if (!m_pPeaks) m_pPeaks.reset(new (std::nothrow) IsotopePeak[kPeakListCapacity]);
    if (!m_pScratch) m_pScratch.reset(new (std::nothrow) IsotopePeak[kPeakListCapacity]);
    if (!m_pPeaks || !m_pScratch) {
        display.ShowMessage("Out of Memory!", "MEM Error");
        return;
    }

    IsotopePeak* const lists[2] = {m_pScratch.get(), m_pPeaks.get()};
    const ConvolutionResult result = ConvolveIsotopes(
        std::span<const ElementCount>(m_counts.data(), static_cast<size_t>(m_nCounts)), limit,
        lists, &display);
    if (result.list == 0) std::swap(m_pPeaks, m_pScratch);  // the finished list is kept
    if (result.outcome == ConvolutionOutcome::TooManyPeaks) {
        display.ShowMessage("Too many peaks for this intensity limit", kFormulaError);
        return;
    }
    if (result.outcome == ConvolutionOutcome::OutOfMemory) {
        display.ShowMessage("Out of Memory!", "MEM Error");
        return;
    }
    if (result.outcome == ConvolutionOutcome::Cancelled) return;
    m_nPeaks = result.nPeaks;

    ScalePeaks(m_pPeaks.get(), m_nPeaks);
    m_fMaxIntensity = kPercentScale;
    if (m_nCharge == kNegative) AddElectronMass();
    if (m_nCharge == kPositive) SubtractElectronMass();
    display.FillPeakTable(m_pPeaks.get(), m_nPeaks, m_fMaxIntensity);
}

void CalculationState::OnCalculate(CalculationDisplay& display) {
    display.GetEditTexts(m_strFormula, m_strIntensityLimit);
    m_strTypedFormula = m_strFormula;
    display.ClearPeakLines();
    m_strWorking = m_strFormula;
    ExpandFormula(m_strWorking, m_terms, m_strFormula);
    if (!m_terms.Dropped().empty()) display.NoteDroppedSymbols(m_terms.Dropped());
    display.SetLabelText(IDC_FORMULA_EXPANDED, m_strFormula);

    m_szWorking = m_strFormula;

    ComputeIsotopePattern(display);
    if (m_bInvalidFormula) {
        m_bInvalidFormula = false;
        m_strFormula.clear();
        return;
    }
    display.Repaint();
    ComputeWeightSummary(display);
    display.SortByNumber(0, true);
}

void CalculationState::SetCharge(ChargeState charge, CalculationDisplay& display) {
    if (m_nCharge == charge) return;
    if (charge == kNeutral) {
        if (m_nCharge == kPositive) AddElectronMass();
        if (m_nCharge == kNegative) SubtractElectronMass();
    } else if (charge == kPositive) {
        SubtractElectronMass();
        if (m_nCharge == kNegative) SubtractElectronMass();
    } else {
        AddElectronMass();
        if (m_nCharge == kPositive) AddElectronMass();
    }
    display.DeleteAllRows();
    m_nCharge = charge;
    display.FillPeakTable(m_pPeaks.get(), m_nPeaks, m_fMaxIntensity);
    ComputeWeightSummary(display);
    display.Repaint();
}

}  // namespace quarvex
