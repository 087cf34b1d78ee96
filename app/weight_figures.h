// SPDX-License-Identifier: MIT
// The numbers behind the weight summary lines, unrounded, for outputs that want them as
// numbers (quarvex-cli --format json).
#pragma once

#include <string_view>
#include <vector>

#include "engine/calculation.h"

namespace quarvex {

struct ElementPercent {
    std::string_view symbol;  // points into the state's term list
    double percent;           // % of the average weight
};

struct WeightFigures {
    double monoisotopic = 0;               // Da, with the ion's electron mass applied
    double average = 0;                    // Da
    std::vector<ElementPercent> percents;  // in term order
};

// The figures of the state's term list and charge, computed exactly as the summary lines
// compute them before formatting: the monoisotopic weight sums count x most abundant mass
// in double; the average weight sums single-precision products count x average mass in
// double; a percentage is its product / average x 100 (0 when the average is 0). Terms
// without an element row are left out. `figures.percents` keeps its capacity.
void ComputeWeightFigures(const CalculationState& state, WeightFigures& figures);

}  // namespace quarvex
