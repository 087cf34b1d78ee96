// SPDX-License-Identifier: MIT
// The fine structure: order, consistency with the unit-resolution pattern, coverage and
// threshold, streaming, compositions, limits and cancelling.
#include "engine/fine_structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/tables.h"
#include "tests/support/high_res_cases.h"

namespace quarvex {
namespace {

using test::Counts;
using test::kCaffeine;
using test::kInsulin;
using test::SummedFine;
using test::UnitPeak;

// The unit-resolution pattern as the window computes it (limit 1e-9 absolute), by mass.
std::vector<UnitPeak> UnitPattern(std::span<const ElementCount> counts) {
    PeakList a{new IsotopePeak[kPeakListCapacity]};
    PeakList b{new IsotopePeak[kPeakListCapacity]};
    IsotopePeak* lists[2] = {a.get(), b.get()};
    const ConvolutionResult r =
        ConvolveIsotopes(counts, ReadIntensityLimit("0.000001"), lists, nullptr);
    EXPECT_EQ(r.outcome, ConvolutionOutcome::Done);
    IsotopePeak* peaks = lists[r.list];
    ScalePeaks(peaks, r.nPeaks);
    std::vector<UnitPeak> out;
    for (int i = 0; i < r.nPeaks; ++i) out.push_back(UnitPeak{peaks[i].mass, peaks[i].intensity});
    std::sort(out.begin(), out.end(),
              [](const UnitPeak& x, const UnitPeak& y) { return x.mass < y.mass; });
    return out;
}

// A long list (the albumin at coverage 0.99, 320,161 isotopologues) ordered by mass, first in
// place, then through the copy a structure keeps: both orders identical, ascending, and every
// composition carried along with its own mass.
TEST(FineStructureOrder, LongListOrderedByMassWithItsCompositions) {
    const auto albumin = Counts({{"C", 2934}, {"H", 4615}, {"N", 781}, {"O", 897}, {"S", 39}});
    FineStructure fine;
    std::string error;
    std::vector<Isotopologue> first;
    std::vector<std::string> firstCompositions;
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use == 0 ? "first use" : "used again");
        ASSERT_EQ(
            ComputeFineStructure(albumin, FineLimit{FineLimitKind::Coverage, 0.99}, fine, error),
            HighResOutcome::Done)
            << error;
        const auto peaks = fine.Peaks();
        ASSERT_EQ(peaks.size(), 320161u);
        std::vector<std::int32_t> counts;
        for (size_t i = 0; i < peaks.size(); ++i) {
            if (i > 0) {
                ASSERT_LE(peaks[i - 1].mass, peaks[i].mass) << i;
            }
            fine.IsotopeCounts(i, counts);
            double mass = 0;
            size_t at = 0;
            for (const ElementCount& c : albumin) {
                const ElementEntry& entry = ElementAt(c.element);
                for (int k = 0; k < entry.isotopeCount; ++k)
                    mass += counts[at++] * entry.isotopes[k].mass;
            }
            ASSERT_NEAR(mass, peaks[i].mass, 1e-7) << fine.Composition(i);
        }
        if (use == 0) {
            first.assign(peaks.begin(), peaks.end());
            for (size_t i = 0; i < peaks.size(); i += 997)
                firstCompositions.push_back(fine.Composition(i));
        } else {
            for (size_t i = 0; i < peaks.size(); ++i) {
                ASSERT_EQ(peaks[i].mass, first[i].mass) << i;
                ASSERT_EQ(peaks[i].probability, first[i].probability) << i;
            }
            for (size_t i = 0, j = 0; i < peaks.size(); i += 997, ++j)
                EXPECT_EQ(fine.Composition(i), firstCompositions[j]);
        }
    }
}

