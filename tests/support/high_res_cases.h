// SPDX-License-Identifier: MIT
// Formulas and helpers shared by the tests of the fine structure, the profiles and the
// centroids: element counts from symbols, and the fine structure summed per nominal mass.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "engine/fine_structure.h"
#include "engine/isotope_pattern.h"
#include "engine/tables.h"

namespace quarvex::test {

inline std::vector<ElementCount> Counts(std::initializer_list<std::pair<const char*, int>> atoms) {
    std::vector<ElementCount> counts;
    for (const auto& [symbol, n] : atoms) counts.push_back(ElementCount{FindElement(symbol), n});
    return counts;
}

inline const std::vector<ElementCount> kCaffeine =
    Counts({{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}});
inline const std::vector<ElementCount> kInsulin =
    Counts({{"C", 257}, {"H", 383}, {"N", 65}, {"O", 77}, {"S", 6}});

struct UnitPeak {
    double mass;
    double intensity;  // % of the tallest
};

// The fine structure summed per nominal mass (clusters lie ~1 Da apart, each far narrower
// than 0.4 Da): probability-weighted mean mass and % of the tallest cluster.
inline std::vector<UnitPeak> SummedFine(const FineStructure& fine) {
    std::map<long long, std::pair<double, double>> clusters;  // nominal -> (p, p * mass)
    const double first = fine.Peaks().front().mass;
    for (const Isotopologue& p : fine.Peaks()) {
        auto& c = clusters[std::llround(p.mass - first)];
        c.first += p.probability;
        c.second += p.probability * p.mass;
    }
    double top = 0;
    for (const auto& [k, c] : clusters) top = std::max(top, c.first);
    std::vector<UnitPeak> out;
    for (const auto& [k, c] : clusters)
        out.push_back(UnitPeak{c.second / c.first, c.first / top * 100});
    return out;
}

}  // namespace quarvex::test
