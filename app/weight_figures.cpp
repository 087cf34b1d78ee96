// SPDX-License-Identifier: MIT
#include "app/weight_figures.h"

#include "engine/tables.h"

namespace quarvex {

void ComputeWeightFigures(const CalculationState& state, WeightFigures& figures) {
    figures.percents.clear();
    double monoisotopic = 0;
    double average = 0;
    for (const FormulaTerm& term : state.m_terms.Terms()) {
        if (const int e = FindElement(term.symbol)) {
            monoisotopic += static_cast<double>(term.count) * ElementAt(e).mostAbundantMass;
            average += static_cast<float>(term.count) * ElementAt(e).averageMass;
        }
    }
    if (state.m_nCharge == kPositive) monoisotopic -= kElectronMass;
    if (state.m_nCharge == kNegative) monoisotopic += kElectronMass;
    figures.monoisotopic = monoisotopic;
    figures.average = average;
    for (const FormulaTerm& term : state.m_terms.Terms()) {
        const int e = FindElement(term.symbol);
        if (e == 0) continue;
        const float product = static_cast<float>(term.count) * ElementAt(e).averageMass;
        const double percent = average == 0 ? 0.0 : static_cast<double>(product) / average * 100;
        figures.percents.push_back(ElementPercent{term.symbol, percent});
    }
}

}  // namespace quarvex
