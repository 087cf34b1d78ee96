// SPDX-License-Identifier: MIT
// The fine structure against IsoSpec, given the program's own isotope table normalised per element.
#include <IsoSpec++/isoSpec++.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/fine_structure.h"
#include "engine/tables.h"

namespace quarvex {
namespace {

struct PeerCase {
    const char* name;
    std::vector<ElementCount> counts;  // element numbers from FindElement
    double threshold;                  // relative to the most probable
};

std::vector<ElementCount> Counts(std::initializer_list<std::pair<const char*, int>> atoms) {
    std::vector<ElementCount> counts;
    for (const auto& [symbol, n] : atoms) counts.push_back(ElementCount{FindElement(symbol), n});
    return counts;
}

struct Peak {
    double mass;
    double probability;
};

// IsoSpec's isotopologues above the threshold, keyed by their isotope counts.
std::map<std::vector<std::int32_t>, Peak> IsoSpecPeaks(const std::vector<ElementCount>& counts,
                                                       double threshold) {
    std::vector<int> isotopes;
    std::vector<int> atoms;
    std::vector<double> masses;
    std::vector<double> probabilities;
    for (const ElementCount& c : counts) {
        const ElementEntry& entry = ElementAt(c.element);
        double sum = 0;
        for (int i = 0; i < entry.isotopeCount; ++i)
            sum += static_cast<double>(entry.isotopes[i].abundance);
        isotopes.push_back(entry.isotopeCount);
        atoms.push_back(c.count);
        for (int i = 0; i < entry.isotopeCount; ++i) {
            masses.push_back(entry.isotopes[i].mass);
            probabilities.push_back(static_cast<double>(entry.isotopes[i].abundance) / sum);
        }
    }
    IsoSpec::Iso iso(static_cast<int>(counts.size()), isotopes.data(), atoms.data(), masses.data(),
                     probabilities.data());
    const int dims = static_cast<int>(masses.size());
    IsoSpec::IsoThresholdGenerator generator(std::move(iso), threshold, false);
    std::map<std::vector<std::int32_t>, Peak> peaks;
    std::vector<int> signature(static_cast<size_t>(dims));
    while (generator.advanceToNextConfiguration()) {
        generator.get_conf_signature(signature.data());
        peaks[std::vector<std::int32_t>(signature.begin(), signature.end())] =
            Peak{generator.mass(), generator.prob()};
    }
    return peaks;
}

TEST(IsoSpecPeer, SameIsotopologuesMassesAndProbabilities) {
    const PeerCase cases[] = {
        {"caffeine", Counts({{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}}), 1e-9},
        {"halogens", Counts({{"C", 6}, {"H", 3}, {"Br", 2}, {"Cl", 3}}), 1e-9},
        {"sulfur-rich", Counts({{"C", 10}, {"H", 20}, {"S", 8}, {"O", 4}}), 1e-8},
        {"heme iron", Counts({{"C", 34}, {"H", 32}, {"Fe", 1}, {"N", 4}, {"O", 4}}), 1e-8},
        {"tin and mercury", Counts({{"C", 12}, {"H", 27}, {"Sn", 2}, {"Hg", 1}, {"Cl", 2}}), 1e-6},
        {"platinum", Counts({{"C", 4}, {"H", 12}, {"Cl", 2}, {"N", 2}, {"Pt", 1}}), 1e-9},
        {"insulin", Counts({{"C", 257}, {"H", 383}, {"N", 65}, {"O", 77}, {"S", 6}}), 1e-4},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        FineStructure fine;
        std::string error;
        ASSERT_EQ(ComputeFineStructure(c.counts, FineLimit{FineLimitKind::Threshold, c.threshold},
                                       fine, error),
                  HighResOutcome::Done)
            << error;
        const auto peer = IsoSpecPeaks(c.counts, c.threshold);
        // Away from the threshold itself (where rounding may decide), both list the same ones.
        const double best = [&] {
            double b = 0;
            for (const Isotopologue& p : fine.Peaks()) b = std::max(b, p.probability);
            return b;
        }();
        const double clear = best * c.threshold * (1 + 1e-6);
        std::vector<std::int32_t> counts;
        size_t matched = 0;
        for (size_t i = 0; i < fine.Peaks().size(); ++i) {
            const Isotopologue& p = fine.Peaks()[i];
            fine.IsotopeCounts(i, counts);
            const auto it = peer.find(counts);
            if (it == peer.end()) {
                EXPECT_LT(p.probability, clear) << "IsoSpec lacks " << fine.Composition(i);
                continue;
            }
            ++matched;
            EXPECT_NEAR(p.mass, it->second.mass, 1e-9) << fine.Composition(i);
            EXPECT_NEAR(p.probability / it->second.probability, 1.0, 1e-9) << fine.Composition(i);
        }
        size_t peerClear = 0;
        for (const auto& [key, peak] : peer) peerClear += peak.probability >= clear;
        EXPECT_GE(matched, peerClear);
        EXPECT_GT(matched, 10u);
        // ordered by mass
        for (size_t i = 1; i < fine.Peaks().size(); ++i)
            EXPECT_LE(fine.Peaks()[i - 1].mass, fine.Peaks()[i].mass);
    }
}

}  // namespace
}  // namespace quarvex
