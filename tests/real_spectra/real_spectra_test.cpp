// SPDX-License-Identifier: MIT
// The comparison on real spectra: a MassBank QTOF record whose right formula the pattern
// score puts first among every formula within 5 ppm, and a Q Exactive full scan where each
// candidate is judged on its own cluster (README.md in this folder names the sources).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/centroids.h"
#include "engine/formula_finder.h"
#include "engine/pattern_compare.h"
#include "engine/resolving_power.h"
#include "io/measured_file.h"
#include "tests/support/simple_centroids.h"

namespace quarvex {
namespace {

const std::string kData = QUARVEX_REAL_SPECTRA_DIR;

io::MeasuredSpectrum Read(const std::string& file, const io::SpectrumChoice& choice = {}) {
    io::MeasuredSpectrum spectrum;
    io::MeasuredFormat format;
    std::string error;
    EXPECT_TRUE(io::ReadMeasuredFile(kData + "/" + file, choice, spectrum, format, error)) << error;
    return spectrum;
}

FinderIon IonOf(const char* text) {
    Ion ion;
    FinderIon out;
    std::string error;
    EXPECT_TRUE(ParseIon(text, ion, error) && MakeFinderIon(ion, out, error)) << error;
    return out;
}

CandidatePattern PatternOf(const std::string& ionFormula, int charge, const ResolvingPower& power) {
    CandidatePattern p;
    HighResPattern pattern;
    std::string error;
    EXPECT_EQ(ComputeHighResPattern(test::FlatCounts(ionFormula), charge, power, pattern, error),
              HighResOutcome::Done)
        << error;
    for (const Centroid& c : pattern.centroids) p.peaks.push_back({c.mz, c.intensity});
    p.monoisotopicMz = p.peaks.front().mz;
    return p;
}

// C15H18N4O7S [M-H]- on a QTOF, m/z 397.0824: 71 formulas of C0-60 H0-120 N0-10 O0-20 P0-3
// S0-4 Cl0-4 Br0-3 (whole RDBE >= 0) lie within 5 ppm; the pattern score puts the right one
// first (the cosine third, the mass error fourteenth).
TEST(RealSpectra, QtofRecordRanksTheRightFormulaFirst) {
    const io::MeasuredSpectrum spectrum = Read("MSBNK-MSSJ-MSJ02548.txt");
    Ionisation ionisation = Ionisation::Radical;
    ASSERT_TRUE(IonisationFromInstrumentType(spectrum.instrumentTypeHint, ionisation));
    EXPECT_EQ(ionisation, Ionisation::Adduct);
    const FinderIon ion = IonOf("[M-H]-");
    ResolvingPower power;
    std::string error;
    ASSERT_TRUE(ParseResolvingPower("20000", "tof", power, error)) << error;
    double mono = 0;
    for (const MeasuredPeak& p : spectrum.peaks) {
        if (std::abs(p.mz - 397.0824) < 0.002) mono = p.mz;
    }
    ASSERT_GT(mono, 0);
    CompareSettings settings;
    settings.power = power;
    settings.instrument = Instrument::Tof;
    settings.ionisation = ionisation;

    FinderOptions eight;
    ASSERT_TRUE(
        ParseElementRanges("C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3", eight.ranges, error));
    eight.rules.rules = kRuleRdbe;
    eight.rules.rdbeMax = 1000;
    FormulaFinder finder;
    ASSERT_TRUE(finder.Init(eight, error)) << error;
    std::vector<FinderCandidate> found;
    std::string message;
    ASSERT_EQ(finder.Find(mono, ion, found, message), FindOutcome::Done);
    EXPECT_EQ(found.size(), 71u);
    std::vector<CandidatePattern> patterns;
    std::size_t right = found.size();
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].formula == "C15H18N4O7S") right = i;
        std::string ionFormula;
        std::vector<ElementCount> counts = found[i].counts;
        for (ElementCount& c : counts) {
            if (ElementAt(c.element).symbol == std::string("H")) --c.count;
        }
        for (const ElementCount& c : counts) {
            ionFormula += ElementAt(c.element).symbol + std::to_string(c.count);
        }
        patterns.push_back(PatternOf(ionFormula, -1, power));
    }
    ASSERT_LT(right, found.size());
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    ASSERT_EQ(ComparePatterns(spectrum.peaks, patterns, settings, window, scores, error),
              CompareOutcome::Done)
        << error;
    EXPECT_EQ(BestFirstOrder(scores).front(), right);
    EXPECT_EQ(window.groups, 1u);
}

// Scan 5 of a Q Exactive full scan: leucine [M+H]+ is judged on its own cluster whether or
// not sucrose, far away, is a candidate too; its 0.37 % 15N peak (m/z 133.0989) is missing,
// not taken as the 21.8 % peak at 133.0970, 14 ppm away.
TEST(RealSpectra, EachCandidateOnItsOwnClusterInAFullScan) {
    io::SpectrumChoice choice;
    std::string error;
    ASSERT_TRUE(io::ParseSpectrumChoice("scan=5", choice, error)) << error;
    const io::MeasuredSpectrum spectrum = Read("qexactive-ms1.mzML", choice);
    ASSERT_GT(spectrum.peaks.size(), 1000u);
    ResolvingPower power;
    ASSERT_TRUE(ParseResolvingPower("70000@200", "orbitrap", power, error)) << error;
    CompareSettings settings;
    settings.ppm = 3;
    settings.power = power;
    settings.instrument = Instrument::Orbitrap;
    const CandidatePattern leucine = PatternOf("C6H14NO2", 1, power);
    const CandidatePattern sucrose = PatternOf("C12H23O11", 1, power);
    ComparisonWindow window;
    std::vector<CandidateScore> alone, both;
    ASSERT_EQ(ComparePatterns(spectrum.peaks, std::vector<CandidatePattern>{leucine}, settings,
                              window, alone, error),
              CompareOutcome::Done);
    ASSERT_EQ(ComparePatterns(spectrum.peaks, std::vector<CandidatePattern>{leucine, sucrose},
                              settings, window, both, error),
              CompareOutcome::Done);
    EXPECT_EQ(window.groups, 2u);
    EXPECT_EQ(both[0].score, alone[0].score);
    EXPECT_EQ(both[0].logLikelihood, alone[0].logLikelihood);
    EXPECT_EQ(both[0].unexplained.size(), alone[0].unexplained.size());
    EXPECT_LT(both[0].unexplained.size(), 10u);
    EXPECT_TRUE(both[0].bAnchorFound);
    EXPECT_TRUE(both[0].bApart);
    EXPECT_TRUE(both[1].bApart);
    bool sawNitrogen = false;
    for (const PeakComparison& p : both[0].peaks) {
        if (std::abs(p.expectedMz - 133.09894) > 0.0005) continue;
        sawNitrogen = true;
        EXPECT_FALSE(p.bFound) << p.measuredMz << " " << p.measuredIntensity;
    }
    EXPECT_TRUE(sawNitrogen);
}

}  // namespace
}  // namespace quarvex
