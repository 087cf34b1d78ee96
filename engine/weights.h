// SPDX-License-Identifier: MIT
// The weights of a term list: the numbers behind the summary lines, unrounded.
#pragma once

#include <string_view>
#include <vector>

#include "engine/isotope_pattern.h"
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
// element row are left out. `figures.percents` keeps its capacity.
void ComputeWeightFigures(const TermList& terms, ChargeState charge, WeightFigures& figures);

}  // namespace quarvex
