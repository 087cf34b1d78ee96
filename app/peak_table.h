// SPDX-License-Identifier: MIT
// The rows of the results table and the peak lines, one per peak of the pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/isotope_pattern.h"
#include "platform/list_rows.h"

namespace quarvex {

// Asterisks in the bar of a peak: the integer part of intensity x 60 / scale + 0.5, in double
// precision. With scale 100: 100 -> 60, 50 -> 30, 0.84 -> 1, 0.8 -> 0 (below 1/120 of the
// scale there is no bar). An intensity can reach the scale at most; the cap only keeps a
// bogus scale (0, NaN) from asking for billions of asterisks.
int BarLength(float intensity, float scale);
inline constexpr int kFullBarLength = 60;
inline constexpr int kMaxBarLength = 1000;

// A peak line: " %12.6f %15.6f   |%s" of mass, intensity and bar. For 12.0 and 100:
// "    12.000000      100.000000   |" and 60 asterisks, 93 characters.
void AppendPeakLine(std::string& out, double mass, float intensity, std::string_view bar);

// Appends one row per peak, in list order, to `rows`: the mass and the intensity as "%1.6f"
// (the float intensity widened to double), then the bar. Replaces `peakLines` (when given)
// by the peaks' lines.
void FillPeakTable(platform::ListRows& rows, std::vector<std::string>* peakLines,
                   const IsotopePeak* peaks, int count, float scale);

}  // namespace quarvex
