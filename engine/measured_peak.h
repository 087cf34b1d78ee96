// SPDX-License-Identifier: MIT
// One peak of a measured spectrum, as the readers in io/ give it and the comparison reads it.
#pragma once

namespace quarvex {

struct MeasuredPeak {
    double mz = 0;         // m/z, as the instrument reported it
    double intensity = 0;  // in the file's own unit (counts, %, arbitrary): only ratios matter
};

}  // namespace quarvex
