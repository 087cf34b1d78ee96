// SPDX-License-Identifier: MIT
// A measured isotope cluster compared with the expected centroids of candidate ions: a
// log-likelihood and a score in [0, 1] per candidate, the cosine for reference, a per-peak
// report, a ranking. The model and a worked example are in docs/scoring.md; in short, for
// each candidate:
//
//   anchor     its tallest expected peak takes the most intense measured peak within --ppm;
//              measured intensities are then in % of that peak (m), expected ones in % of
//              the tallest (e)
//   m/z        the anchor's error: N(0, (s_cal x m/z)^2), the calibration; every other peak's
//              error after the anchor's is taken off: Student's t (2 degrees of freedom) of
//              scale k_pos x FWHM(m/z) x sqrt(1 + 1 % / e)
//   intensity  ln(m / e): Student's t (2 d.f.) about mu(e) = -b ln(100 / e)^2 of scale
//              sqrt(s0^2 + s1^2 / e)
//   missing    an expected peak not found: p_drop + (1 - p_drop) P(m < t), t the list's cut
//              (its lowest peak, or --noise)
//   extra      a measured peak explained earns its likelihood against the background of
//              peaks that nothing explains, lam0 (m / t)^-alpha per Da and ln unit
//   LL         the sum, in nats, against "every peak is background": comparable between any
//              candidates, whatever their windows
//   score      exp((LL - LL_ideal) / 4n), at most 1: LL_ideal what a perfect explanation of
//              the n listed peaks (at or above the cut) in the window of the candidate's
//              group (candidates whose windows overlap) would earn
//
// The parameters (ErrorModel) are measured per instrument class and ionisation on real
// spectra (tools/scoring/error_model.py). Everything here is plain computation: no I/O, no
// exceptions.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/ion.h"
#include "engine/measured_peak.h"
#include "engine/resolving_power.h"

namespace quarvex {

struct ExpectedPeak {
    double mz = 0;         // m/z
    double intensity = 0;  // % of the tallest expected peak (that one is 100)
};

struct CandidatePattern {
    std::vector<ExpectedPeak> peaks;  // the centroids at the instrument's resolving power
    double monoisotopicMz = 0;        // for the ranking's m/z error
};

// How the ions were made: adducts and protonated or deprotonated molecules (ESI, MALDI;
// also a permanent cation), or radical ions (EI, FI: [M]+, [M]-).
enum class Ionisation { Adduct, Radical };

// The measured errors of one instrument class and ionisation (docs/scoring.md has the table
// and the data each number came from).
struct ErrorModel {
    double calibrationPpm = 2;    // s_cal: sd of the anchor's m/z error, ppm
    double spacingShare = 0.05;   // k_pos: spacing error scale in FWHM of a strong peak
    double biasCurvature = 0;     // b: mu(e) = -b ln(100 / e)^2
    double intensityFloor = 0.1;  // s0: ln-intensity scale of strong peaks
    double intensityWeak = 0.25;  // s1: its growth for weak ones, s^2 = s0^2 + s1^2 / e
    double dropRate = 0.01;       // p_drop: a peak above the cut not listed all the same
    double extraRate = 0.1;       // lam0: background peaks per Da and ln unit at the cut
    double extraSlope = 1;        // alpha: their fall with intensity, (m / t)^-alpha
};

// The model of an instrument class (TOF; Orbitrap and FT-ICR share one) and ionisation.
const ErrorModel& ModelFor(Instrument instrument, Ionisation ionisation);

// The ionisation a MassBank AC$INSTRUMENT_TYPE names: "GC-EI-TOF", "GC-FI-TOF", "EI-B" give
// Radical; "LC-ESI-QTOF", "MALDI-TOF", "LC-APCI-ITFT" give Adduct. False when it names
// neither (the ion decides then).
bool IonisationFromInstrumentType(std::string_view type, Ionisation& out);

// An ion that adds or loses no atoms ([M]+, [M]-, [M]2+) is taken as a radical ion; any
// other as an adduct.
Ionisation IonisationOf(const Ion& ion);

struct CompareSettings {
    double ppm = 5;        // how far the anchor may lie from the candidate's m/z, ppm
    double noise = -1;     // the list's cut, fraction of the cluster's tallest measured peak
                           // (0.01 = 1 %); negative: the list's lowest peak
    ResolvingPower power;  // the peak width the spacing errors scale with (R = 0: 20,000)
    Instrument instrument = Instrument::Tof;  // with `ionisation`, chooses the ErrorModel
    Ionisation ionisation = Ionisation::Adduct;
};

enum class NoiseSource { Given, Estimated, Fallback };

// What the candidates were compared on, over all of them.
struct ComparisonWindow {
    double low = 0, high = 0;  // m/z, the union of the candidates' windows
    double noise = 0;          // fraction of the tallest measured peak in the window
    NoiseSource noiseSource = NoiseSource::Fallback;
    std::size_t peaksOutside = 0;  // measured peaks outside the window (the noise estimate's)
    std::size_t peaksInside = 0;
    double tallestInside = 0;  // measured intensity, the file's unit
    double cut = 0;            // the list's cut (lowest listed peak or --noise), file's unit
    std::size_t groups = 0;    // sets of candidates whose windows overlap
};

inline constexpr double kFallbackNoise = 0.01;  // 1 % when too few peaks lie outside
// score = exp((LL - LL_ideal) / (kScoreNatsPerPeak x n)): a factor e per 4 nats a peak.
inline constexpr double kScoreNatsPerPeak = 4;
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
    double toleranceDa = 0;        // the spacing error's scale (the anchor: s_cal x m/z)
    double agreement = 0;          // likelihood against a perfect match (0..1)
    double weight = 0;             // 1 for a peak that counts, 0 for one far below the cut
    double logLikelihood = 0;      // this peak's share of the candidate's LL, nats
    bool bAnchor = false;
};

struct CandidateScore {
    double score = 0;            // 0..1
    double logLikelihood = 0;    // nats against "all background"; -1e300 without anchor
    double cosine = 0;           // 0..1, normalised dot product over the window
    double monoisotopicPpm = 0;  // measured - expected of the monoisotopic peak
    bool bMonoisotopicFound = false;
    bool bAnchorFound = false;
    double windowLow = 0, windowHigh = 0;   // this candidate's window, m/z
    std::size_t group = 0;                  // candidates of one group are comparable
    bool bApart = false;                    // its window overlaps no other candidate's
    double idealLogLikelihood = 0;          // LL_ideal of its group, nats
    int idealPeaks = 0;                     // n of its group: listed peaks in its window
    std::vector<PeakComparison> peaks;      // every expected peak in the window, by m/z
    std::vector<MeasuredPeak> unexplained;  // measured above the noise, % of the anchor
    int matched = 0;                        // expected peaks found
    int missing = 0;                        // expected peaks above the cut, not found
};

enum class CompareOutcome { Done, BadInput };

// Compares every candidate with `measured` (sorted by m/z, as the readers give it; centroids).
// BadInput, with a message in `error`, for no candidates, a candidate without peaks, values
// that are not finite or not positive, or settings out of range (ppm in (0, 1000], noise < 1).
CompareOutcome ComparePatterns(std::span<const MeasuredPeak> measured,
                               std::span<const CandidatePattern> candidates,
                               const CompareSettings& settings, ComparisonWindow& window,
                               std::vector<CandidateScore>& scores, std::string& error);

// The candidates' positions in `scores`, best first: higher score, then higher
// log-likelihood, then smaller |monoisotopic ppm| (not found last), then input order.
std::vector<std::size_t> BestFirstOrder(std::span<const CandidateScore> scores);

}  // namespace quarvex
