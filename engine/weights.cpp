// SPDX-License-Identifier: MIT
#include "engine/weights.h"

#include "engine/tables.h"

namespace quarvex {

void ComputeWeightFigures(const TermList& terms, ChargeState charge, WeightFigures& figures) {
    figures.percents.clear();
    double monoisotopic = 0;
    double average = 0;
    for (const FormulaTerm& term : terms.Terms()) {
        if (const int e = FindElement(term.symbol)) {
            monoisotopic += static_cast<double>(term.count) * ElementAt(e).mostAbundantMass;
            average += static_cast<float>(term.count) * ElementAt(e).averageMass;
        }
    }
    if (charge == kPositive) monoisotopic -= kElectronMass;
    if (charge == kNegative) monoisotopic += kElectronMass;
    figures.monoisotopic = monoisotopic;
    figures.average = average;
    for (const FormulaTerm& term : terms.Terms()) {
        const int e = FindElement(term.symbol);
        if (e == 0) continue;
        const float product = static_cast<float>(term.count) * ElementAt(e).averageMass;
        const double percent = average == 0 ? 0.0 : static_cast<double>(product) / average * 100;
        figures.percents.push_back(ElementPercent{ElementAt(e).symbol, percent});
    }
}

}  // namespace quarvex
