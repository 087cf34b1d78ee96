// SPDX-License-Identifier: MIT
// Peak identity: the lightest, monoisotopic and most abundant peaks of unit patterns,
// centroids at unit resolution and fine structures, where those are three different peaks.
#include "engine/peak_identity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/labels.h"
#include "engine/unit_pattern.h"
#include "tests/support/high_res_cases.h"

namespace quarvex {
namespace {

using test::Counts;

// The nominal mass of the centroid `index` (-1: none).
long NominalOf(const HighResPattern& pattern, std::ptrdiff_t index) {
    return index < 0 ? -1 : std::lround(pattern.centroids[static_cast<size_t>(index)].mz);
}

HighResPattern UnitCentroids(const std::vector<ElementCount>& counts, int charge = 0) {
    HighResPattern pattern;
    std::string error;
    EXPECT_EQ(ComputeHighResPattern(counts, charge, ResolvingPower{0, 200, Instrument::Tof},
                                    pattern, error),
              HighResOutcome::Done)
        << error;
    return pattern;
}

// The numbers below were found by enumerating every isotopologue apart (Python, the same
// isotope table) and summing them per nominal mass; the masses by hand:
// - B10H14: lightest 10B10 1H14 = 10 x 10.012937 + 14 x 1.007825032 = 114.2389 Da, 3.2 x 10^-7
//   of the tallest peak; monoisotopic 11B10 1H14 = 124.2026; tallest 10B2 11B8, nominal 122.
// - Fe2Cl6: lightest 54Fe2 35Cl6 (317.69, 0.19 %), monoisotopic 56Fe2 35Cl6 (321.68),
//   tallest 56Fe2 35Cl5 37Cl (323.68).
// - Ubiquitin C378H629N105O118S1: 12C, 1H, 14N, 16O and 32S are each the lightest and the most
//   abundant isotope, so the lightest peak is the monoisotopic; the tallest stands 5 above it
//   (4 above: 99.4 %).
TEST(PeakIdentity, UnitResolutionCentroidsOfBoronIronAndAProtein) {
    const struct {
        std::vector<ElementCount> counts;
        long lightest;  // nominal mass of the marked peak, -1 for none in the list
        long monoisotopic;
        long mostAbundant;
        double lightestMass;  // the anchor, Da
    } cases[] = {
        // 114 is below the centroids' floor (0.001 %): the first centroid (115, 10B9 11B) is
        // not the lightest peak
        {Counts({{"B", 10}, {"H", 14}}), -1, 124, 122, 114.23892},
        {Counts({{"Fe", 2}, {"Cl", 6}}), 318, 322, 324, 317.69235},
        {Counts({{"C", 378}, {"H", 629}, {"N", 105}, {"O", 118}, {"S", 1}}), 8560, 8560, 8565,
         8559.6167},
    };
    const ResolvingPower unit{0, 200, Instrument::Tof};
    for (const auto& c : cases) {
        const HighResPattern pattern = UnitCentroids(c.counts);
        const PeakMarks marks = MarkCentroids(pattern.centroids, c.counts, 0, unit);
        EXPECT_EQ(NominalOf(pattern, marks.lightest), c.lightest) << c.lightestMass;
        EXPECT_EQ(NominalOf(pattern, marks.monoisotopic), c.monoisotopic) << c.lightestMass;
        EXPECT_EQ(NominalOf(pattern, marks.mostAbundant), c.mostAbundant) << c.lightestMass;
        EXPECT_NEAR(AnchorMasses(c.counts, 0).lightest, c.lightestMass, 1e-4);
    }

    // The unit pattern keeps B10H14's lightest peak (9.7 x 10^-8 of all molecules, above the
    // limit of 10^-9) and marks it; the centroid list above had no such peak.
    UnitResult unitPattern;
    ASSERT_TRUE(UnitCalculator{}.Calculate("B10H14", ReadIntensityLimit("0.000001"), kNeutral,
                                           unitPattern));
    std::vector<double> mz;
    std::vector<double> intensity;
    for (const UnitPeak& p : unitPattern.peaks) {
        mz.push_back(p.mass);
        intensity.push_back(p.intensity);
    }
    const PeakMarks marks =
        MarkPeaks(mz, intensity, AnchorMasses(unitPattern.PatternCounts(), 0), 0.5);
    ASSERT_EQ(marks.lightest, 0);
    EXPECT_NEAR(mz[0], 114.23892, 1e-4);
    EXPECT_EQ(std::lround(mz[static_cast<size_t>(marks.monoisotopic)]), 124);
    EXPECT_EQ(std::lround(mz[static_cast<size_t>(marks.mostAbundant)]), 122);
    EXPECT_EQ(PeakMarkText(marks, 0), "lightest");
    EXPECT_EQ(PeakMarkText(marks, 1), "");
}

// SnCl4: the tallest unit peak is nominal 260 (259.775: 120Sn 35Cl4, the monoisotopic, with
// 118Sn 35Cl3 37Cl, 116Sn 35Cl2 37Cl2 ...), but the most probable single isotopologue is
// 120Sn 35Cl3 37Cl at 119.9021966 + 3 x 34.96885271 + 36.9659026 = 261.7747 Da
// (0.3258 x 4 x 0.7578^3 x 0.2422 = 0.137, against 0.3258 x 0.7578^4 = 0.107 for 35Cl4).
TEST(PeakIdentity, MostProbableIsotopologueOutsideTheTallestUnitPeak) {
    const std::vector<ElementCount> counts = Counts({{"Sn", 1}, {"Cl", 4}});
    const HighResPattern pattern = UnitCentroids(counts);
    const PeakMarks unit =
        MarkCentroids(pattern.centroids, counts, 0, ResolvingPower{0, 200, Instrument::Tof});
    EXPECT_EQ(NominalOf(pattern, unit.mostAbundant), 260);
    EXPECT_EQ(NominalOf(pattern, unit.monoisotopic), 260);
    EXPECT_EQ(NominalOf(pattern, unit.lightest), 252);  // 112Sn 35Cl4, 251.7802

    FineStructure fine;
    std::string error;
    ASSERT_EQ(ComputeFineStructure(counts, FineLimit{FineLimitKind::Threshold, 1e-6}, fine, error),
              HighResOutcome::Done);
    const PeakMarks exact = MarkFineStructure(fine);
    ASSERT_GE(exact.mostAbundant, 0);
    const auto top = static_cast<size_t>(exact.mostAbundant);
    EXPECT_NEAR(fine.Peaks()[top].mass, 261.7747, 1e-4);
    EXPECT_EQ(fine.Composition(top), "37Cl");
    ASSERT_GE(exact.monoisotopic, 0);
    EXPECT_EQ(fine.Composition(static_cast<size_t>(exact.monoisotopic)), "");
    EXPECT_NEAR(fine.MonoisotopicMass(), 259.77761, 1e-5);
    ASSERT_EQ(exact.lightest, 0);
    EXPECT_EQ(fine.Composition(0), "112Sn");
    EXPECT_NEAR(fine.LightestMass(), 251.780232, 1e-6);  // 111.904821 + 4 x 34.96885271
}

// The fine structure's marks come from the compositions, so a limit that leaves the lightest
// isotopologue out says so (-1) instead of marking the lightest one listed.
TEST(PeakIdentity, FineStructureMarksByComposition) {
    const std::vector<ElementCount> counts = Counts({{"Fe", 2}, {"Cl", 6}});
    FineStructure fine;
    std::string error;
    ASSERT_EQ(ComputeFineStructure(counts, FineLimit{FineLimitKind::Threshold, 1e-4}, fine, error),
              HighResOutcome::Done);
    PeakMarks marks = MarkFineStructure(fine);
    ASSERT_EQ(marks.lightest, 0);
    EXPECT_EQ(fine.Composition(0), "54Fe2");
    EXPECT_EQ(fine.Composition(static_cast<size_t>(marks.monoisotopic)), "");
    EXPECT_EQ(fine.Composition(static_cast<size_t>(marks.mostAbundant)), "37Cl");
    // 54Fe2 35Cl6 is 0.0019 of the tallest: a threshold of 0.01 leaves it out
    ASSERT_EQ(ComputeFineStructure(counts, FineLimit{FineLimitKind::Threshold, 0.01}, fine, error),
              HighResOutcome::Done);
    marks = MarkFineStructure(fine);
    EXPECT_EQ(marks.lightest, -1);
    EXPECT_NE(fine.Composition(0), "54Fe2");
    EXPECT_NEAR(fine.LightestMass(), 317.692346, 1e-6);
}

// With labels the monoisotopic peak has the labels' isotopes: 13C6-glucose at 99 % purity is
// [13C6], 186.0835 Da (6 x 13.00335484 + 12 x 1.007825032 + 6 x 15.99491462), and its
// lightest isotopologue has 12C at the six positions too (10^-12 of it: left out).
TEST(PeakIdentity, LabelledMonoisotopicPeakHasTheLabelsIsotope) {
    Labelling labelling;
    std::string error;
    ASSERT_TRUE(ParseLabelling("13C6, 13C=99", labelling, error));
    LabelledFormula labelled;
    ASSERT_TRUE(labelled.Apply(IsotopeTable::BuiltIn(), labelling,
                               Counts({{"C", 6}, {"H", 12}, {"O", 6}}), error));
    FineStructure fine;
    ASSERT_EQ(ComputeFineStructure(labelled.Counts(), FineLimit{FineLimitKind::Threshold, 1e-6},
                                   fine, error, {}, labelled.Table()),
              HighResOutcome::Done);
    const PeakMarks marks = MarkFineStructure(fine);
    ASSERT_GE(marks.monoisotopic, 0);
    EXPECT_EQ(marks.monoisotopic, marks.mostAbundant);
    EXPECT_EQ(fine.Composition(static_cast<size_t>(marks.monoisotopic)), "[13C6]");
    EXPECT_NEAR(fine.Peaks()[static_cast<size_t>(marks.monoisotopic)].mass, 186.0835171, 1e-7);
    EXPECT_EQ(marks.lightest, -1);
    EXPECT_NEAR(fine.LightestMass(), 6 * 12 + 12 * 1.007825032 + 6 * 15.99491462, 1e-9);

    // at unit resolution as the radical cation: the lightest listed centroid (one 12C,
    // 185.08) is not the lightest peak (six 12C, 180.06, below the floor); the monoisotopic
    // is the tallest
    HighResPattern pattern;
    ASSERT_EQ(ComputeHighResPattern(labelled.Counts(), 1, ResolvingPower{0, 200, Instrument::Tof},
                                    pattern, error, {}, labelled.Table()),
              HighResOutcome::Done);
    const PeakMarks unit = MarkCentroids(pattern.centroids, labelled.Counts(), 1,
                                         ResolvingPower{0, 200, Instrument::Tof}, labelled.Table());
    EXPECT_EQ(unit.lightest, -1);
    EXPECT_EQ(NominalOf(pattern, unit.monoisotopic), 186);
    EXPECT_EQ(unit.mostAbundant, unit.monoisotopic);
}

// At a resolving power the anchor must lie within a peak width of its centroid: caffeine
// [M+H]+ at R = 60,000 has its 15N and 13C peaks 6 mDa apart, and the monoisotopic mark is on
// the first centroid only.
TEST(PeakIdentity, ResolvedCentroidsAreMarkedWithinAPeakWidth) {
    const std::vector<ElementCount> counts = Counts({{"C", 8}, {"H", 11}, {"N", 4}, {"O", 2}});
    const ResolvingPower power{60000, 200, Instrument::Orbitrap};
    HighResPattern pattern;
    std::string error;
    ASSERT_EQ(ComputeHighResPattern(counts, 1, power, pattern, error), HighResOutcome::Done);
    const PeakMarks marks = MarkCentroids(pattern.centroids, counts, 1, power);
    EXPECT_EQ(marks.lightest, 0);
    EXPECT_EQ(marks.monoisotopic, 0);
    EXPECT_EQ(marks.mostAbundant, 0);
    EXPECT_EQ(PeakMarkText(marks, 0), "lightest, monoisotopic, most abundant");
    EXPECT_NEAR(IdentityReach(power, 1, 195.0877), 195.0877 / (60000 * std::sqrt(200 / 195.0877)),
                1e-9);
    EXPECT_EQ(IdentityReach(ResolvingPower{0, 200, Instrument::Tof}, 2, 500), 0.25);
    // an anchor between two resolved peaks, farther than a width from both, has no peak
    std::vector<double> mz{196.0847, 196.0910};
    std::vector<double> intensity{1.5, 8.7};
    EXPECT_EQ(MarkPeaks(mz, intensity, PeakAnchors{196.0878, 196.0910}, 0.003).lightest, -1);
    EXPECT_EQ(MarkPeaks(mz, intensity, PeakAnchors{196.0878, 196.0910}, 0.003).monoisotopic, 1);
}

}  // namespace
}  // namespace quarvex
