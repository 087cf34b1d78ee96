// SPDX-License-Identifier: MIT
// The plan of a fine structure: the element models, the marginals, the two halves and the cut
// that a coverage or a threshold asks for, settled before any isotopologue is listed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/fine/element_models.h"
#include "engine/fine/halves.h"
#include "engine/fine/marginals.h"
#include "engine/fine_structure.h"

namespace quarvex::fine {

// The halves and the cut of a limit.
struct FinePlan {
    std::vector<ElementModel> models;
    std::vector<Marginal> marginals;
    FloodScratch scratch;
    Half first;  // the shorter half
    Half second;
    Cut cut;
};

// Fills `plan` for `limit`: Done, or BadInput (a limit out of range, a formula the models
// cannot take), TooMany (estimated or counted beyond `cap`, or a half beyond its bound) or
// Cancelled, each but Cancelled with a message. `plan` keeps its memory for the next use.
// The isotopes are `table`'s rows.
HighResOutcome PlanFine(std::span<const ElementCount> counts, const FineLimit& limit,
                        std::size_t cap, const WorkProgress& progress, FinePlan& plan,
                        std::string& error, const IsotopeTable& table);

}  // namespace quarvex::fine
