// SPDX-License-Identifier: MIT
// Listing the isotopologues of a cut: the pairs of the two halves, one nominal mass at a time,
// ordered by mass or as found.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/fine/halves.h"
#include "engine/fine/mass_order.h"
#include "engine/fine_structure.h"

namespace quarvex::fine {

// The listing's working memory, kept between uses.
struct Listing {
    std::vector<FinePeak> made;  // one nominal mass
    std::vector<FinePeak> held;  // held back where nominal masses overlap
    OrderScratch order;
};

// Lists the pairs of the cut, one nominal mass at a time: appended to `peaks` and `codes` when
// they are given, else given to `sink`; by mass unless `order` is AsFound. Nominal masses of
// very heavy formulas can overlap (their mass defects spread over more than 1 Da): a run is
// then held back until no later nominal mass can hold a lighter isotopologue. `progress`
// receives the number listed so far after each nominal mass; false from it or from `sink`
// stops the listing (false).
bool ListPairs(const Half& a, const Half& b, const Cut& cut, FineOrder order, Listing& work,
               std::vector<Isotopologue>* peaks, std::vector<std::uint64_t>* codes,
               const FineSink& sink, const std::function<bool(std::uint64_t)>& progress);

}  // namespace quarvex::fine
