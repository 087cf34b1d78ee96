// SPDX-License-Identifier: MIT
#include "engine/pattern_compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quarvex {

namespace {

constexpr double kWindowFloor = 0.1;     // %: expected peaks that span a candidate's window
constexpr double kWindowTolerances = 3;  // the window reaches 3 x ppm beyond them
constexpr double kWeakScale = 1;         // %: the spacing scale grows as sqrt(1 + 1 % / e)
constexpr double kSearchScales = 6;      // a peak is sought within 6 spacing scales
// A measured peak over 4 x the expected one is another ion's. Below that, how far a peak's
// intensity lies from the expected one is left to the Student's t tails alone: a hard limit in
// scales made a cliff (a 4.3 % M+5 of a Cl6 cluster measured at 2.3 % lost 14 nats at once).
constexpr double kMaxExcess = 4;
constexpr double kNegligible = 0.005;  // %: expected peaks below this are left out
constexpr double kDefaultTofPower = 20000;
constexpr double kNoAnchor = -1e300;
constexpr double kNatsPerPeak = kScoreNatsPerPeak;

// Measured on the tune cases of 434 real MassBank MS1 records (tools/scoring/error_model.py,
// docs/scoring.md): TOF are JEOL, Shimadzu and SCIEX instruments at R = 20,000; FT are
// Thermo Orbitraps at R = 60,000 at m/z 200. p_drop is at least 1 %.
constexpr ErrorModel kTofAdduct{2.20, 0.0356, 0, 0.087, 0.313, 0.016, 0.0459, 0.82};
constexpr ErrorModel kTofRadical{2.51, 0.0361, 0, 0.0, 0.230, 0.010, 0.377, 2.74};
constexpr ErrorModel kFtAdduct{2.08, 0.0956, 0, 0.0, 0.670, 0.010, 5.65, 0.85};
constexpr ErrorModel kFtRadical{1.63, 0.0610, 0, 0.0, 0.267, 0.115, 0.0807, 1.61};

constexpr double kLogTwoRootTwo = 1.0397207708399179;  // ln(2 sqrt 2)
constexpr double kLogRootTwoPi = 0.91893853320467274;  // ln(sqrt(2 pi))

// Student's t with 2 degrees of freedom: log density and distribution function.
double T2LogDensity(double z) { return -kLogTwoRootTwo - 1.5 * std::log1p(0.5 * z * z); }
double T2Below(double z) { return 0.5 + z / (2 * std::sqrt(2 + z * z)); }

bool Finite(double v) { return std::isfinite(v); }

double Fwhm(const ResolvingPower& power, double mz) {
    return power.r > 0 ? power.FwhmAt(mz) : mz / kDefaultTofPower;
}

struct Model {
    const ErrorModel& em;
    const ResolvingPower& power;
    double cut;  // % of the anchor

