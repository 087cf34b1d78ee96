// SPDX-License-Identifier: MIT
// The joint enumeration of the fine structure, by halves of the formula's elements: each
// half's joint compositions, the tally of the pairs above a log-probability, and the exact cut
// of a coverage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fine/marginals.h"

namespace quarvex::fine {

// The formula's elements are split in two halves. Each half lists its own joint compositions
// (one composition per element) that can still reach the threshold with the other half's
// best; every isotopologue is then one pair (a, b), log-probability a.lp + b.lp. Ordered by
// log-probability, a half gives prefix sums of its probabilities, so the total probability
// and the number of isotopologues above any cut come from one merge-like pass over the two
// halves (a few thousand compositions each for a protein), without listing the millions of
// pairs. That finds the exact cut of a coverage first; the pairs are then listed once, one
// nominal mass at a time (a half's compositions are grouped by nominal mass too), and each
// nominal mass is ordered by mass while it is small enough to stay in the cache.

// One joint composition of a half.
struct Joint {
    double lp = 0;             // log-probability
    double prob = 1;           // probability: the product of the elements' probabilities
    double mass = 0;           // Da
    std::uint64_t code = 0;    // the elements' configuration indices, bit fields
    std::int32_t nominal = 0;  // mass number above the lightest isotopes'
};

struct Half {
    std::vector<Joint> items;  // by nominal mass, then most probable first, then by code
    struct Group {
        std::int32_t nominal = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        double minMass = 0;  // Da, the lightest member
    };
    std::vector<Group> groups;          // by nominal mass
    std::vector<std::int32_t> groupAt;  // nominal - groups.front().nominal -> group, or -1
    std::vector<double> lpDown;         // every item's lp, most probable first
    std::vector<double> probDown;       // their probabilities in that order
    std::vector<std::uint32_t> down;    // the items in that order
    std::vector<double> prefix;         // prefix[j]: the sum of probDown[0..j)

    const Group* GroupOf(std::int64_t nominal) const {
        const std::int64_t at = nominal - groups.front().nominal;
        if (at < 0 || at >= static_cast<std::int64_t>(groupAt.size())) return nullptr;
        const std::int32_t g = groupAt[static_cast<size_t>(at)];
        return g < 0 ? nullptr : &groups[static_cast<size_t>(g)];
    }
};

// The half of the elements `ms`, compositions of log-probability >= bound. False beyond `cap`.
bool BuildHalf(const std::vector<const Marginal*>& ms, double bound, std::size_t cap, Half& half);

// Splits the elements in two halves of about the same number of joint compositions (the
// product of the marginals' lengths, largest first to the smaller side).
void SplitHalves(const std::vector<Marginal>& marginals, std::vector<const Marginal*>& first,
                 std::vector<const Marginal*>& second);

// The probability and number of the pairs with a.lp + b.lp >= t (tested as b.lp >= t - a.lp,
// which can differ from the sum's rounding in the last bit: the exact cut is settled by
// CutForCoverage on the sums themselves).
struct Tally {
    double sum = 0;
    std::uint64_t count = 0;
};
Tally TallyAbove(const Half& a, const Half& b, double t);

// Where the listing stops: every pair with lp > lp, and those with lp == lp whose code is at
// most `code` (ties go by code, so that the set is the same in every run).
struct Cut {
    double lp = 0;
    std::uint64_t code = ~std::uint64_t{0};
    std::uint64_t count = 0;  // pairs kept
    double sum = 0;           // their probability
};

// The smallest set of most probable pairs whose probabilities sum to at least `coverage`,
// given that the pairs with lp >= low sum to at least it. Bisection on the cut with
// TallyAbove until a few dozen pairs lie between the bounds, then those pairs are listed
// with their exact sums and taken, most probable first, until the coverage is reached.
Cut CutForCoverage(const Half& a, const Half& b, double low, double high, double coverage);

}  // namespace quarvex::fine
