// SPDX-License-Identifier: MIT
#include "engine/peak_identity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/ion.h"

namespace quarvex {

namespace {

double ToMz(double mass, int charge) { return charge == 0 ? mass : MassToCharge(mass, charge); }

// The peak nearest to `at` within `reach`, or -1.
std::ptrdiff_t Nearest(std::span<const double> mz, double at, double reach) {
    if (mz.empty() || !std::isfinite(at)) return -1;
    const auto above = std::lower_bound(mz.begin(), mz.end(), at);
    std::ptrdiff_t best = -1;
    if (above != mz.end()) best = above - mz.begin();
    if (above != mz.begin()) {
        const std::ptrdiff_t below = (above - mz.begin()) - 1;
        if (best < 0 || at - mz[static_cast<size_t>(below)] < mz[static_cast<size_t>(best)] - at)
            best = below;
    }
    return std::fabs(mz[static_cast<size_t>(best)] - at) <= reach ? best : -1;
}

std::ptrdiff_t Tallest(std::span<const double> intensity) {
    if (intensity.empty()) return -1;
    return std::max_element(intensity.begin(), intensity.end()) - intensity.begin();
}

}  // namespace

PeakAnchors AnchorMasses(std::span<const ElementCount> counts, int charge,
                         const IsotopeTable& table) {
    double lightest = 0;
    double monoisotopic = 0;
    for (const ElementCount& c : counts) {
        if (c.count <= 0) continue;
        const ElementEntry& row = table.Row(c.element);
        double light = row.isotopes[0].mass;
        for (int i = 1; i < row.isotopeCount; ++i) light = std::min(light, row.isotopes[i].mass);
        lightest += static_cast<double>(c.count) * light;
        monoisotopic += static_cast<double>(c.count) * row.mostAbundantMass;
    }
    return {ToMz(lightest, charge), ToMz(monoisotopic, charge)};
}

PeakMarks MarkPeaks(std::span<const double> mz, std::span<const double> intensity,
                    const PeakAnchors& anchors, double reach) {
    PeakMarks marks;
    if (mz.size() != intensity.size()) return marks;
    marks.lightest = Nearest(mz, anchors.lightest, reach);
    marks.monoisotopic = Nearest(mz, anchors.monoisotopic, reach);
    marks.mostAbundant = Tallest(intensity);
    return marks;
}

double IdentityReach(const ResolvingPower& power, int charge, double mz) {
    if (power.r > 0) return power.FwhmAt(mz);
    return 0.5 / (charge == 0 ? 1.0 : std::abs(static_cast<double>(charge)));
}

PeakMarks MarkCentroids(std::span<const Centroid> centroids, std::span<const ElementCount> counts,
                        int charge, const ResolvingPower& power, const IsotopeTable& table) {
    std::vector<double> mz;
    std::vector<double> intensity;
    mz.reserve(centroids.size());
    intensity.reserve(centroids.size());
    for (const Centroid& c : centroids) {
        mz.push_back(c.mz);
        intensity.push_back(c.intensity);
    }
    const PeakAnchors anchors = AnchorMasses(counts, charge, table);
    PeakMarks marks = MarkPeaks(mz, intensity, anchors, 0);
    marks.lightest = Nearest(mz, anchors.lightest, IdentityReach(power, charge, anchors.lightest));
    marks.monoisotopic =
        Nearest(mz, anchors.monoisotopic, IdentityReach(power, charge, anchors.monoisotopic));
    return marks;
}

PeakMarks MarkFineStructure(const FineStructure& fine) {
    PeakMarks marks;
    marks.lightest = fine.IndexOfLightest();
    marks.monoisotopic = fine.IndexOfMonoisotopic();
    const auto peaks = fine.Peaks();
    for (size_t i = 0; i < peaks.size(); ++i) {
        if (marks.mostAbundant < 0 ||
            peaks[i].probability > peaks[static_cast<size_t>(marks.mostAbundant)].probability)
            marks.mostAbundant = static_cast<std::ptrdiff_t>(i);
    }
    return marks;
}

std::string PeakMarkText(const PeakMarks& marks, std::ptrdiff_t index) {
    std::string text;
    const auto add = [&](std::ptrdiff_t at, const char* name) {
        if (at != index || index < 0) return;
        if (!text.empty()) text += ", ";
        text += name;
    };
    add(marks.lightest, "lightest");
    add(marks.monoisotopic, "monoisotopic");
    add(marks.mostAbundant, "most abundant");
    return text;
}

}  // namespace quarvex
