// SPDX-License-Identifier: MIT
// The production convolution against the step-by-step reference, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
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
    for (const ElementCount& c : counts)
        s += std::string(ElementAt(c.element).symbol) + std::to_string(c.count);
    return s + " limit " + std::to_string(limit);
}

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Outcome, list, count and every field of every finished peak, compared as bits.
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
        ASSERT_EQ(std::memcmp(&p1[i].mass, &p2[i].mass, sizeof(double)), 0)
            << what << " peak " << i;
        ASSERT_EQ(std::memcmp(&p1[i].intensity, &p2[i].intensity, sizeof(float)), 0)
            << what << " peak " << i;
        ASSERT_EQ(p1[i].mergeCount, p2[i].mergeCount) << what << " peak " << i;
        ASSERT_TRUE(SameBits(p1[i].mergeCount, p2[i].mergeCount)) << what << " peak " << i;
        ASSERT_TRUE(SameBits(p1[i].minMass, p2[i].minMass)) << what << " peak " << i;
        ASSERT_TRUE(SameBits(p1[i].maxMass, p2[i].maxMass)) << what << " peak " << i;
        ASSERT_TRUE(SameBits(p1[i].spread, p2[i].spread)) << what << " peak " << i;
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

// ---- Generated formulas by kind ---------------------------------------------------------

using Rng = std::mt19937;

int Between(Rng& rng, int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
}

void Add(std::vector<ElementCount>& counts, const char* symbol, int count) {
    if (count != 0) counts.push_back({FindElement(symbol), count});
}

// C5-40 H5-80 N0-6 O0-10 S0-2, now and then with a halogen, P or Si.
std::vector<ElementCount> SmallMolecule(Rng& rng) {
    std::vector<ElementCount> counts;
    Add(counts, "C", Between(rng, 5, 40));
    Add(counts, "H", Between(rng, 5, 80));
    Add(counts, "N", Between(rng, 0, 6));
    Add(counts, "O", Between(rng, 0, 10));
    Add(counts, "S", Between(rng, 0, 2));
    const char* extras[] = {"F", "Cl", "Br", "I", "P", "Si"};
    if (rng() % 3 == 0) Add(counts, extras[rng() % std::size(extras)], Between(rng, 1, 4));
    return counts;
}

// A chain of residues (C, H, N, O, S of each amino acid less water) plus one water, with the
// elements in the order a formula of it would name them.
std::vector<ElementCount> Peptide(Rng& rng) {
    static const int residues[][5] = {
        {3, 5, 1, 1, 0},  {6, 12, 4, 1, 0}, {4, 6, 2, 2, 0},   {4, 5, 1, 3, 0}, {3, 5, 1, 1, 1},
        {5, 8, 2, 2, 0},  {5, 7, 1, 3, 0},  {2, 3, 1, 1, 0},   {6, 7, 3, 1, 0}, {6, 11, 1, 1, 0},
        {6, 11, 1, 1, 0}, {6, 12, 2, 1, 0}, {5, 9, 1, 1, 1},   {9, 9, 1, 1, 0}, {5, 7, 1, 1, 0},
        {3, 5, 1, 2, 0},  {4, 7, 1, 2, 0},  {11, 10, 2, 1, 0}, {9, 9, 1, 2, 0}, {5, 9, 1, 1, 0}};
    int sum[5] = {0, 2, 0, 1, 0};  // water
    const int length = Between(rng, 3, 40);
    for (int i = 0; i < length; ++i) {
        const int* r = residues[rng() % std::size(residues)];
        for (int k = 0; k < 5; ++k) sum[k] += r[k];
    }
    std::vector<ElementCount> counts;
    const char* symbols[] = {"C", "H", "N", "O", "S"};
    for (int k = 0; k < 5; ++k) Add(counts, symbols[k], sum[k]);
    return counts;
}

// One to three heavy elements with many isotopes (gaps of 2 Da between some of them), with or
// without an organic part, in random order.
std::vector<ElementCount> HeavyElements(Rng& rng) {
    const char* heavy[] = {"Sn", "Xe", "Hg", "Mo", "Cd", "Ru", "Te", "Ba", "Nd",
                           "Sm", "Gd", "Dy", "Er", "Yb", "W",  "Os", "Pt", "Zn",
                           "Ge", "Se", "Kr", "Zr", "Pd", "Ca", "Ti", "Ni", "Hf"};
    std::vector<ElementCount> counts;
    const int n = Between(rng, 1, 3);
    for (int i = 0; i < n; ++i) Add(counts, heavy[rng() % std::size(heavy)], Between(rng, 1, 10));
    if (rng() % 2 == 0) {
        Add(counts, "C", Between(rng, 1, 20));
        Add(counts, "H", Between(rng, 0, 30));
        Add(counts, "Cl", Between(rng, 0, 4));
    }
    std::shuffle(counts.begin(), counts.end(), rng);
    return counts;
}

