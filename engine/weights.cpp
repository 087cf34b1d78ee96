// SPDX-License-Identifier: MIT
#include "engine/weights.h"

#include "engine/tables.h"

namespace quarvex {

namespace {

void ApplyElectron(ChargeState charge, double& monoisotopic) {
    if (charge == kPositive) monoisotopic -= kElectronMass;
    if (charge == kNegative) monoisotopic += kElectronMass;
}

}  // namespace

void ComputeWeightFigures(const TermList& terms, ChargeState charge, WeightFigures& figures,
                          const IsotopeTable& table) {
    figures.percents.clear();
    double monoisotopic = 0;
    double average = 0;
    for (const FormulaTerm& term : terms.Terms()) {
        if (const int e = FindElement(term.symbol)) {
            monoisotopic += static_cast<double>(term.count) * table.Row(e).mostAbundantMass;
            average += static_cast<float>(term.count) * table.Row(e).averageMass;
        }
    }
    ApplyElectron(charge, monoisotopic);
    figures.monoisotopic = monoisotopic;
    figures.average = average;
    for (const FormulaTerm& term : terms.Terms()) {
        const int e = FindElement(term.symbol);
        if (e == 0) continue;
        const float product = static_cast<float>(term.count) * table.Row(e).averageMass;
        const double percent = average == 0 ? 0.0 : static_cast<double>(product) / average * 100;
        figures.percents.push_back(ElementPercent{ElementAt(e).symbol, percent});
    }
}

void ComputeWeightFigures(std::span<const ElementCount> counts, const IsotopeTable& table,
                          ChargeState charge, WeightFigures& figures) {
    figures.percents.clear();
    double monoisotopic = 0;
    double average = 0;
    for (const ElementCount& c : counts) {
        if (c.count <= 0) continue;
        monoisotopic += static_cast<double>(c.count) * table.Row(c.element).mostAbundantMass;
        average += static_cast<float>(c.count) * table.Row(c.element).averageMass;
    }
    ApplyElectron(charge, monoisotopic);
    figures.monoisotopic = monoisotopic;
    figures.average = average;
    for (size_t i = 0; i < counts.size(); ++i) {
        const int element = table.ElementOf(counts[i].element);
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = table.ElementOf(counts[j].element) == element;
        if (seen) continue;
        double product = 0;  // the element's atoms in every row
        for (size_t j = i; j < counts.size(); ++j) {
            if (counts[j].count > 0 && table.ElementOf(counts[j].element) == element)
                product +=
                    static_cast<float>(counts[j].count) * table.Row(counts[j].element).averageMass;
        }
        const double percent = average == 0 ? 0.0 : product / average * 100;
        figures.percents.push_back(ElementPercent{ElementAt(element).symbol, percent});
    }
}

}  // namespace quarvex
