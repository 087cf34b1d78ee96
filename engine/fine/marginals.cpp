// SPDX-License-Identifier: MIT
#include "engine/fine/marginals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/fine/special_functions.h"
#include "engine/fine_structure.h"
#include "engine/tables.h"

namespace quarvex::fine {

bool BuildMarginal(const ElementModel& e, double threshold, size_t cap, Marginal& m,
                   FloodScratch& scratch) {
    const int k = static_cast<int>(e.mass.size());
    m.counts.clear();  // (cleared, not replaced: a structure used again keeps the capacity)
    m.logp.clear();
    m.mass.clear();
    m.prob.clear();
    m.nominal.clear();
    m.bits = 0;
    m.shift = 0;
    m.k = k;
    const double logN = std::lgamma(static_cast<double>(e.atoms) + 1.0);
    if (e.mode.empty()) scratch.mode = ModeConfig(e);
    const std::vector<std::int32_t>& mode = e.mode.empty() ? scratch.mode : e.mode;
    std::vector<std::int32_t>& configs = scratch.configs;
    std::vector<double>& logps = scratch.logps;
    configs.clear();
    logps.clear();
    if (k == 1) {
        configs = mode;
        logps.push_back(0.0);
    } else if (k == 2) {
        // A line: walk down and up from the mode.
        const std::int64_t n = e.atoms;
        const std::int64_t top = mode[1];
        for (std::int64_t j = top; j >= 0; --j) {
            const std::int32_t c[2] = {static_cast<std::int32_t>(n - j),
                                       static_cast<std::int32_t>(j)};
            const double l = ConfigLogp(e, c, logN);
            if (l < threshold && j != top) break;
            configs.insert(configs.end(), c, c + 2);
            logps.push_back(l);
        }
        for (std::int64_t j = top + 1; j <= n; ++j) {
            const std::int32_t c[2] = {static_cast<std::int32_t>(n - j),
                                       static_cast<std::int32_t>(j)};
            const double l = ConfigLogp(e, c, logN);
            if (l < threshold) break;
            configs.insert(configs.end(), c, c + 2);
            logps.push_back(l);
        }
        if (logps.size() > cap) return false;
    } else {
        struct Hash {
            const std::vector<std::int32_t>* data;
            int k;
            size_t operator()(std::uint32_t i) const {
                std::uint64_t h = 1469598103934665603ull;
                for (int j = 0; j < k; ++j) {
                    h ^= static_cast<std::uint32_t>(
                        (*data)[i * static_cast<size_t>(k) + static_cast<size_t>(j)]);
                    h *= 1099511628211ull;
                }
                return static_cast<size_t>(h ^ (h >> 29));
            }
        };
        struct Equal {
            const std::vector<std::int32_t>* data;
            int k;
            bool operator()(std::uint32_t a, std::uint32_t b) const {
                return std::memcmp(&(*data)[a * static_cast<size_t>(k)],
                                   &(*data)[b * static_cast<size_t>(k)],
                                   sizeof(std::int32_t) * static_cast<size_t>(k)) == 0;
            }
        };
        // `seen` holds every configuration looked at, kept or not; `configs` the kept ones.
        std::vector<std::int32_t>& seenData = scratch.seenData;
        seenData.clear();
        // open addressing over the configurations' indices (index + 1; 0 is an empty slot)
        const Hash hash{&seenData, k};
        const Equal equal{&seenData, k};
        std::vector<std::uint32_t>& slots = scratch.slots;
        slots.assign(64, 0);
        size_t seenCount = 0;
        const auto insert = [&](std::uint32_t index) {
            if (2 * (seenCount + 1) > slots.size()) {
                std::vector<std::uint32_t> old(2 * slots.size(), 0);
                old.swap(slots);
                for (const std::uint32_t held : old) {
                    if (held == 0) continue;
                    size_t at = hash(held - 1) & (slots.size() - 1);
                    while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
                    slots[at] = held;
                }
            }
            for (size_t at = hash(index) & (slots.size() - 1);;
                 at = (at + 1) & (slots.size() - 1)) {
                if (slots[at] == 0) {
                    slots[at] = index + 1;
                    ++seenCount;
                    return true;
                }
                if (equal(slots[at] - 1, index)) return false;
            }
        };
        std::vector<std::uint32_t>& queue = scratch.queue;
        queue.clear();
        size_t looked = 0;  // neighbours looked at
        seenData = mode;
        insert(0);
        queue.push_back(0);
        configs = mode;
        logps.push_back(ConfigLogp(e, mode.data(), logN));
        std::vector<std::int32_t> next(static_cast<size_t>(k));
        for (size_t q = 0; q < queue.size(); ++q) {
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j) {
                    const std::int32_t* base = &seenData[queue[q] * static_cast<size_t>(k)];
                    if (i == j || base[i] == 0) continue;
                    std::copy(base, base + k, next.begin());
                    --next[static_cast<size_t>(i)];
                    ++next[static_cast<size_t>(j)];
                    if ((++looked & 0xFFFF) == 0 && scratch.progress != nullptr &&
                        *scratch.progress && !(*scratch.progress)(0.01)) {
                        scratch.cancelled = true;
                        return false;
                    }
                    const auto index =
                        static_cast<std::uint32_t>(seenData.size() / static_cast<size_t>(k));
                    seenData.insert(seenData.end(), next.begin(), next.end());
                    if (!insert(index)) {
                        seenData.resize(seenData.size() - static_cast<size_t>(k));
                        continue;
                    }
                    const double l = ConfigLogp(e, next.data(), logN);
                    if (l < threshold) continue;
                    queue.push_back(index);
                    configs.insert(configs.end(), next.begin(), next.end());
                    logps.push_back(l);
                    if (logps.size() > cap || seenCount > 4 * cap + 1024) return false;
                }
            }
        }
    }
    // Most probable first; ties by the counts.
    const size_t n = logps.size();
    std::vector<std::uint32_t>& order = scratch.order;
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (logps[a] != logps[b]) return logps[a] > logps[b];
        return std::lexicographical_compare(
            &configs[a * static_cast<size_t>(k)], &configs[a * static_cast<size_t>(k)] + k,
            &configs[b * static_cast<size_t>(k)], &configs[b * static_cast<size_t>(k)] + k);
    });
    m.counts.resize(n * static_cast<size_t>(k));
    m.logp.resize(n);
    m.mass.resize(n);
    m.prob.resize(n);
    m.nominal.resize(n);
    const int lightest = *std::min_element(e.massNumber.begin(), e.massNumber.end());
    for (size_t i = 0; i < n; ++i) {
        const std::int32_t* c = &configs[order[i] * static_cast<size_t>(k)];
        std::int64_t nominal = 0;
        for (int j = 0; j < k; ++j)
            nominal += std::int64_t{c[j]} * (e.massNumber[static_cast<size_t>(j)] - lightest);
        m.nominal[i] = static_cast<std::int32_t>(nominal);
        std::copy(c, c + k, &m.counts[i * static_cast<size_t>(k)]);
        m.logp[i] = logps[order[i]];
        m.mass[i] = ConfigMass(e, c);
        m.prob[i] = std::exp(m.logp[i]);
    }
    m.bits = n <= 1 ? 0 : static_cast<int>(std::bit_width(n - 1));
    return true;
}

bool BuildMarginals(const std::vector<ElementModel>& models, double threshold,
                    std::vector<Marginal>& marginals, FloodScratch& scratch, std::string& error) {
    std::vector<double> best(models.size());
    double bestSum = 0;
    marginals.resize(models.size());
    for (size_t e = 0; e < models.size(); ++e) {
        if (models[e].mode.empty()) {
            const std::vector<std::int32_t> mode = ModeConfig(models[e]);
            best[e] = ConfigLogp(models[e], mode.data(),
                                 std::lgamma(static_cast<double>(models[e].atoms) + 1.0));
        } else {
            best[e] = models[e].modeLogp;
        }
        bestSum += best[e];
    }
    int shift = 0;
    for (size_t e = 0; e < models.size(); ++e) {
        if (!BuildMarginal(models[e], threshold - (bestSum - best[e]), kMaxIsotopologues,
                           marginals[e], scratch)) {
            error = std::string("Too many isotope compositions of ") + models[e].symbol;
            return false;
        }
        marginals[e].shift = shift;
        shift += marginals[e].bits;
    }
    if (shift > 64) {
        error = "Too many isotope compositions to index";
        return false;
    }
    return true;
}

}  // namespace quarvex::fine