    double Bias(double intensity) const {
        const double x = std::log(100.0 / intensity);
        return -em.biasCurvature * x * x;
    }
    double IntensityScale(double intensity) const {
        return std::sqrt(em.intensityFloor * em.intensityFloor +
                         em.intensityWeak * em.intensityWeak / intensity);
    }
    double SpacingScale(double mz, double intensity) const {
        return em.spacingShare * Fwhm(power, mz) * std::sqrt(1 + kWeakScale / intensity);
    }
    // Per Da and ln unit: how often a peak this intense is one that nothing explains.
    double LogBackground(double intensity) const {
        return std::log(em.extraRate) - em.extraSlope * std::log(std::max(intensity / cut, 1.0));
    }
    double LogMissing(double intensity) const {
        const double z = (std::log(cut / intensity) - Bias(intensity)) / IntensityScale(intensity);
        return std::log(std::max(em.dropRate + (1 - em.dropRate) * T2Below(z), 1e-300));
    }
    double LogAnchor(double mz, double errorDa) const {
        const double s = em.calibrationPpm * mz * 1e-6;
        const double z = errorDa / s;
        return -0.5 * z * z - kLogRootTwoPi - std::log(s) - LogBackground(100);
    }
    // A measured peak (m % of the anchor, `errorDa` from its expected place after the
    // anchor's error) taken as the expected peak of e %: its log-likelihood against the
    // background; -inf when the intensities are too far apart to be one peak.
    double LogMatch(double mz, double e, double m, double errorDa) const {
        const double s = IntensityScale(e);
        const double zi = (std::log(m / e) - Bias(e)) / s;
        if (!std::isfinite(zi) || m > kMaxExcess * e)
            return -std::numeric_limits<double>::infinity();
        const double sp = SpacingScale(mz, e);
        return std::log(1 - em.dropRate) + T2LogDensity(errorDa / sp) - std::log(sp) +
               T2LogDensity(zi) - std::log(s) - LogBackground(m);
    }
    // What a measured peak of m % earns at best: explained exactly.
    double LogIdeal(double mz, double m, bool anchor) const {
        if (anchor) return LogAnchor(mz, 0);
        return std::log(1 - em.dropRate) + 2 * T2LogDensity(0) - std::log(SpacingScale(mz, m)) -
               std::log(IntensityScale(m)) - LogBackground(m);
    }
};

std::size_t LowerIndex(std::span<const MeasuredPeak> measured, double mz) {
    return static_cast<std::size_t>(
        std::lower_bound(measured.begin(), measured.end(), mz,
                         [](const MeasuredPeak& p, double v) { return p.mz < v; }) -
        measured.begin());
}
std::size_t UpperIndex(std::span<const MeasuredPeak> measured, double mz) {
    return static_cast<std::size_t>(
        std::upper_bound(measured.begin(), measured.end(), mz,
                         [](double v, const MeasuredPeak& p) { return v < p.mz; }) -
        measured.begin());
}

// A candidate's window: its expected peaks of at least the floor, widened by 3 x ppm.
void CandidateWindow(const CandidatePattern& c, double floor, double ppm, double& low,
                     double& high) {
    double tallest = 0;
    for (const ExpectedPeak& p : c.peaks) tallest = std::max(tallest, p.intensity);
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (const ExpectedPeak& p : c.peaks) {
        if (p.intensity / tallest * 100 < floor) continue;
        low = std::min(low, p.mz);
        high = std::max(high, p.mz);
    }
    low -= kWindowTolerances * low * ppm * 1e-6;
    high += kWindowTolerances * high * ppm * 1e-6;
}

CandidateScore Score(std::span<const MeasuredPeak> measured, const CandidatePattern& candidate,
                     const CompareSettings& settings, const ErrorModel& errors, double cutAbsolute,
                     double noiseFraction, double low, double high) {
    CandidateScore result;
    result.windowLow = low;
    result.windowHigh = high;
    result.logLikelihood = kNoAnchor;
    double tallest = 0;
    for (const ExpectedPeak& p : candidate.peaks) tallest = std::max(tallest, p.intensity);
    for (const ExpectedPeak& p : candidate.peaks) {
        if (p.mz < low || p.mz > high) continue;
        PeakComparison row;
        row.expectedMz = p.mz;
        row.expectedIntensity = p.intensity / tallest * 100.0;
        result.peaks.push_back(row);
    }
    std::sort(result.peaks.begin(), result.peaks.end(),
              [](const PeakComparison& a, const PeakComparison& b) {
                  return a.expectedMz < b.expectedMz;
              });
    std::vector<std::size_t> order(result.peaks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return result.peaks[a].expectedIntensity > result.peaks[b].expectedIntensity;
    });
    const std::size_t first = LowerIndex(measured, low);
    const std::size_t last = UpperIndex(measured, high);
    double windowTallest = 0;
    for (std::size_t j = first; j < last; ++j)
        windowTallest = std::max(windowTallest, measured[j].intensity);

