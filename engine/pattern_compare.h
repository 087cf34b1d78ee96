// SPDX-License-Identifier: MIT
// A measured isotope cluster compared with the expected centroids of candidate ions: one
// score in [0, 1] per candidate, the cosine for reference, a per-peak report, a ranking.
// The formula, with a worked example, is in docs/scoring.md; in short:
//
//   window   from the lowest to the highest expected peak (>= 0.1 %) of ALL candidates, plus
//            3 m/z tolerances on each side: every candidate is judged on the same peaks
//   anchor   the candidate's tallest expected peak, matched to the nearest measured peak;
//            measured intensities are scaled so that this peak is 100 %
//   tol_i    = tol(m/z) * min(2, sqrt(max(1, 10 % / e_i)))      weak peaks: wider (m/z in Da)
//   sigma_i  = 0.1 * e_i + n                                    n: the noise level in %
//   a_i      = exp(-0.5 (dmz_i / tol_i)^2) * exp(-0.5 ((m_i - e_i) / sigma_i)^2)   matched
//            = 0                              an expected peak above n that is missing, and
//                                             a measured peak above n that nothing explains
//   w_i      = (max(e_i, m_i) / 100)^(1/4)    so that a 4 % 34S peak weighs 0.45 of the anchor
//   score    = sum(w_i a_i) / sum(w_i)
//
// Everything here is plain computation: no I/O, no exceptions.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/measured_peak.h"

namespace quarvex {

struct ExpectedPeak {
    double mz = 0;         // m/z
    double intensity = 0;  // % of the tallest expected peak (that one is 100)
};

struct CandidatePattern {
    std::vector<ExpectedPeak> peaks;  // the centroids at the instrument's resolving power
    double monoisotopicMz = 0;        // for the ranking's m/z error
};

struct CompareSettings {
    double ppm = 5;     // m/z tolerance of a strong peak, ppm (calibration accuracy)
    double noise = -1;  // fraction of the cluster's tallest measured peak (0.01 = 1 %);
                        // negative: estimated from the peaks outside the window
};

enum class NoiseSource { Given, Estimated, Fallback };

// What all candidates were compared on.
struct ComparisonWindow {
    double low = 0, high = 0;  // m/z
    double noise = 0;          // fraction of the tallest measured peak in the window
    NoiseSource noiseSource = NoiseSource::Fallback;
    std::size_t peaksOutside = 0;  // measured peaks outside the window (the noise estimate's)
    std::size_t peaksInside = 0;
    double tallestInside = 0;  // measured intensity, the file's unit
};

inline constexpr double kFallbackNoise = 0.01;  // 1 % when too few peaks lie outside
inline constexpr std::size_t kMinNoisePeaks = 10;

struct PeakComparison {
    double expectedMz = 0;
    double expectedIntensity = 0;  // %
    bool bFound = false;
    double measuredMz = 0;
    double measuredIntensity = 0;  // % of the measured anchor peak
    double ppmError = 0;           // (measured - expected) / expected * 1e6
    double mDaError = 0;           // (measured - expected) * 1000
    double intensityError = 0;     // measured - expected, % points
    double toleranceDa = 0;        // tol_i
    double agreement = 0;          // a_i
    double weight = 0;             // w_i; 0 for expected peaks below the noise that matched nothing
    bool bAnchor = false;
};

struct CandidateScore {
    double score = 0;            // 0..1
    double cosine = 0;           // 0..1, normalised dot product over the window
    double monoisotopicPpm = 0;  // measured - expected of the monoisotopic peak
    bool bMonoisotopicFound = false;
    bool bAnchorFound = false;
    std::vector<PeakComparison> peaks;      // every expected peak in the window, by m/z
    std::vector<MeasuredPeak> unexplained;  // measured above the noise, % of the anchor
    int matched = 0;                        // expected peaks scored and found
    int missing = 0;                        // expected above the noise, not found
};

enum class CompareOutcome { Done, BadInput };

// Compares every candidate with `measured` (sorted by m/z, as the readers give it; centroids).
// BadInput, with a message in `error`, for no candidates, a candidate without peaks, values
// that are not finite or not positive, or settings out of range (ppm in (0, 1000], noise < 1).
CompareOutcome ComparePatterns(std::span<const MeasuredPeak> measured,
                               std::span<const CandidatePattern> candidates,
                               const CompareSettings& settings, ComparisonWindow& window,
                               std::vector<CandidateScore>& scores, std::string& error);

// Candidate positions best first: higher score, then smaller |monoisotopic ppm| (not found
// last), then input order.
std::vector<std::size_t> RankCandidates(std::span<const CandidateScore> scores);

}  // namespace quarvex
