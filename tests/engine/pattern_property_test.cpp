// SPDX-License-Identifier: MIT
// The production convolution against the step-by-step reference, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/tables.h"
#include "tests/support/literal_convolution.h"

namespace quarvex {
namespace {

struct Lists {
    PeakList a{new IsotopePeak[kPeakListCapacity]};
    PeakList b{new IsotopePeak[kPeakListCapacity]};
    IsotopePeak* ptrs[2] = {a.get(), b.get()};
};

std::string Describe(std::span<const ElementCount> counts, float limit) {
    std::string s;
    for (const ElementCount& c : counts) s += std::string(ElementAt(c.element).symbol) + std::to_string(c.count);
    return s + " limit " + std::to_string(limit);
}

void ExpectSame(std::span<const ElementCount> counts, float limit) {
    Lists fast;
    Lists literal;
    const ConvolutionResult r1 = ConvolveIsotopes(counts, limit, fast.ptrs, nullptr);
    const ConvolutionResult r2 = testing::LiteralConvolveIsotopes(counts, limit, literal.ptrs);
    const std::string what = Describe(counts, limit);
    ASSERT_EQ(r1.outcome, r2.outcome) << what;
    ASSERT_EQ(r1.nPeaks, r2.nPeaks) << what;
    ASSERT_EQ(r1.list, r2.list) << what;
    const IsotopePeak* p1 = fast.ptrs[r1.list];
    const IsotopePeak* p2 = literal.ptrs[r2.list];
    for (int i = 0; i < r1.nPeaks; ++i) {
        ASSERT_EQ(std::memcmp(&p1[i].mass, &p2[i].mass, sizeof(double)), 0) << what << " peak " << i;
        ASSERT_EQ(std::memcmp(&p1[i].intensity, &p2[i].intensity, sizeof(float)), 0)
            << what << " peak " << i;
        ASSERT_EQ(p1[i].mergeCount, p2[i].mergeCount) << what << " peak " << i;
    }
}

TEST(ConvolutionOracle, RandomFormulasAndLimitsMatchTheReferenceBitForBit) {
    std::mt19937 rng(20261215);
    const float limits[] = {0.0f, 1e-12f, 1e-9f, 1e-6f, 1e-4f, 1e-2f, -1.0f};
    for (int round = 0; round < 300; ++round) {
        std::vector<ElementCount> counts;
        const int kinds = 1 + static_cast<int>(rng() % 5);
        for (int k = 0; k < kinds; ++k) {
            const int element = 1 + static_cast<int>(rng() % kElementCount);
            const int count = static_cast<int>(rng() % (k == 0 ? 60 : 12));
            counts.push_back({element, count});
        }
        ExpectSame(counts, limits[rng() % std::size(limits)]);
    }
}

TEST(ConvolutionOracle, MoleculesAndOddElements) {
    const auto e = [](const char* s) { return FindElement(s); };
    const std::vector<std::vector<ElementCount>> formulas = {
        {{e("C"), 6}, {e("H"), 6}},
        {{e("C"), 8}, {e("H"), 10}, {e("N"), 4}, {e("O"), 2}},
        {{e("C"), 257}, {e("H"), 383}, {e("N"), 65}, {e("O"), 77}, {e("S"), 6}},
        {{e("He"), 9}},
        {{e("Sn"), 12}, {e("Xe"), 5}, {e("Cl"), 7}},
        {{e("Br"), 30}, {e("Se"), 4}},
        {{e("Mo"), 6}, {e("Ru"), 4}, {e("Cd"), 3}},
    };
    for (const auto& f : formulas) {
        for (const float limit : {1e-9f, 0.0f, 1e-4f}) ExpectSame(f, limit);
    }
}

}  // namespace
}  // namespace quarvex
