// SPDX-License-Identifier: MIT
// "Nice" axis ticks: steps of 1, 2 or 5 x 10^k, chosen from the visible range and the room
// the labels need, so that the ticks sit at round values whatever the zoom and no two
// labels touch. Worked example: m/z 194.9 to 199.3 on 600 pixels with labels 40 pixels wide
// and 12 pixels apart gives the step 0.5 (8.8 steps of 68 pixels would fit at most; 0.5 is
// the smallest nice step of no more than 8.8 ticks whose labels fit) and the ticks 195.0,
// 195.5, ..., 199.0 written with one decimal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::workbench {

// The smallest step of 1, 2 or 5 x 10^k that is at least `minimum` (> 0).
double NiceStepAtLeast(double minimum);
// The next nice step above `step`: 1 -> 2 -> 5 -> 10.
double NextNiceStep(double step);
// Decimals that show a nice step exactly: 0.005 -> 3, 0.5 -> 1, 20 -> 0.
int DecimalsForStep(double step);
// `value` with `decimals` decimals; "-0.0" is written "0.0".
std::string TickLabel(double value, int decimals);

struct AxisTicks {
    double step = 0;
    int decimals = 0;
    std::vector<double> values;       // multiples of step within [lo, hi], ascending
    std::vector<std::string> labels;  // one per value
};

// The ticks of [lo, hi] on an axis `lengthPx` long: the smallest nice step whose labels,
// each `measure(label)` long along the axis plus `gapPx`, fit between neighbouring ticks.
// Empty when the range is empty or not finite, or the axis has no length.
AxisTicks ChooseTicks(double lo, double hi, int lengthPx,
                      const std::function<int(std::string_view)>& measure, int gapPx);

}  // namespace quarvex::workbench
