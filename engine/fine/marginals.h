// SPDX-License-Identifier: MIT
// Marginal distributions: each element's isotope compositions down to a log-probability
// threshold, most probable first, found by a flood from the most probable one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fine/element_models.h"
#include "engine/work_progress.h"

namespace quarvex::fine {

// The isotope compositions of one element's atoms whose log-probability reaches a threshold,
// most probable first (ties in the order of their counts, so that a lower threshold lists
// the same configurations first, in the same order).
struct Marginal {
    int k = 1;
    std::vector<std::int32_t> counts;  // k per configuration
    std::vector<double> logp;
    std::vector<double> mass;           // Da
    std::vector<double> prob;           // exp(logp)
    std::vector<std::int32_t> nominal;  // mass number above the lightest isotopes' (13C2: 2)
    int bits = 0;                       // width of an index into this marginal
    int shift = 0;                      // bit position of that index in a composition code
};

// Working memory of BuildMarginal, kept between calls.
struct FloodScratch {
    std::vector<std::int32_t> mode;
    std::vector<std::int32_t> configs;
    std::vector<double> logps;
    std::vector<std::int32_t> seenData;
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> queue;
    std::vector<std::uint32_t> order;
    // A flood over many isotopes (Xe60: 9 isotopes, millions of compositions) can take seconds:
    // it asks `progress` every 65,536 compositions and stops when told (cancelled).
    const WorkProgress* progress = nullptr;
    bool cancelled = false;
};

// Fills `m` with every composition of log-probability >= threshold, by a flood over
// single-atom moves from the mode (the set is connected: the multinomial is log-concave).
// False when it would hold more than `cap` configurations, or when `scratch.progress` said
// stop (scratch.cancelled then set).
bool BuildMarginal(const ElementModel& e, double threshold, std::size_t cap, Marginal& m,
                   FloodScratch& scratch);

// Marginals for a joint threshold: an element's composition can only take part when its
// log-probability plus the best of all the others reaches the threshold. Each marginal's
// index gets its bits in a 64-bit composition code (Marginal::shift). False with a message
// when an element has more than kMaxIsotopologues compositions or the codes need more than
// 64 bits.
bool BuildMarginals(const std::vector<ElementModel>& models, double threshold,
                    std::vector<Marginal>& marginals, FloodScratch& scratch, std::string& error);

}  // namespace quarvex::fine
