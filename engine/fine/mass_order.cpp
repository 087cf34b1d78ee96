// SPDX-License-Identifier: MIT
#include "engine/fine/mass_order.h"

#include <algorithm>
#include <cstddef>

namespace quarvex::fine {

void OrderByMass(std::vector<FinePeak>& made, OrderScratch& scratch, double low, double high) {
    const size_t n = made.size();
    const auto insertion = [&] {
        for (size_t i = 1; i < n; ++i) {
            if (!LighterPeak(made[i], made[i - 1])) continue;
            const FinePeak item = made[i];
            size_t j = i;
            for (; j > 0 && LighterPeak(item, made[j - 1]); --j) made[j] = made[j - 1];
            made[j] = item;
        }
    };
    if (n <= 256 || !(high > low)) {
        if (n <= 32 && high > low) {
            insertion();
        } else {
            std::sort(made.begin(), made.end(), LighterPeak);
        }
        return;
    }
    // digits of 8 bits below 16,384 items (a 16-bit key: the counts stay small next to the
    // items), else of 12
    const int digitBits = n < 16384 ? 8 : 12;
    const size_t digits = size_t{1} << digitBits;
    const std::uint32_t keyMax = (std::uint32_t{1} << (2 * digitBits)) - 1;
    const double scale = static_cast<double>(keyMax) / (high - low);
    const auto keyOf = [&](double mass) {
        return static_cast<std::uint32_t>(
            std::clamp((mass - low) * scale, 0.0, static_cast<double>(keyMax)));
    };
    std::vector<std::uint32_t>& counts = scratch.counts;
    counts.assign(2 * digits, 0);
    for (const FinePeak& p : made) {
        const std::uint32_t key = keyOf(p.mass);
        ++counts[key & (digits - 1)];
        ++counts[digits + (key >> digitBits)];
    }
    for (int pass = 0; pass < 2; ++pass) {
        std::uint32_t* c = counts.data() + static_cast<size_t>(pass) * digits;
        std::uint32_t sum = 0;
        for (size_t d = 0; d < digits; ++d) {
            const std::uint32_t k = c[d];
            c[d] = sum;
            sum += k;
        }
    }
    // low digit: made -> spread; high digit: spread -> made
    std::vector<FinePeak>& spread = scratch.spread;
    spread.resize(n);
    std::uint32_t* lowDigit = counts.data();
    for (const FinePeak& p : made) spread[lowDigit[keyOf(p.mass) & (digits - 1)]++] = p;
    std::uint32_t* highDigit = counts.data() + digits;
    for (const FinePeak& p : spread) made[highDigit[keyOf(p.mass) >> digitBits]++] = p;
    insertion();
}

}  // namespace quarvex::fine
