// SPDX-License-Identifier: MIT
// Centroids: from wide peaks (the nominal clusters) to resolved isotopologues, charges, and
// cancelling.
#include "engine/centroids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/fine_structure.h"
#include "engine/ion.h"
#include "tests/support/high_res_cases.h"

namespace quarvex {
namespace {

using test::Counts;
using test::kInsulin;
using test::SummedFine;
using test::UnitPeak;

// Wide peaks (FWHM far above the fine structure, far below 1/z): the centroids are the
// nominal clusters' probability-weighted mean m/z. Very high R: the centroids are the
// isotopologues themselves.
TEST(HighResPattern, CentroidsFromWidePeaksToResolvedIsotopologues) {
    FineStructure fine;
    std::string error;
    ASSERT_EQ(
        ComputeFineStructure(kInsulin, FineLimit{FineLimitKind::Coverage, 0.999999}, fine, error),
        HighResOutcome::Done);
    const std::vector<UnitPeak> clusters = SummedFine(fine);
    HighResPattern pattern;
    ResolvingPower power;
    power.r = 30000;
    ASSERT_EQ(ComputeHighResPattern(kInsulin, 0, power, pattern, error), HighResOutcome::Done)
        << error;
    // heights are areas over widths, and a TOF's FWHM grows with m/z
    double tallest = 0;
    for (const UnitPeak& c : clusters)
        tallest = std::max(tallest, c.intensity / power.FwhmAt(c.mass));
    size_t compared = 0;
    for (const UnitPeak& c : clusters) {
        if (c.intensity < 1) continue;
        const double height = c.intensity / power.FwhmAt(c.mass) / tallest * 100;
        const auto it =
            std::min_element(pattern.centroids.begin(), pattern.centroids.end(),
                             [&](const Centroid& x, const Centroid& y) {
                                 return std::fabs(x.mz - c.mass) < std::fabs(y.mz - c.mass);
                             });
        EXPECT_NEAR(it->mz, c.mass, 2e-5);
        // the apex falls by the cluster's own spread, sqrt(1 + s^2 / sigma^2): up to 0.5 % here
        EXPECT_NEAR(it->intensity / height, 1.0, 0.006);
        ++compared;
    }
    EXPECT_GE(compared, 8u);

    // caffeine [M+H]+ at R = 1e8: every isotopologue above 0.01 % is a centroid
    const auto ion = Counts({{"C", 8}, {"H", 11}, {"N", 4}, {"O", 2}});
    ASSERT_EQ(ComputeFineStructure(ion, FineLimit{FineLimitKind::Threshold, 1e-4}, fine, error),
              HighResOutcome::Done);
    power.r = 1e8;
    ASSERT_EQ(ComputeHighResPattern(ion, 1, power, pattern, error), HighResOutcome::Done) << error;
    double best = 0;
    for (const Isotopologue& p : fine.Peaks()) best = std::max(best, p.probability);
    for (size_t i = 0; i < fine.Peaks().size(); ++i) {
        const double mz = MassToCharge(fine.Peaks()[i].mass, 1);
        const auto it = std::min_element(pattern.centroids.begin(), pattern.centroids.end(),
                                         [&](const Centroid& x, const Centroid& y) {
                                             return std::fabs(x.mz - mz) < std::fabs(y.mz - mz);
                                         });
        SCOPED_TRACE(fine.Composition(i));
        EXPECT_NEAR(it->mz, mz, 1e-8);
        // heights: area / sigma, and sigma grows with m/z (TOF): 1 % over these 5 Da
        EXPECT_NEAR(it->intensity / (fine.Peaks()[i].probability / best * 100), 1.0, 0.03);
        ASSERT_FALSE(it->parts.empty());
        EXPECT_EQ(it->parts[0].composition, fine.Composition(i));
        EXPECT_GT(it->parts[0].share, 0.99);  // with the unlisted ones nearby
    }
}

// [M+2H]2+: peaks 0.5 apart on the m/z axis, the fine structure at half the mass differences.
TEST(HighResPattern, DoublyChargedIonsHalveTheSpacings) {
    std::string error;
    HighResPattern pattern;
    ResolvingPower power;
    power.r = 20000;
    const auto insulin2 = Counts({{"C", 257}, {"H", 385}, {"N", 65}, {"O", 77}, {"S", 6}});
    ASSERT_EQ(ComputeHighResPattern(insulin2, 2, power, pattern, error), HighResOutcome::Done);
    ASSERT_GE(pattern.centroids.size(), 8u);
    for (size_t i = 1; i < pattern.centroids.size(); ++i) {
        if (pattern.centroids[i].intensity < 1 || pattern.centroids[i - 1].intensity < 1) continue;
        EXPECT_NEAR(pattern.centroids[i].mz - pattern.centroids[i - 1].mz, 0.5, 0.003);
    }
    // caffeine [M+2H]2+ at 2,000,000: the M+1's 15N and 13C lie (13.00335484 - 12) - (15.0001089
    // - 14.00307401) = 6.32 mDa apart in mass, 3.16 mDa in m/z
    const auto caffeine2 = Counts({{"C", 8}, {"H", 12}, {"N", 4}, {"O", 2}});
    power.r = 2e6;
    ASSERT_EQ(ComputeHighResPattern(caffeine2, 2, power, pattern, error), HighResOutcome::Done);
    const auto find = [&](const char* composition) {
        for (const Centroid& c : pattern.centroids) {
            if (!c.parts.empty() && c.parts[0].composition == composition) return c.mz;
        }
        ADD_FAILURE() << composition;
        return 0.0;
    };
    const double split = ((13.00335484 - 12) - (15.0001089 - 14.00307401)) / 2;
    EXPECT_NEAR(find("13C") - find("15N"), split, 1e-7);
    EXPECT_NEAR(find("13C") - find(""), 1.00335484 / 2, 1e-7);
    EXPECT_NEAR(find(""),
                MassToCharge(8 * 12.0 + 12 * 1.007825032 + 4 * 14.00307401 + 2 * 15.99491462, 2),
                1e-7);
}

TEST(HighResPattern, ProgressCanCancel) {
    HighResPattern pattern;
    ResolvingPower power;
    power.r = 1e6;
    std::string error;
    EXPECT_EQ(
        ComputeHighResPattern(kInsulin, 0, power, pattern, error, [](double) { return false; }),
        HighResOutcome::Cancelled);
    EXPECT_TRUE(pattern.centroids.empty());
}

}  // namespace
}  // namespace quarvex
