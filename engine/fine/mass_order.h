// SPDX-License-Identifier: MIT
// Ordering one nominal mass's isotopologues by mass: a radix sort on quantised masses, then an
// insertion pass on the exact ones.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fine_structure.h"

namespace quarvex::fine {

// Lighter first; equal masses by code (so that the order is the same in every run).
inline bool LighterPeak(const FinePeak& p, const FinePeak& q) {
    if (p.mass != q.mass) return p.mass < q.mass;
    return p.code < q.code;
}

// The radix passes' working memory, kept between runs.
struct OrderScratch {
    std::vector<FinePeak> spread;  // the run after the first radix pass
    std::vector<std::uint32_t> counts;
};

// Orders one nominal mass's isotopologues by mass (equal masses by code), in place. A long
// run is ordered by its masses quantised to 24 bits over [low, high] (a few tenths of a Da
// at most: steps under 1e-7 Da) in two 12-bit radix passes that move the items themselves (a
// nominal mass stays within the cache: 200,000 items are 4.6 MB), a shorter one by 16 bits in
// two 8-bit passes; then an insertion pass puts the neighbours that share a step in the order
// of their exact masses. The quantisation is monotone, so only those can be out of order.
// [low, high]: the run's lightest and heaviest mass, Da.
void OrderByMass(std::vector<FinePeak>& made, OrderScratch& scratch, double low, double high);

}  // namespace quarvex::fine
