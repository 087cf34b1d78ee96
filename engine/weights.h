// SPDX-License-Identifier: MIT
// The weights of a term list: the numbers behind the summary lines, unrounded.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"
#include "engine/terms.h"

namespace quarvex {

struct ElementPercent {
    std::string_view symbol;  // "Cu": points into the element table, valid for the program's run
    double percent;           // % of the average weight
};

struct WeightFigures {
    double monoisotopic = 0;               // Da, with the ion's electron mass applied
    double average = 0;                    // Da
    std::vector<ElementPercent> percents;  // in term order
};

// The monoisotopic weight sums count x most abundant mass in double; the average weight sums
// single-precision products count x average mass in double; a percentage is its product /
// average x 100 (0 when the average is 0, as for the all-zero group (C0)). Terms without an
// element row are left out. `figures.percents` keeps its capacity. The masses are those of
// `table`'s element rows (the built-in ones by default).
void ComputeWeightFigures(const TermList& terms, ChargeState charge, WeightFigures& figures,
                          const IsotopeTable& table = IsotopeTable::BuiltIn());

// The same from counts whose rows may be a table's added rows (labelled or enriched
// positions, LabelledFormula): each row's most abundant mass (a label's isotope) and average
// mass, summed as above in the counts' order; one percentage per element, the added rows
// counted with their element, in order of first appearance. 13C6-glucose, [13C]6 H12 O6:
// monoisotopic 186.0835 Da, C 41.3 % of 186.1 Da.
void ComputeWeightFigures(std::span<const ElementCount> counts, const IsotopeTable& table,
                          ChargeState charge, WeightFigures& figures);

}  // namespace quarvex
