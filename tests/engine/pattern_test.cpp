// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/formula.h"
#include "engine/tables.h"
#include "engine/unit_pattern.h"

namespace quarvex {
namespace {

constexpr double kCl35 = 34.96885271;
constexpr double kCl37 = 36.9659026;

// Runs the pattern step of one calculation of `typed` and returns its peaks, in list order
// (none for a formula that does not read).
std::vector<IsotopePeak> Pattern(const char* typed, const char* limit = "0.000001",
                                 ChargeState charge = kNeutral) {
    const Formula formula(typed);
    if (!formula.Ok()) return {};
    PeakList peaks;
    PeakList scratch;
    int nPeaks = 0;
    ComputeUnitPattern(formula.Counts(), ReadIntensityLimit(limit), peaks, scratch, nPeaks);
    ApplyCharge(peaks.get(), nPeaks, charge);
    return std::vector<IsotopePeak>(peaks.get(), peaks.get() + nPeaks);
}

TEST(IsotopePattern, IdenticalCandidateMassesAddWithoutMerging) {
    const auto peaks = Pattern("Cl2");
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].mass, 0.0 + kCl35 + kCl35);
    EXPECT_EQ(peaks[1].mass, 0.0 + kCl35 + kCl37);
    EXPECT_EQ(peaks[2].mass, 0.0 + kCl37 + kCl37);
    EXPECT_EQ(peaks[0].intensity, 100.0f);
    EXPECT_NEAR(peaks[1].intensity, 63.92f, 0.01f);
    EXPECT_NEAR(peaks[2].intensity, 10.2f, 0.02f);
    for (const IsotopePeak& p : peaks) EXPECT_EQ(p.mergeCount, 0.0f) << "no merge step ran";
}

TEST(IsotopePattern, SingleAtoms) {
    const auto h = Pattern("H");
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].mass, 1.007825032);
    EXPECT_EQ(h[0].intensity, 100.0f);
    EXPECT_EQ(h[1].mass, 2.014101778);
    EXPECT_EQ(h[1].intensity, (0.000115f / 0.999885f) * 100.0f);

    const auto d = Pattern("D");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].mass, 2.014101778);
    EXPECT_EQ(d[0].intensity, 100.0f);

    const auto sn = Pattern("Sn");
    const ElementEntry& tin = ElementAt(FindElement("Sn"));
    ASSERT_EQ(sn.size(), 10u) << "ten peaks are not pruned";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sn[i].mass, tin.isotopes[i].mass) << i;
    EXPECT_EQ(sn[7].mass, 119.9021966);
    EXPECT_EQ(sn[7].intensity, 100.0f);
}

TEST(IsotopePattern, BenzeneHasSevenPeaksAfterPruningAtTheFourthHydrogen) {
    const auto peaks = Pattern("C6H6");
    ASSERT_EQ(peaks.size(), 7u);
    EXPECT_EQ(peaks[0].intensity, 100.0f);
    EXPECT_NEAR(peaks[0].mass, 6 * 12.0 + 6 * 1.007825032, 1e-9);
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_GT(peaks[i].mass, peaks[i - 1].mass);

    // C6H3 never exceeds 10 peaks; the fourth hydrogen makes 11 and trims to 5.
    EXPECT_EQ(Pattern("C6H3", "0.000001").size(), 10u);
    EXPECT_EQ(Pattern("C6H4", "0.000001").size(), 5u);
    EXPECT_EQ(Pattern("C6H5", "0.000001").size(), 6u);
}

TEST(IsotopePattern, ChargeShiftsEveryMassByOneElectron) {
    const auto neutral = Pattern("C6H6");
    const auto positive = Pattern("C6H6", "0.000001", kPositive);
    const auto negative = Pattern("C6H6", "0.000001", kNegative);
    ASSERT_EQ(positive.size(), neutral.size());
    ASSERT_EQ(negative.size(), neutral.size());
    for (size_t i = 0; i < neutral.size(); ++i) {
        EXPECT_EQ(positive[i].mass, neutral[i].mass - kElectronMass);
        EXPECT_EQ(negative[i].mass, neutral[i].mass + kElectronMass);
        EXPECT_EQ(positive[i].intensity, neutral[i].intensity);
    }
}

TEST(IsotopePattern, LimitText) {
    struct Case {
        const char* text;
        float limit;
    } cases[] = {{"0.000001", 0.000001f / 1000.0f},
                 {"1", 0.001f},
                 {"5 ppm", 0.005f},
                 {"abc", 0.0f},
                 {"", 0.0f},
                 {"-1", -1.0f},
                 {"0", 0.0f},
                 {"1e-300", 0.0f}};
    for (const Case& c : cases) EXPECT_EQ(ReadIntensityLimit(c.text), c.limit) << c.text;
    EXPECT_TRUE(std::isnan(ReadIntensityLimit("nan")));
    EXPECT_TRUE(std::isinf(ReadIntensityLimit("inf")));
}

TEST(IsotopePattern, NonPositiveLimitsPruneOnlyExactZeros) {
    const auto negative = Pattern("C20H30", "-1");
    const auto zero = Pattern("C20H30", "0");
    const auto normal = Pattern("C20H30", "0.000001");
    EXPECT_EQ(negative.size(), 51u) << "nothing pruned: every combination of C13 and H2";
    EXPECT_LE(zero.size(), negative.size());
    EXPECT_LT(normal.size(), zero.size());
}

TEST(IsotopePattern, LimitThatNoPeakExceedsKeepsTheWholeList) {
    for (const char* limit : {"1000", "inf", "nan", "1e30"}) {
        EXPECT_EQ(Pattern("C20H30", limit).size(), Pattern("C20H30", "-1").size()) << limit;
    }
}

TEST(IsotopePattern, UnderflowedMergeKeepsItsMass) {
    const auto peaks = Pattern("He9");
    ASSERT_EQ(peaks.size(), 10u);
    for (const IsotopePeak& p : peaks) {
        EXPECT_FALSE(std::isnan(p.mass));
        EXPECT_GT(p.mass, 27.0);
    }
    EXPECT_EQ(peaks[9].intensity, 100.0f);
}

TEST(IsotopePattern, KeptRangeAfterAPrunedStepStartsAboveZero) {
    // With a coarse limit the light end is trimmed: the kept range of the tenth carbon step
    // starts above 0, and later steps read only that range.
    const auto peaks = Pattern("C30", "0.05");
    ASSERT_FALSE(peaks.empty());
    EXPECT_GT(peaks.front().mass, 30 * 12.0 - 1e-9);
    EXPECT_EQ(peaks.size(), Pattern("C30", "0.05").size());
}

}  // namespace
}  // namespace quarvex