    // The anchor: the most intense measured peak within ppm of the tallest expected one.
    std::size_t anchorAt = last;
    PeakComparison* anchor = order.empty() ? nullptr : &result.peaks[order.front()];
    if (anchor) {
        anchor->bAnchor = true;
        const double reach = anchor->expectedMz * settings.ppm * 1e-6;
        for (std::size_t j = LowerIndex(measured, anchor->expectedMz - reach);
             j < measured.size() && measured[j].mz <= anchor->expectedMz + reach; ++j) {
            if (measured[j].intensity > 0 && measured[j].intensity >= cutAbsolute &&
                (anchorAt == last || measured[j].intensity > measured[anchorAt].intensity)) {
                anchorAt = j;
            }
        }
    }
    double scale = windowTallest > 0 ? 100.0 / windowTallest : 0;
    if (anchor && anchorAt != last) {
        result.bAnchorFound = true;
        scale = 100.0 / measured[anchorAt].intensity;
    }
    const double noise = noiseFraction * windowTallest * scale;  // % of the anchor
    if (result.bAnchorFound) {
        const Model model{errors, settings.power, cutAbsolute * scale};
        const double shift = measured[anchorAt].mz - anchor->expectedMz;
        std::vector<char> taken(last - first, 0);
        if (anchorAt >= first && anchorAt < last) taken[anchorAt - first] = 1;
        double total = 0;
        for (const std::size_t i : order) {
            PeakComparison& row = result.peaks[i];
            const double e = row.expectedIntensity;
            std::size_t best = last;
            if (&row == anchor) {
                best = anchorAt;
                row.toleranceDa = errors.calibrationPpm * row.expectedMz * 1e-6;
                row.logLikelihood = model.LogAnchor(row.expectedMz, shift);
                const double z = shift / row.toleranceDa;
                row.agreement = std::exp(-0.5 * z * z);
            } else {
                if (e < kNegligible) continue;
                const double centre = row.expectedMz + shift;
                row.toleranceDa = model.SpacingScale(row.expectedMz, e);
                // Sought within 6 scales, and at least as far as --ppm reaches (3 x ppm,
                // twice that for weak peaks): the likelihood decides whether it is the peak.
                const double ppmReach = 3 * row.expectedMz * settings.ppm * 1e-6 *
                                        std::min(2.0, std::sqrt(std::max(1.0, 10.0 / e)));
                const double reach = std::max(kSearchScales * row.toleranceDa, ppmReach);
                double bestValue = model.LogMissing(e);
                const double missing = bestValue;
                for (std::size_t j = LowerIndex(measured, centre - reach);
                     j < measured.size() && measured[j].mz <= centre + reach; ++j) {
                    if (j < first || j >= last || taken[j - first] ||
                        !(measured[j].intensity >= cutAbsolute && measured[j].intensity > 0))
                        continue;
                    const double value = model.LogMatch(
                        row.expectedMz, e, measured[j].intensity * scale, measured[j].mz - centre);
                    if (value > bestValue) {
                        bestValue = value;
                        best = j;
                    }
                }
                row.logLikelihood = bestValue;
                if (best != last) {
                    taken[best - first] = 1;
                    const double m = measured[best].intensity * scale;
                    const double zi = (std::log(m / e) - model.Bias(e)) / model.IntensityScale(e);
                    const double zp = (measured[best].mz - centre) / row.toleranceDa;
                    row.agreement =
                        std::exp(T2LogDensity(zi) + T2LogDensity(zp) - 2 * T2LogDensity(0));
                } else {
                    row.agreement = std::exp(missing);
                }
            }
            total += row.logLikelihood;
            if (best != last) {
                const MeasuredPeak& m = measured[best];
                row.bFound = true;
                row.measuredMz = m.mz;
                row.measuredIntensity = m.intensity * scale;
                row.mDaError = (m.mz - row.expectedMz) * 1000.0;
                row.ppmError = (m.mz - row.expectedMz) / row.expectedMz * 1e6;
                row.intensityError = row.measuredIntensity - e;
                row.weight = 1;
                ++result.matched;
            } else if (e >= model.cut) {
                row.weight = 1;
                ++result.missing;
            }
        }
        result.logLikelihood = total;
        for (std::size_t j = first; j < last; ++j) {
            if (taken[j - first]) continue;
            const double m = measured[j].intensity * scale;
            if (m < noise || m <= 0) continue;
            result.unexplained.push_back(MeasuredPeak{measured[j].mz, m});
        }
    }
    // The cosine over the same peaks: matched pairs, expected above the noise, unexplained.
    double dot = 0, expectedSquares = 0, measuredSquares = 0;
    for (const PeakComparison& row : result.peaks) {
        if (row.bFound) {
            dot += row.expectedIntensity * row.measuredIntensity;
            expectedSquares += row.expectedIntensity * row.expectedIntensity;
            measuredSquares += row.measuredIntensity * row.measuredIntensity;
        } else if (row.expectedIntensity >= noise) {
            expectedSquares += row.expectedIntensity * row.expectedIntensity;
        }
    }
    for (const MeasuredPeak& u : result.unexplained) measuredSquares += u.intensity * u.intensity;
    result.cosine = expectedSquares > 0 && measuredSquares > 0
                        ? dot / std::sqrt(expectedSquares * measuredSquares)
                        : 0;
    // The monoisotopic peak's error, for the ranking.
    if (candidate.monoisotopicMz > 0) {
        const double reach = kWindowTolerances * candidate.monoisotopicMz * settings.ppm * 1e-6;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t j = LowerIndex(measured, candidate.monoisotopicMz - reach);
             j < measured.size() && measured[j].mz <= candidate.monoisotopicMz + reach; ++j) {
            const double distance = std::abs(measured[j].mz - candidate.monoisotopicMz);
            if (distance < bestDistance) {
                bestDistance = distance;
                result.bMonoisotopicFound = true;
                result.monoisotopicPpm =
                    (measured[j].mz - candidate.monoisotopicMz) / candidate.monoisotopicMz * 1e6;
            }
        }
    }
    return result;
}

}  // namespace

