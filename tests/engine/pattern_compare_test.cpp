// SPDX-License-Identifier: MIT
// The comparison of a measured cluster with candidate patterns: exact where it is exact (a
// perfect match scores 1, the window and noise rules), and the properties the score must have
// on simulated spectra (close candidates separated, missing and unexplained peaks cost, m/z
// errors count smoothly).
#include "engine/pattern_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/simple_centroids.h"

namespace quarvex {
namespace {

using test::Candidate;
using test::NoiseModel;
using test::SimulateMeasured;

// Settings of `ppm` and `noise`, the rest as default.
CompareSettings With(double ppm, double noise) {
    CompareSettings settings;
    settings.ppm = ppm;
    settings.noise = noise;
    return settings;
}

std::vector<MeasuredPeak> AsMeasured(const std::vector<ExpectedPeak>& peaks, double scale = 1e4) {
    std::vector<MeasuredPeak> out;
    for (const ExpectedPeak& p : peaks) out.push_back({p.mz, p.intensity * scale});
    return out;
}

std::vector<CandidateScore> Compare(const std::vector<MeasuredPeak>& measured,
                                    const std::vector<CandidatePattern>& candidates,
                                    CompareSettings settings, ComparisonWindow* window = nullptr) {
    ComparisonWindow w;
    std::vector<CandidateScore> scores;
    std::string error;
    EXPECT_EQ(ComparePatterns(measured, candidates, settings, w, scores, error),
              CompareOutcome::Done)
        << error;
    if (window) *window = w;
    return scores;
}

// The expected pattern measured as it is: high (the TOF model expects weak peaks a little
// high and allows for missing ones near the cut, so exact ones cost about 0.2 nats a peak),
// every peak matched, nothing unexplained.
TEST(PatternCompare, ThePatternItselfScoresNearOne) {
    const CandidatePattern caffeine = Candidate("C8H11N4O2", 1, 60000);
    const auto scores = Compare(AsMeasured(caffeine.peaks), {caffeine}, With(3, 0.001));
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_GT(scores[0].score, 0.75);
    EXPECT_LE(scores[0].score, 1.0);
    EXPECT_NEAR(scores[0].cosine, 1.0, 1e-12);
    EXPECT_TRUE(scores[0].unexplained.empty());
    EXPECT_EQ(scores[0].missing, 0);
    EXPECT_TRUE(scores[0].bMonoisotopicFound);
    EXPECT_EQ(scores[0].monoisotopicPpm, 0.0);
}

// Two candidates whose monoisotopic masses lie within 2 ppm, with different S, Cl or Br
// counts: on clean data (1 ppm calibration error, 3 % intensity noise) the wrong one scores
// at least 0.2 lower, at the default R = 30,000 and at 60,000.
TEST(PatternCompare, SeparatesCloseCandidatesWithOtherHeteroatoms) {
    const struct {
        const char* name;
        const char* right;
        const char* wrong;
    } kPairs[] = {
        {"S_vs_P", "C17H19N3O3S", "C19H16N5P"},
        {"S_vs_none", "C17H19N3O3S", "C25H15NO"},
        {"S_vs_S2", "C17H19N3O3S", "C9H23N5O5S2"},
        {"Cl5_vs_Cl3Br", "C14H9Cl5", "C8H12N2O2Cl3Br"},
        {"Cl5_vs_S2Cl2", "C14H9Cl5", "C10H6N2O4S2Cl2"},
        {"Cl2_vs_ClP", "C12H17Cl2N3O2", "C11H17N3O3ClP"},
        {"Cl2_vs_SCl", "C12H17Cl2N3O2", "C9H20NO6SCl"},
        {"Br_vs_Cl2", "C9H12BrN3O2", "C15H9NCl2"},
        {"Br_vs_ClP", "C9H12BrN3O2", "C14H9NOClP"},
        {"S2_vs_S", "C9H23N5O5S2", "C17H19N3O3S"},
    };
    for (const double r : {30000.0, 60000.0}) {
        for (const auto& pair : kPairs) {
            SCOPED_TRACE(std::string(pair.name) + " at R=" + std::to_string(int(r)));
            // The patterns as the program simulates them.
            CandidatePattern right = Candidate(pair.right, 1, r);
            CandidatePattern wrong = Candidate(pair.wrong, 1, r);
            right.peaks = test::EngineCentroids(pair.right, 1, r);
            wrong.peaks = test::EngineCentroids(pair.wrong, 1, r);
            NoiseModel model;
            model.shiftPpm = 1;
            model.intensityShare = 0.03;
            model.threshold = 0.1;
            const auto measured = SimulateMeasured(right.peaks, model);
            const auto scores = Compare(measured, {right, wrong}, With(5, -1));
            EXPECT_GE(scores[0].score - scores[1].score, 0.2)
                << "right " << scores[0].score << ", wrong " << scores[1].score;
            EXPECT_GT(scores[0].score, 0.8);
        }
    }
}

TEST(PatternCompare, MissingAndUnexplainedPeaksCost) {
    // C12H17Cl2N3O2 [M]+: M 100 %, M+2 about 65 %.
    const CandidatePattern c = Candidate("C12H17Cl2N3O2", 1, 60000);
    const CompareSettings settings = With(3, 0.005);
    std::vector<MeasuredPeak> measured = AsMeasured(c.peaks);
    const double perfect = Compare(measured, {c}, settings)[0].score;

    // The M+2 cluster's tallest peak taken away: reported missing, the score drops.
    std::vector<MeasuredPeak> withoutM2 = measured;
    std::erase_if(withoutM2, [&](const MeasuredPeak& p) {
        return std::abs(p.mz - (c.monoisotopicMz + 1.99705)) < 0.002;
    });
    ASSERT_EQ(withoutM2.size() + 1, measured.size());
    const CandidateScore missing = Compare(withoutM2, {c}, settings)[0];
    EXPECT_EQ(missing.missing, 1);
    EXPECT_LT(missing.score, perfect - 0.03);

    // A measured peak in the window that nothing explains, 20 % high.
    std::vector<MeasuredPeak> extra = measured;
    extra.push_back({c.monoisotopicMz + 0.5, 20e4});
    std::sort(extra.begin(), extra.end(), [](auto& a, auto& b) { return a.mz < b.mz; });
    const CandidateScore unexplained = Compare(extra, {c}, settings)[0];
    ASSERT_EQ(unexplained.unexplained.size(), 1u);
    EXPECT_NEAR(unexplained.unexplained[0].intensity, 20, 1e-9);
    EXPECT_LT(unexplained.score, perfect - 0.1);

    // Peaks outside the window change nothing when the noise level is given.
    std::vector<MeasuredPeak> outside = measured;
    outside.insert(outside.begin(), {c.monoisotopicMz - 30, 5e6});
    outside.push_back({c.monoisotopicMz + 30, 5e6});
    EXPECT_EQ(Compare(outside, {c}, settings)[0].score, perfect);
}

TEST(PatternCompare, TooFewHalogensCostAsMuchAsTooMany) {
    // Measured Cl2; candidates Cl1 and Cl3 (their masses need not match: the scores are
    // about the isotope cluster). Each is one chlorine away.
    const CandidatePattern cl1 = Candidate("C12H18ClN3O2", 1, 60000);
    const CandidatePattern cl2 = Candidate("C12H17Cl2N3O2", 1, 60000);
    const CandidatePattern cl3 = Candidate("C12H16Cl3N3O2", 1, 60000);
    // Shift Cl1 and Cl3 onto Cl2's monoisotopic m/z, so that only the cluster shapes differ.
    auto shifted = [&](CandidatePattern c) {
        const double d = cl2.monoisotopicMz - c.monoisotopicMz;
        for (ExpectedPeak& p : c.peaks) p.mz += d;
        c.monoisotopicMz += d;
        return c;
    };
    const auto scores =
        Compare(AsMeasured(cl2.peaks), {cl2, shifted(cl1), shifted(cl3)}, With(3, 0.005));
    // Each loses over 15 nats against the right one (Cl1 40.3: its M+2 of 32 % takes the
    // measured 64 % 6.7 scales off, and M+4 goes unexplained; Cl3 22.3: its M+2 of about
    // 97 % takes the 64 % one 4.5 scales off, M+6 missing); the score shows it as well
    // (0.363 and 0.569 against 0.993).
    EXPECT_GT(scores[0].score, 0.75);
    for (const std::size_t wrong : {1u, 2u}) {
        SCOPED_TRACE(wrong);
        EXPECT_LT(scores[wrong].logLikelihood, scores[0].logLikelihood - 15);
        EXPECT_LT(scores[wrong].score, 0.6 * scores[0].score);
    }
    EXPECT_GT(scores[1].unexplained.size(), 0u);  // too few: measured M+4 unexplained
    EXPECT_GT(scores[2].missing, 0);              // too many: expected M+6 missing
}

// The cluster's m/z error costs smoothly within --ppm (the calibration term) and the anchor
// finds nothing beyond it; a peak's spacing error scale grows for weak peaks.
TEST(PatternCompare, MzErrorsCountSmoothlyAndWeakPeaksGetWiderScales) {
    const CandidatePattern c = Candidate("C20H25N3O", 1, 60000);
    double previous = 1.1;
    for (const double shift : {0.0, 1.0, 2.0, 3.0, 3.9}) {  // ppm, within --ppm 4
        std::vector<MeasuredPeak> measured = AsMeasured(c.peaks);
        for (MeasuredPeak& p : measured) p.mz *= 1 + shift * 1e-6;
        const double score = Compare(measured, {c}, With(4, 0.001))[0].score;
        SCOPED_TRACE(shift);
        EXPECT_LT(score, previous);
        EXPECT_GT(score, 0.5);
        previous = score;
    }
    std::vector<MeasuredPeak> far = AsMeasured(c.peaks);
    for (MeasuredPeak& p : far) p.mz *= 1 + 4.5e-6;
    EXPECT_FALSE(Compare(far, {c}, With(4, 0.001))[0].bAnchorFound);
    const CandidateScore s = Compare(AsMeasured(c.peaks), {c}, With(4, 0.001))[0];
    ASSERT_GE(s.peaks.size(), 3u);
    // The anchor's scale is the calibration's, s_cal x m/z; weaker peaks get wider scales.
    const ErrorModel& model = ModelFor(Instrument::Tof, Ionisation::Adduct);
    double strong = 0, weak = 0;
    for (const PeakComparison& p : s.peaks) {
        if (p.bAnchor) {
            EXPECT_DOUBLE_EQ(p.toleranceDa, model.calibrationPpm * p.expectedMz * 1e-6);
        }
        if (!p.bAnchor && p.expectedIntensity > 10) strong = p.toleranceDa;
        if (p.expectedIntensity < 2 && p.expectedIntensity > 0.1) weak = p.toleranceDa;
    }
    EXPECT_GT(weak, strong);
    EXPECT_GT(strong, 0);
}

TEST(PatternCompare, AnchorsOnTheTallestExpectedPeak) {
    // Br2: M+2 is the tallest; the measured cluster scaled so that M+2 = 100 %.
    const CandidatePattern c = Candidate("C6H4Br2", 1, 30000);
    const CandidateScore s = Compare(AsMeasured(c.peaks, 37.0), {c}, With(5, 0.001))[0];
    int anchors = 0;
    for (const PeakComparison& p : s.peaks) {
        if (!p.bAnchor) continue;
        ++anchors;
        EXPECT_NEAR(p.expectedMz - c.monoisotopicMz, 1.998, 0.002);
        EXPECT_DOUBLE_EQ(p.measuredIntensity, 100.0);
    }
    EXPECT_EQ(anchors, 1);
    EXPECT_GT(s.score, 0.75);
}

TEST(PatternCompare, NoiseLevelGivenEstimatedOrFallback) {
    const CandidatePattern c = Candidate("C8H11N4O2", 1, 30000);
    ComparisonWindow window;
    Compare(AsMeasured(c.peaks), {c}, With(5, -1), &window);
    EXPECT_EQ(window.noiseSource, NoiseSource::Fallback);
    EXPECT_EQ(window.noise, kFallbackNoise);

    std::vector<MeasuredPeak> measured = AsMeasured(c.peaks);
    std::erase_if(measured, [](const MeasuredPeak& p) { return p.intensity < 0.1e4; });
    for (int i = 0; i < 11; ++i) measured.push_back({300.0 + i, 1e4 * (i + 1)});  // 1..11 %
    Compare(measured, {c}, With(5, -1), &window);
    EXPECT_EQ(window.noiseSource, NoiseSource::Estimated);
    EXPECT_EQ(window.peaksOutside, 11u);
    EXPECT_DOUBLE_EQ(window.noise, 2 * 6e4 / 1e6);  // twice the median (6 %)

    Compare(measured, {c}, With(5, 0.02), &window);
    EXPECT_EQ(window.noiseSource, NoiseSource::Given);
    EXPECT_EQ(window.noise, 0.02);
}

TEST(PatternCompare, WindowSpansEveryCandidate) {
    const CandidatePattern a = Candidate("C8H11N4O2", 1, 30000);
    const CandidatePattern b = Candidate("C8H10ClN4O", 1, 30000);
    ComparisonWindow window;
    Compare(AsMeasured(a.peaks), {a, b}, With(5, 0.001), &window);
    double low = 1e9, high = 0;
    for (const auto* c : {&a, &b}) {
        for (const ExpectedPeak& p : c->peaks) {
            if (p.intensity < 0.1) continue;
            low = std::min(low, p.mz);
            high = std::max(high, p.mz);
        }
    }
    EXPECT_DOUBLE_EQ(window.low, low - 3 * low * 5e-6);
    EXPECT_DOUBLE_EQ(window.high, high + 3 * high * 5e-6);
}

TEST(PatternCompare, RanksByScoreThenMassError) {
    std::vector<CandidateScore> scores(4);
    scores[0].score = 0.5;
    scores[1].score = 0.9;
    scores[1].bMonoisotopicFound = true;
    scores[1].monoisotopicPpm = -3;
    scores[2].score = 0.9;
    scores[2].bMonoisotopicFound = true;
    scores[2].monoisotopicPpm = 1;
    scores[3].score = 0.9;
    EXPECT_EQ(RankCandidates(scores), (std::vector<std::size_t>{2, 1, 3, 0}));
}

TEST(PatternCompare, BadInputIsRefused) {
    const CandidatePattern good = Candidate("C8H11N4O2", 1, 30000);
    CandidatePattern empty;
    CandidatePattern nan = good;
    nan.peaks[0].mz = std::nan("");
    const std::vector<MeasuredPeak> measured = AsMeasured(good.peaks);
    const std::vector<MeasuredPeak> unsorted = {{200, 1}, {100, 1}};
    const struct {
        const char* name;
        std::vector<MeasuredPeak> measured;
        std::vector<CandidatePattern> candidates;
        CompareSettings settings;
        const char* error;
    } kCases[] = {
        {"no_candidates", measured, {}, With(5, -1), "no candidate to compare"},
        {"empty_candidate", measured, {empty}, With(5, -1), "a candidate has no expected peak"},
        {"nan_peak",
         measured,
         {nan},
         With(5, -1),
         "an expected peak is not a positive, finite m/z and intensity"},
        {"zero_ppm", measured, {good}, With(0, -1), "the m/z tolerance must lie in (0, 1000] ppm"},
        {"noise_100_percent",
         measured,
         {good},
         With(5, 1),
         "the noise level must be below 1 (100 % of the tallest peak)"},
        {"unsorted",
         unsorted,
         {good},
         With(5, -1),
         "the measured peaks must be finite, positive and sorted by m/z"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ComparisonWindow window;
        std::vector<CandidateScore> scores;
        std::string error;
        EXPECT_EQ(ComparePatterns(c.measured, c.candidates, c.settings, window, scores, error),
                  CompareOutcome::BadInput);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(scores.empty());
    }
    // No measured peak in the window is no error: every candidate scores 0.
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    std::string error;
    const std::vector<MeasuredPeak> far = {{900, 1}};
    EXPECT_EQ(ComparePatterns(far, std::vector<CandidatePattern>{good}, With(5, -1), window, scores,
                              error),
              CompareOutcome::Done);
    EXPECT_EQ(scores[0].score, 0.0);
    EXPECT_FALSE(scores[0].bAnchorFound);
}

}  // namespace
}  // namespace quarvex