// Any elements, zero and repeated entries included.
std::vector<ElementCount> AnyElements(Rng& rng) {
    std::vector<ElementCount> counts;
    const int n = Between(rng, 1, 6);
    for (int i = 0; i < n; ++i) {
        counts.push_back({Between(rng, 1, kElementCount), Between(rng, 0, i == 0 ? 40 : 8)});
    }
    return counts;
}

// Many hydrogens with one or two heavy elements, before or after them. Left unpruned (the
// limits of this kind are 0 and below), the hydrogen/deuterium spread makes windows overlap:
// merges that move a peak past its neighbour, windows holding two peaks of which the lower
// is the newer one.
std::vector<ElementCount> HydrogenRich(Rng& rng) {
    const char* heavy[] = {"Ca", "Sn", "Ge", "Zn", "Er", "Pt", "S", "Xe", "Hg", "W", "Dy", "Yb"};
    std::vector<ElementCount> counts;
    const int n = Between(rng, 1, 2);
    for (int i = 0; i < n; ++i) Add(counts, heavy[rng() % std::size(heavy)], Between(rng, 5, 18));
    const ElementCount hydrogen{FindElement("H"), Between(rng, 60, 110)};
    if (rng() % 2 == 0) {
        counts.insert(counts.begin(), hydrogen);
    } else {
        counts.push_back(hydrogen);
    }
    return counts;
}

struct Kind {
    const char* name;
    std::vector<ElementCount> (*make)(Rng&);
    int rounds;
    std::vector<float> limits;  // taken in turn
};

TEST(ConvolutionOracle, GeneratedFormulasOfEachKindAtEveryLimit) {
    const std::vector<float> everyLimit = {0.0f,  -1.0f, -1e-9f, 1e-12f, 1e-9f, 1e-7f,
                                           1e-6f, 1e-5f, 1e-4f,  1e-3f,  1e-2f};
    const Kind kinds[] = {
        {"small molecule", SmallMolecule, 150, everyLimit},
        {"peptide", Peptide, 60, everyLimit},
        {"heavy elements", HeavyElements, 150, everyLimit},
        {"any elements", AnyElements, 150, everyLimit},
        {"hydrogen-rich, unpruned", HydrogenRich, 12, {-1.0f, 0.0f}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Rng rng(7919);
        for (int round = 0; round < kind.rounds; ++round) {
            const std::vector<ElementCount> counts = kind.make(rng);
            ExpectSame(counts, kind.limits[static_cast<size_t>(round) % kind.limits.size()]);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(ConvolutionOracle, ProteinsAndSpecialCompounds) {
    const auto e = [](const char* s) { return FindElement(s); };
    struct Case {
        const char* name;
        std::vector<ElementCount> counts;
        std::vector<float> limits;
    };
    const Case cases[] = {
        {"myoglobin",
         {{e("C"), 769}, {e("H"), 1212}, {e("N"), 210}, {e("O"), 218}, {e("S"), 2}},
         {1e-9f, 1e-6f, 1e-3f}},
        {"ubiquitin",
         {{e("C"), 378}, {e("H"), 630}, {e("N"), 105}, {e("O"), 118}, {e("S"), 1}},
         {0.0f, 1e-12f, 1e-9f}},
        {"heme",
         {{e("C"), 34}, {e("H"), 32}, {e("Fe"), 1}, {e("N"), 4}, {e("O"), 4}},
         {0.0f, 1e-9f}},
        {"cisplatin", {{e("Cl"), 2}, {e("H"), 6}, {e("N"), 2}, {e("Pt"), 1}}, {-1.0f, 1e-9f}},
        {"tributyltin chloride",
         {{e("C"), 12}, {e("H"), 27}, {e("Cl"), 1}, {e("Sn"), 1}},
         {0.0f, 1e-9f}},
        {"molybdenum cluster", {{e("Mo"), 6}, {e("Cl"), 14}}, {0.0f, 1e-9f, 1e-2f}},
        {"mercury organyl", {{e("Hg"), 3}, {e("C"), 6}, {e("H"), 15}}, {-1.0f, 1e-9f}},
        {"xenon and cadmium", {{e("Xe"), 8}, {e("Cd"), 8}}, {0.0f, 1e-6f}},
        {"zero and empty entries", {{e("C"), 0}, {e("H"), 0}}, {1e-9f}},
        {"carbon only, no pruning", {{e("C"), 400}}, {0.0f, -1.0f}},
        {"hydrogen after deuterium", {{e("D"), 3}, {e("H"), 40}}, {0.0f, 1e-9f}},
        // Overlapping windows left unpruned (see HydrogenRich).
        {"H100Ca17", {{e("H"), 100}, {e("Ca"), 17}}, {-1.0f}},
        {"H63Zn13Er20", {{e("H"), 63}, {e("Zn"), 13}, {e("Er"), 20}}, {-1.0f}},
        {"H112Pt14S19", {{e("H"), 112}, {e("Pt"), 14}, {e("S"), 19}}, {-1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const float limit : c.limits) ExpectSame(c.counts, limit);
    }
}

}  // namespace
}  // namespace quarvex
