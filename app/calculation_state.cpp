// SPDX-License-Identifier: MIT
#include "app/calculation_state.h"

#include <algorithm>

#include "app/calculation_display.h"
#include "engine/expansion.h"
#include "engine/formula.h"
#include "engine/ion.h"
#include "engine/numbers.h"
#include "engine/tables.h"
#include "engine/unit_pattern.h"
#include "engine/weights.h"

namespace quarvex {

CalculationState::CalculationState()
    : m_nElements(kElementCount), m_nIsotopes(kIsotopeCount), m_nAbbreviations(kAbbreviationCount) {
    Elements();  // links the element rows to their isotopes
}

bool CalculationState::FailFormula(CalculationDisplay& display, std::string_view message) {
    m_bInvalidFormula = true;
    display.ShowMessage(message, kFormulaErrorCaption);
    return false;
}

bool CalculationState::ParseElementCounts(CalculationDisplay& display) {
    const FormulaError error = quarvex::ParseElementCounts(m_szWorking, m_parsed);
    m_nCounts = static_cast<int>(std::min(m_parsed.size(), m_counts.size()));
    std::copy_n(m_parsed.begin(), m_nCounts, m_counts.begin());
    // The note comes as the 50th count is read, before a failure further on.
    if (m_nCounts == kMaxElementCounts)
        display.ShowMessage(kFormulaTooLongText, kFormulaErrorCaption);
    if (error != FormulaError::None) return FailFormula(display, FormulaErrorText(error));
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
    const PatternOutcome outcome = ComputeUnitPattern(
        std::span<const ElementCount>(m_counts.data(), static_cast<size_t>(m_nCounts)), limit,
        m_pPeaks, m_pScratch, m_nPeaks, [&display](long long done, long long total) {
            return display.ReportProgress(done, total);
        });
    const OutcomeMessage message = PatternOutcomeMessage(outcome);
    if (outcome == PatternOutcome::TooLarge) {
        FailFormula(display, message.text);
        display.InsertRow("Invalid Formula");
        return;
    }
    if (!message.text.empty()) display.ShowMessage(message.text, message.caption);
    if (outcome != PatternOutcome::Done) return;

    m_fMaxIntensity = kPercentScale;
    ApplyCharge(m_pPeaks.get(), m_nPeaks, m_nCharge);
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
