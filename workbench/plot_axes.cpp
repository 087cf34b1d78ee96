// SPDX-License-Identifier: MIT
#include "workbench/plot_axes.h"

#include <algorithm>
#include <cmath>

#include "engine/numbers.h"

namespace quarvex::workbench {

double NiceStepAtLeast(double minimum) {
    if (!(minimum > 0) || !std::isfinite(minimum)) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(minimum)));
    for (const double mantissa : {1.0, 2.0, 5.0, 10.0}) {
        // A relative slack of 1e-9 keeps 0.3 / 3 = 0.09999... at 0.1.
        if (mantissa * power >= minimum * (1 - 1e-9)) return mantissa * power;
    }
    return 10.0 * power;
}

double NextNiceStep(double step) { return NiceStepAtLeast(step * 1.000001); }

int DecimalsForStep(double step) {
    if (!(step > 0)) return 0;
    int decimals = 0;
    // A nice step is a whole number of units at 10^-decimals.
    while (decimals < 12 && std::fabs(step * std::pow(10.0, decimals) -
                                      std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    return decimals;
}

std::string TickLabel(double value, int decimals) {
    std::string label = FormatNumber(("%." + std::to_string(decimals) + "f").c_str(), value);
    if (label.front() == '-' && label.find_first_not_of("-0.") == std::string::npos)
        label.erase(0, 1);
    return label;
}

AxisTicks ChooseTicks(double lo, double hi, int lengthPx,
                      const std::function<int(std::string_view)>& measure, int gapPx) {
    AxisTicks ticks;
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || lengthPx <= 0) return ticks;
    const double span = hi - lo;
    const double pxPerUnit = lengthPx / span;
    // Start at a step that gives at most one tick per 4 pixels and go up until the labels fit.
    double step = NiceStepAtLeast(span * 4 / lengthPx);
    for (int attempt = 0; attempt < 64; ++attempt, step = NextNiceStep(step)) {
        const int decimals = DecimalsForStep(step);
        const double first = std::ceil(lo / step - 1e-9) * step;
        const long long count = static_cast<long long>(std::floor((hi - first) / step + 1e-9)) + 1;
        if (count > 10000) continue;
        int widest = 0;
        std::vector<double> values;
        std::vector<std::string> labels;
        for (long long i = 0; i < count; ++i) {
            const double value = first + static_cast<double>(i) * step;
            labels.push_back(TickLabel(value, decimals));
            values.push_back(value);
            widest = std::max(widest, measure(labels.back()));
        }
        if (count > 1 && step * pxPerUnit < widest + gapPx) continue;
        ticks.step = step;
        ticks.decimals = decimals;
        ticks.values = std::move(values);
        ticks.labels = std::move(labels);
        return ticks;
    }
    return ticks;
}

}  // namespace quarvex::workbench
