// SPDX-License-Identifier: MIT
// The one writer of a FineStructure's storage: the listing, stored or streamed, with an
// optional bound on the number of isotopologues.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "engine/fine_structure.h"

namespace quarvex::fine {

struct FinePlan;

struct Builder {
    // ComputeFineStructure with at most `cap` isotopologues (TooMany beyond, found out before
    // they are listed): the profiles and centroids ask for far fewer than kMaxIsotopologues.
    static HighResOutcome Compute(std::span<const ElementCount> counts, const FineLimit& limit,
                                  FineStructure& out, std::string& error,
                                  const WorkProgress& progress, std::size_t cap,
                                  const IsotopeTable& table);
    // StreamFineStructure.
    static HighResOutcome Stream(std::span<const ElementCount> counts, const FineLimit& limit,
                                 FineStructure& layout, const FineSink& sink, std::string& error,
                                 const WorkProgress& progress, FineOrder order,
                                 const IsotopeTable& table);

  private:
    // Empties a structure for a new list; it keeps its memory (no new pages to fault in) and
    // its working memory, which it returns.
    static FineStructure::Work& Emptied(FineStructure& fine);
    // Everything but the peaks: each element's compositions as codes and texts.
    static void LayOut(const FinePlan& plan, FineStructure& out);
};

}  // namespace quarvex::fine
