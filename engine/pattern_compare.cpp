// SPDX-License-Identifier: MIT
#include "engine/pattern_compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quarvex {

namespace {

constexpr double kWindowFloor = 0.1;     // %: expected peaks that span the window
constexpr double kSearchTolerances = 3;  // a match lies within 3 tol_i
constexpr double kWeakIntensity = 10;    // %: below it the m/z tolerance widens
constexpr double kMaxWidening = 2;
constexpr double kIntensityShare = 0.1;  // sigma_i = 0.1 e_i + n

double ToleranceDa(double mz, double ppm) { return mz * ppm * 1e-6; }

double Widening(double intensity) {
    if (!(intensity > 0)) return kMaxWidening;
    return std::min(kMaxWidening, std::sqrt(std::max(1.0, kWeakIntensity / intensity)));
}

double Weight(double intensity) { return std::pow(std::max(intensity, 0.0) / 100.0, 0.25); }

bool Finite(double v) { return std::isfinite(v); }

// The unassigned measured peak nearest to `mz` within `radius` (Da) among [first, last);
// last when none.
std::size_t Nearest(std::span<const MeasuredPeak> measured, std::size_t first, std::size_t last,
                    const std::vector<char>& taken, double mz, double radius) {
    const auto begin = measured.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = measured.begin() + static_cast<std::ptrdiff_t>(last);
    auto it = std::lower_bound(begin, end, mz - radius,
                               [](const MeasuredPeak& p, double v) { return p.mz < v; });
    std::size_t best = last;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (; it != end && it->mz <= mz + radius; ++it) {
        const std::size_t j = static_cast<std::size_t>(it - measured.begin());
        if (taken[j - first]) continue;
        const double distance = std::abs(it->mz - mz);
        if (distance < bestDistance || (distance == bestDistance && best != last &&
                                        it->intensity > measured[best].intensity)) {
            best = j;
            bestDistance = distance;
        }
    }
    return best;
}

CandidateScore Score(std::span<const MeasuredPeak> measured, std::size_t first, std::size_t last,
                     const CandidatePattern& candidate, const CompareSettings& settings,
                     const ComparisonWindow& window) {
    CandidateScore result;
    // The expected peaks in the window, normalised to the tallest = 100 %.
    double tallest = 0;
    for (const ExpectedPeak& p : candidate.peaks) tallest = std::max(tallest, p.intensity);
    for (const ExpectedPeak& p : candidate.peaks) {
        if (p.mz < window.low || p.mz > window.high) continue;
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

    std::vector<char> taken(last - first, 0);
    std::vector<std::size_t> matchOf(result.peaks.size(), last);
    for (const std::size_t i : order) {
        PeakComparison& row = result.peaks[i];
        row.toleranceDa =
            ToleranceDa(row.expectedMz, settings.ppm) * Widening(row.expectedIntensity);
        const std::size_t j = Nearest(measured, first, last, taken, row.expectedMz,
                                      kSearchTolerances * row.toleranceDa);
        if (j == last) continue;
        taken[j - first] = 1;
        matchOf[i] = j;
    }
    // The anchor: the tallest expected peak (the first in `order`).
    double scale = 100.0 / window.tallestInside;
    if (!order.empty()) {
        PeakComparison& anchor = result.peaks[order.front()];
        anchor.bAnchor = true;
        if (matchOf[order.front()] != last && measured[matchOf[order.front()]].intensity > 0) {
            result.bAnchorFound = true;
            scale = 100.0 / measured[matchOf[order.front()]].intensity;
        }
    }
    const double noise = window.noise * window.tallestInside * scale;  // % of the anchor
    double weighted = 0, weights = 0;
    double dot = 0, expectedSquares = 0, measuredSquares = 0;
    for (std::size_t i = 0; i < result.peaks.size(); ++i) {
        PeakComparison& row = result.peaks[i];
        const double e = row.expectedIntensity;
        if (matchOf[i] != last) {
            const MeasuredPeak& m = measured[matchOf[i]];
            row.bFound = true;
            row.measuredMz = m.mz;
            row.measuredIntensity = m.intensity * scale;
            row.mDaError = (m.mz - row.expectedMz) * 1000.0;
            row.ppmError = (m.mz - row.expectedMz) / row.expectedMz * 1e6;
            row.intensityError = row.measuredIntensity - e;
            if (std::max(e, row.measuredIntensity) < noise) continue;  // both in the noise
            const double dz = (m.mz - row.expectedMz) / row.toleranceDa;
            const double sigma = kIntensityShare * e + noise;
            const double di = sigma > 0 ? row.intensityError / sigma : 0;
            row.agreement =
                result.bAnchorFound ? std::exp(-0.5 * dz * dz) * std::exp(-0.5 * di * di) : 0;
            row.weight = Weight(std::max(e, row.measuredIntensity));
            ++result.matched;
            dot += e * row.measuredIntensity;
            expectedSquares += e * e;
            measuredSquares += row.measuredIntensity * row.measuredIntensity;
        } else {
            if (e < noise) continue;
            row.weight = Weight(e);
            ++result.missing;
            expectedSquares += e * e;
        }
        weighted += row.weight * row.agreement;
        weights += row.weight;
    }
    for (std::size_t j = first; j < last; ++j) {
        if (taken[j - first]) continue;
        const double m = measured[j].intensity * scale;
        if (m < noise || m <= 0) continue;
        result.unexplained.push_back(MeasuredPeak{measured[j].mz, m});
        weights += Weight(m);
        measuredSquares += m * m;
    }
    result.score = weights > 0 && result.bAnchorFound ? weighted / weights : 0;
    result.cosine = expectedSquares > 0 && measuredSquares > 0
                        ? dot / std::sqrt(expectedSquares * measuredSquares)
                        : 0;
    // The monoisotopic peak's error, for the ranking.
    if (candidate.monoisotopicMz > 0) {
        const double tolerance = ToleranceDa(candidate.monoisotopicMz, settings.ppm);
        const std::vector<char> none(last - first, 0);
        const std::size_t j = Nearest(measured, first, last, none, candidate.monoisotopicMz,
                                      kSearchTolerances * tolerance);
        if (j != last) {
            result.bMonoisotopicFound = true;
            result.monoisotopicPpm =
                (measured[j].mz - candidate.monoisotopicMz) / candidate.monoisotopicMz * 1e6;
        }
    }
    return result;
}

}  // namespace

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
    for (std::size_t i = 0; i < measured.size(); ++i) {
        if (!Finite(measured[i].mz) || !Finite(measured[i].intensity) || measured[i].mz <= 0 ||
            measured[i].intensity < 0 || (i > 0 && measured[i].mz < measured[i - 1].mz)) {
            error = "the measured peaks must be finite, positive and sorted by m/z";
            return CompareOutcome::BadInput;
        }
    }
    // The window over every candidate's peaks above the floor.
    const double floor =
        settings.noise >= 0 ? std::min(kWindowFloor, settings.noise * 100) : kWindowFloor;
    window.low = std::numeric_limits<double>::infinity();
    window.high = -window.low;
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
        for (const ExpectedPeak& p : c.peaks) {
            if (p.intensity / tallest * 100 < floor) continue;
            window.low = std::min(window.low, p.mz);
            window.high = std::max(window.high, p.mz);
        }
    }
    window.low -= kSearchTolerances * ToleranceDa(window.low, settings.ppm);
    window.high += kSearchTolerances * ToleranceDa(window.high, settings.ppm);

    const auto first = static_cast<std::size_t>(
        std::lower_bound(measured.begin(), measured.end(), window.low,
                         [](const MeasuredPeak& p, double v) { return p.mz < v; }) -
        measured.begin());
    const auto last = static_cast<std::size_t>(
        std::upper_bound(measured.begin(), measured.end(), window.high,
                         [](double v, const MeasuredPeak& p) { return v < p.mz; }) -
        measured.begin());
    window.peaksInside = last - first;
    window.peaksOutside = measured.size() - window.peaksInside;
    for (std::size_t j = first; j < last; ++j) {
        window.tallestInside = std::max(window.tallestInside, measured[j].intensity);
    }
    // Noise: twice the median of the peaks outside the window, relative to the cluster.
    if (settings.noise >= 0) {
        window.noise = settings.noise;
        window.noiseSource = NoiseSource::Given;
    } else if (window.peaksOutside >= kMinNoisePeaks && window.tallestInside > 0) {
        std::vector<double> outside;
        outside.reserve(window.peaksOutside);
        for (std::size_t j = 0; j < measured.size(); ++j) {
            if (j < first || j >= last) outside.push_back(measured[j].intensity);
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
    for (const CandidatePattern& c : candidates) {
        if (window.tallestInside > 0) {
            scores.push_back(Score(measured, first, last, c, settings, window));
        } else {
            CandidateScore none;
            for (const ExpectedPeak& p : c.peaks) {
                if (p.mz < window.low || p.mz > window.high) continue;
                PeakComparison row;
                row.expectedMz = p.mz;
                row.expectedIntensity = p.intensity;
                none.peaks.push_back(row);
            }
            scores.push_back(std::move(none));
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
        if (x.bMonoisotopicFound != y.bMonoisotopicFound) return x.bMonoisotopicFound;
        return std::abs(x.monoisotopicPpm) < std::abs(y.monoisotopicPpm);
    });
    return order;
}

}  // namespace quarvex