// Summing the isotopologues within 0.4 Da gives the window's pattern, to the accuracy of
// that pattern: it accumulates single-precision products atom by atom and merges masses
// weighted by float intensities. Measured on peaks above 1 % (worst |difference|, % of the
// tallest peak / Da): caffeine 2.6e-7 / 1e-10, C6H4Br2Cl2 7.1e-4 / 1.1e-6, insulin 4.6e-4 /
// 1.8e-6, a 3,190-atom protein 5.1e-4 / 6.7e-6. Bound: 0.002 % and 2e-5 Da.
TEST(FineStructureConsistency, SummedWithin04DaIsTheUnitPattern) {
    struct Case {
        const char* name;
        std::vector<ElementCount> counts;
        double intensityBound;  // % of the tallest peak
    };
    const Case cases[] = {
        {"caffeine", kCaffeine, 0.002},
        {"dibromodichloro", Counts({{"C", 6}, {"H", 4}, {"Br", 2}, {"Cl", 2}}), 0.002},
        {"insulin", kInsulin, 0.002},
        {"3190 atoms", Counts({{"C", 1000}, {"H", 1600}, {"N", 280}, {"O", 300}, {"S", 10}}),
         0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FineStructure fine;
        std::string error;
        ASSERT_EQ(ComputeFineStructure(c.counts, FineLimit{FineLimitKind::Coverage, 0.99999}, fine,
                                       error),
                  HighResOutcome::Done)
            << error;
        const std::vector<UnitPeak> summed = SummedFine(fine);
        const std::vector<UnitPeak> unit = UnitPattern(c.counts);
        double worst = 0;
        double worstMass = 0;
        size_t compared = 0;
        for (const UnitPeak& u : unit) {
            if (u.intensity < 1) continue;
            const auto match = std::min_element(
                summed.begin(), summed.end(), [&](const UnitPeak& x, const UnitPeak& y) {
                    return std::fabs(x.mass - u.mass) < std::fabs(y.mass - u.mass);
                });
            ASSERT_NE(match, summed.end());
            EXPECT_NEAR(match->mass, u.mass, 2e-5);
            worst = std::max(worst, std::fabs(match->intensity - u.intensity));
            worstMass = std::max(worstMass, std::fabs(match->mass - u.mass));
            ++compared;
        }
        EXPECT_GE(compared, 2u);
        EXPECT_LE(worst, c.intensityBound);
        char measured[64];
        std::snprintf(measured, sizeof measured, "%.2g %% / %.2g Da", worst, worstMass);
        ::testing::Test::RecordProperty(std::string(c.name) + "_worst", measured);
    }
}

// The smallest set reaching the coverage: dropping its least probable member falls short.
TEST(FineStructure, CoverageIsTheSmallestSetAndThresholdIsRelative) {
    for (const double coverage : {0.9, 0.99, 0.999, 0.9999}) {
        FineStructure fine;
        std::string error;
        ASSERT_EQ(ComputeFineStructure(kInsulin, FineLimit{FineLimitKind::Coverage, coverage}, fine,
                                       error),
                  HighResOutcome::Done);
        double least = 1;
        for (const Isotopologue& p : fine.Peaks()) least = std::min(least, p.probability);
        EXPECT_GE(fine.TotalProbability(), coverage);
        EXPECT_LT(fine.TotalProbability() - least, coverage);
    }
    FineStructure fine;
    std::string error;
    ASSERT_EQ(
        ComputeFineStructure(kCaffeine, FineLimit{FineLimitKind::Threshold, 0.01}, fine, error),
        HighResOutcome::Done);
    double best = 0;
    for (const Isotopologue& p : fine.Peaks()) best = std::max(best, p.probability);
    for (const Isotopologue& p : fine.Peaks()) EXPECT_GE(p.probability, 0.01 * best * (1 - 1e-12));
    // caffeine at 1 %: the monoisotopic one, 13C and 15N
    ASSERT_EQ(fine.Peaks().size(), 3u);
    EXPECT_EQ(fine.Composition(0), "");
    EXPECT_EQ(fine.Composition(1), "15N");
    EXPECT_EQ(fine.Composition(2), "13C");
    EXPECT_DOUBLE_EQ(fine.Peaks()[0].mass,
                     8 * 12.0 + 10 * 1.007825032 + 4 * 14.00307401 + 2 * 15.99491462);
}

// The streamed listing is the stored one, run for run: the same isotopologues, masses,
// probabilities and compositions in the same order; found in no order, the same set.
TEST(FineStructure, StreamedListingIsTheStoredList) {
    struct Case {
        const char* name;
        std::vector<ElementCount> counts;
        FineLimit limit;
    };
    const Case cases[] = {
        {"insulin at 0.999", kInsulin, FineLimit{FineLimitKind::Coverage, 0.999}},
        {"caffeine at 1 - 1e-12", kCaffeine, FineLimit{FineLimitKind::Coverage, 1 - 1e-12}},
        {"halogens and sulfur at 1e-6",
         Counts({{"C", 20}, {"H", 30}, {"Cl", 4}, {"Br", 2}, {"S", 3}}),
         FineLimit{FineLimitKind::Threshold, 1e-6}},
        {"tin at 1e-3", Counts({{"Sn", 6}, {"Cl", 12}}), FineLimit{FineLimitKind::Threshold, 1e-3}},
        {"one isotope only", Counts({{"F", 10}, {"Na", 2}}),
         FineLimit{FineLimitKind::Coverage, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FineStructure stored;
        std::string error;
        ASSERT_EQ(ComputeFineStructure(c.counts, c.limit, stored, error), HighResOutcome::Done)
            << error;
        std::vector<FinePeak> byMass;
        std::vector<FinePeak> found;
        FineStructure layout;
        for (const FineOrder order : {FineOrder::ByMass, FineOrder::AsFound}) {
            std::vector<FinePeak>& into = order == FineOrder::ByMass ? byMass : found;
            ASSERT_EQ(StreamFineStructure(
                          c.counts, c.limit, layout,
                          [&](std::span<const FinePeak> run) {
                              into.insert(into.end(), run.begin(), run.end());
                              return true;
                          },
                          error, {}, order),
                      HighResOutcome::Done);
        }
        ASSERT_EQ(byMass.size(), stored.Peaks().size());
        for (size_t i = 0; i < byMass.size(); ++i) {
            EXPECT_EQ(byMass[i].mass, stored.Peaks()[i].mass) << i;
            EXPECT_EQ(byMass[i].probability, stored.Peaks()[i].probability) << i;
            std::string text;
            layout.AppendCompositionOf(byMass[i].code, text);
            EXPECT_EQ(text, stored.Composition(i)) << i;
        }
        EXPECT_NEAR(layout.TotalProbability(), stored.TotalProbability(), 1e-14);
        const auto byCode = [](const FinePeak& p, const FinePeak& q) { return p.code < q.code; };
        std::sort(byMass.begin(), byMass.end(), byCode);
        std::sort(found.begin(), found.end(), byCode);
        ASSERT_EQ(found.size(), byMass.size());
        for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].code, byMass[i].code);
    }
    // a sink that stops cancels the listing
    FineStructure layout;
    std::string error;
    size_t runs = 0;
    EXPECT_EQ(StreamFineStructure(
                  kInsulin, FineLimit{FineLimitKind::Coverage, 0.999}, layout,
                  [&](std::span<const FinePeak>) { return ++runs < 2; }, error),
              HighResOutcome::Cancelled);
    EXPECT_EQ(runs, 2u);
}

TEST(FineStructure, CompositionsNameTheMinorIsotopesInFormulaOrder) {
    FineStructure fine;
    std::string error;
    ASSERT_EQ(ComputeFineStructure(Counts({{"Br", 1}, {"Cl", 2}}),
                                   FineLimit{FineLimitKind::Threshold, 1e-3}, fine, error),
              HighResOutcome::Done);
    std::vector<std::string> texts;
    for (size_t i = 0; i < fine.Peaks().size(); ++i) texts.push_back(fine.Composition(i));
    const std::vector<std::string> expected = {"",      "37Cl",      "81Br",
                                               "37Cl2", "81Br 37Cl", "81Br 37Cl2"};  // by mass
    EXPECT_EQ(texts, expected);
    EXPECT_NEAR(fine.TotalProbability(), 1.0, 1e-12);
}

TEST(FineStructure, BadLimitsAndTheMemoryBound) {
    FineStructure fine;
    std::string error;
    for (const FineLimit limit :
         {FineLimit{FineLimitKind::Coverage, 0}, FineLimit{FineLimitKind::Coverage, 1},
          FineLimit{FineLimitKind::Coverage, std::nan("")}, FineLimit{FineLimitKind::Threshold, 0},
          FineLimit{FineLimitKind::Threshold, 1.5}}) {
        EXPECT_EQ(ComputeFineStructure(kCaffeine, limit, fine, error), HighResOutcome::BadInput);
    }
    // far beyond memory: refused at once from the estimate, nothing allocated
    const auto assembly =
        Counts({{"C", 50000}, {"H", 80000}, {"N", 14000}, {"O", 15000}, {"S", 400}});
    EXPECT_EQ(ComputeFineStructure(assembly, FineLimit{FineLimitKind::Coverage, 0.99}, fine, error),
              HighResOutcome::TooMany);
    EXPECT_NE(error.find("lower the coverage"), std::string::npos);
    EXPECT_TRUE(fine.Peaks().empty());
    EXPECT_EQ(ComputeFineStructure(Counts({{"C", 0}}), FineLimit{}, fine, error),
              HighResOutcome::BadInput);
}

TEST(FineStructure, ProgressCanCancel) {
    // the albumin's fine structure reports a rising fraction, then can be cancelled
    const auto albumin = Counts({{"C", 2934}, {"H", 4615}, {"N", 781}, {"O", 897}, {"S", 39}});
    std::vector<double> fractions;
    FineStructure fine;
    std::string fineError;
    ASSERT_EQ(
        ComputeFineStructure(albumin, FineLimit{FineLimitKind::Coverage, 0.99}, fine, fineError,
                             [&](double f) {
                                 fractions.push_back(f);
                                 return true;
                             }),
        HighResOutcome::Done);
    ASSERT_GE(fractions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GE(fractions.front(), 0.0);
    EXPECT_LE(fractions.back(), 1.0);
    EXPECT_EQ(ComputeFineStructure(albumin, FineLimit{FineLimitKind::Coverage, 0.99}, fine,
                                   fineError, [](double) { return false; }),
              HighResOutcome::Cancelled);
    EXPECT_TRUE(fine.Peaks().empty());
    // one element of nine isotopes: its compositions alone take seconds to find (Xe30 at 0.99:
    // 233,219 of them), and that search stops when told too
    std::vector<double> asked;
    EXPECT_EQ(ComputeFineStructure(Counts({{"Xe", 30}}), FineLimit{FineLimitKind::Coverage, 0.99},
                                   fine, fineError,
                                   [&](double f) {
                                       asked.push_back(f);
                                       return asked.size() < 2;
                                   }),
              HighResOutcome::Cancelled);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_LT(asked[1], 0.05);  // still finding compositions, before any isotopologue is listed
}

}  // namespace
}  // namespace quarvex