const ErrorModel& ModelFor(Instrument instrument, Ionisation ionisation) {
    const bool radical = ionisation == Ionisation::Radical;
    if (instrument == Instrument::Tof) return radical ? kTofRadical : kTofAdduct;
    return radical ? kFtRadical : kFtAdduct;
}

bool IonisationFromInstrumentType(std::string_view type, Ionisation& out) {
    // The words between hyphens: "GC", "EI", "TOF".
    bool radical = false, adduct = false;
    while (!type.empty()) {
        const std::size_t dash = type.find_first_of("- ");
        const std::string_view word = type.substr(0, dash);
        if (word == "EI" || word == "FI" || word == "FD") radical = true;
        if (word == "ESI" || word == "MALDI" || word == "APCI" || word == "APPI" || word == "CI")
            adduct = true;
        if (dash == std::string_view::npos) break;
        type.remove_prefix(dash + 1);
    }
    if (radical == adduct) return false;
    out = radical ? Ionisation::Radical : Ionisation::Adduct;
    return true;
}

Ionisation IonisationOf(const Ion& ion) {
    return ion.terms.empty() ? Ionisation::Radical : Ionisation::Adduct;
}

CompareOutcome ComparePatterns(std::span<const MeasuredPeak> measured,
                               std::span<const CandidatePattern> candidates,
                               const CompareSettings& settings, ComparisonWindow& window,
                               std::vector<CandidateScore>& scores, std::string& error) {
    scores.clear();
    window = ComparisonWindow{};
    if (!(settings.ppm > 0 && settings.ppm <= 1000)) {
        error = "the m/z tolerance must lie in (0, 1000] ppm";
        return CompareOutcome::BadInput;
    }
    if (!(settings.noise < 1) || std::isnan(settings.noise)) {
        error = "the noise level must be below 1 (100 % of the tallest peak)";
        return CompareOutcome::BadInput;
    }
    if (candidates.empty()) {
        error = "no candidate to compare";
        return CompareOutcome::BadInput;
    }
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < measured.size(); ++i) {
        if (!Finite(measured[i].mz) || !Finite(measured[i].intensity) || measured[i].mz <= 0 ||
            measured[i].intensity < 0 || (i > 0 && measured[i].mz < measured[i - 1].mz)) {
            error = "the measured peaks must be finite, positive and sorted by m/z";
            return CompareOutcome::BadInput;
        }
        if (measured[i].intensity > 0) lowest = std::min(lowest, measured[i].intensity);
    }
    for (const CandidatePattern& c : candidates) {
        double tallest = 0;
        for (const ExpectedPeak& p : c.peaks) {
            if (!Finite(p.mz) || !Finite(p.intensity) || p.mz <= 0 || p.intensity < 0) {
                error = "an expected peak is not a positive, finite m/z and intensity";
                return CompareOutcome::BadInput;
            }
            tallest = std::max(tallest, p.intensity);
        }
        if (!(tallest > 0)) {
            error = "a candidate has no expected peak";
            return CompareOutcome::BadInput;
        }
    }
    // Each candidate's window; the groups of overlapping ones.
    const double floor =
        settings.noise >= 0 ? std::min(kWindowFloor, settings.noise * 100) : kWindowFloor;
    const std::size_t n = candidates.size();
    std::vector<double> lows(n), highs(n);
    for (std::size_t i = 0; i < n; ++i)
        CandidateWindow(candidates[i], floor, settings.ppm, lows[i], highs[i]);
    std::vector<std::size_t> byLow(n);
    std::iota(byLow.begin(), byLow.end(), std::size_t{0});
    std::stable_sort(byLow.begin(), byLow.end(),
                     [&](std::size_t a, std::size_t b) { return lows[a] < lows[b]; });
    std::vector<std::size_t> groupOf(n, 0);
    std::vector<double> groupLow, groupHigh;
    std::vector<std::size_t> groupSize;
    for (const std::size_t i : byLow) {
        if (groupLow.empty() || lows[i] > groupHigh.back()) {
            groupLow.push_back(lows[i]);
            groupHigh.push_back(highs[i]);
            groupSize.push_back(0);
        }
        groupHigh.back() = std::max(groupHigh.back(), highs[i]);
        groupOf[i] = groupLow.size() - 1;
        ++groupSize.back();
    }
    window.groups = groupLow.size();
    window.low = groupLow.front();
    window.high = *std::max_element(groupHigh.begin(), groupHigh.end());

    // Peaks inside some group's window; the tallest of them.
    std::vector<char> inside(measured.size(), 0);
    for (std::size_t g = 0; g < groupLow.size(); ++g) {
        for (std::size_t j = LowerIndex(measured, groupLow[g]);
             j < UpperIndex(measured, groupHigh[g]); ++j) {
            inside[j] = 1;
        }
    }
    for (std::size_t j = 0; j < measured.size(); ++j) {
        if (!inside[j]) continue;
        ++window.peaksInside;
        window.tallestInside = std::max(window.tallestInside, measured[j].intensity);
    }
    window.peaksOutside = measured.size() - window.peaksInside;
    // Noise: twice the median of the peaks outside the windows, relative to the cluster.
    if (settings.noise >= 0) {
        window.noise = settings.noise;
        window.noiseSource = NoiseSource::Given;
    } else if (window.peaksOutside >= kMinNoisePeaks && window.tallestInside > 0) {
        std::vector<double> outside;
        outside.reserve(window.peaksOutside);
        for (std::size_t j = 0; j < measured.size(); ++j) {
            if (!inside[j]) outside.push_back(measured[j].intensity);
        }
        std::nth_element(outside.begin(),
                         outside.begin() + static_cast<std::ptrdiff_t>(outside.size() / 2),
                         outside.end());
        const double median = outside[outside.size() / 2];
        window.noise = std::clamp(2 * median / window.tallestInside, 1e-4, 0.5);
        window.noiseSource = NoiseSource::Estimated;
    } else {
        window.noise = kFallbackNoise;
        window.noiseSource = NoiseSource::Fallback;
    }
    // The list's cut: what is not listed lies below it.
    window.cut = settings.noise >= 0     ? settings.noise * window.tallestInside
                 : std::isfinite(lowest) ? lowest
                                         : 0;
    const ErrorModel& errors = ModelFor(settings.instrument, settings.ionisation);

    scores.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The noise level relative to this group's tallest peak (the cluster).
        scores.push_back(Score(measured, candidates[i], settings, errors,
                               std::max(window.cut, 1e-300), window.noise, lows[i], highs[i]));
        scores.back().group = groupOf[i];
        scores.back().bApart = groupSize[groupOf[i]] == 1 && n > 1;
    }
    // The score: LL against what a perfect explanation of the group's listed peaks (at or
    // above the cut) would earn, per such peak.
    for (std::size_t g = 0; g < groupLow.size(); ++g) {
        const std::size_t first = LowerIndex(measured, groupLow[g]);
        const std::size_t last = UpperIndex(measured, groupHigh[g]);
        double tallest = 0;
        std::size_t tallestAt = last;
        for (std::size_t j = first; j < last; ++j) {
            if (measured[j].intensity > tallest) {
                tallest = measured[j].intensity;
                tallestAt = j;
            }
        }
        double ideal = 0;
        int counted = 0;
        if (tallest > 0) {
            const Model model{errors, settings.power, window.cut / tallest * 100};
            for (std::size_t j = first; j < last; ++j) {
                const double m = measured[j].intensity / tallest * 100;
                if (m <= 0 || measured[j].intensity < window.cut) continue;
                ideal += model.LogIdeal(measured[j].mz, m, j == tallestAt);
                ++counted;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (groupOf[i] != g) continue;
            CandidateScore& s = scores[i];
            s.idealLogLikelihood = ideal;
            s.idealPeaks = counted;
            if (!s.bAnchorFound || counted == 0) {
                s.score = 0;
                continue;
            }
            s.score = std::min(1.0, std::exp((s.logLikelihood - ideal) / (kNatsPerPeak * counted)));
        }
    }
    return CompareOutcome::Done;
}

std::vector<std::size_t> RankCandidates(std::span<const CandidateScore> scores) {
    std::vector<std::size_t> order(scores.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const CandidateScore& x = scores[a];
        const CandidateScore& y = scores[b];
        if (x.score != y.score) return x.score > y.score;
        if (x.logLikelihood != y.logLikelihood) return x.logLikelihood > y.logLikelihood;
        if (x.bMonoisotopicFound != y.bMonoisotopicFound) return x.bMonoisotopicFound;
        return std::abs(x.monoisotopicPpm) < std::abs(y.monoisotopicPpm);
    });
    return order;
}

}  // namespace quarvex
