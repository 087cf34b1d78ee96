// SPDX-License-Identifier: MIT
#include "engine/isotope_pattern.h"

#include <array>
#include <cstring>

#include "engine/display.h"
#include "engine/numbers.h"
#include "engine/tables.h"

namespace quarvex {

float ReadIntensityLimit(const char* text) {
    float limit = static_cast<float>(TextToDouble(text));
    if (limit > 0) limit = limit / kLimitDivisor;
    return limit;
}

namespace {

// The merge of candidate (K, p) into peak P, whose mass differs from K: the new mass is the
// mean of the old mass and K, weighted by P's intensity before the step and by p. The spread
// is rounded to single precision before it is used, as the peak stores it. Two intensities
// that have both underflowed to 0 would give 0/0: the mass then stays where it was.
inline void MergeInto(IsotopePeak& peak, double candidateMass, float p) {
    double h = 0;
    double u = 0;
    if (candidateMass > peak.maxMass) {
        peak.maxMass = candidateMass;
        h = p;
        u = peak.intensity;
    }
    if (candidateMass < peak.minMass) {
        peak.minMass = candidateMass;
        u = p;
        h = peak.intensity;
    }
    peak.mergeCount += 1;
    peak.spread = static_cast<float>(peak.maxMass - peak.minMass);
    if (h + u != 0) {
        peak.mass = peak.minMass + static_cast<double>(peak.spread) * h / (h + u);
    }
    peak.spread = 0;
    peak.maxMass = peak.minMass = peak.mass;
    peak.intensity = peak.intensity + p;
}

// One atom step. The target's peaks are found through `order`, the indices of the target's
// peaks sorted by mass: the merge partner of a candidate at mass K is the most recently
// created peak (highest index) whose mass lies strictly within 0.4 of K, exactly what a
// backward scan through the target would find. Candidates of one isotope arrive in nearly
// ascending mass, so a cursor over `order` finds the window in amortised constant time.
// Returns the number of peaks created, or -1 when the list's capacity would be exceeded.
int AtomStep(const IsotopePeak* source, int first, int end, const ElementEntry& element,
             IsotopePeak* target, std::int32_t* order) {
    // A window search a little wider than the merge window; the exact test decides.
    constexpr double kSearch = kMergeWindow + 0.1;
    int c = 0;
    for (int i = 0; i < element.isotopeCount; ++i) {
        const double m = element.isotopes[i].mass;
        const float a = element.isotopes[i].abundance;
        int pos = 0;
        for (int j = first; j < end; ++j) {
            const double k = source[j].mass + m;
            const float p = source[j].intensity * a;

            const double low = k - kSearch;
            while (pos > 0 && target[order[pos - 1]].mass > low) --pos;
            while (pos < c && target[order[pos]].mass <= low) ++pos;

            const double high = k + kSearch;
            int best = -1;
            int bestPos = -1;
            for (int q = pos; q < c; ++q) {
                const int index = order[q];
                const double mass = target[index].mass;
                if (mass >= high) break;
                if (mass - kMergeWindow < k && k < mass + kMergeWindow && index > best) {
                    best = index;
                    bestPos = q;
                }
            }

            if (best < 0) {
                if (c == kPeakListCapacity) return -1;
                int insert = pos;
                while (insert < c && target[order[insert]].mass < k) ++insert;
                std::memmove(order + insert + 1, order + insert,
                             static_cast<size_t>(c - insert) * sizeof *order);
                order[insert] = c;
                IsotopePeak& created = target[c];
                created.mass = created.minMass = created.maxMass = k;
                created.intensity = p;
                created.mergeCount = 0;
                created.spread = 0;
                ++c;
                continue;
            }

            IsotopePeak& peak = target[best];
            if (peak.mass == k) {
                peak.intensity = peak.intensity + p;
                continue;
            }
            MergeInto(peak, k, p);
            // The peak moved towards k by less than the window: restore the mass order.
            const double moved = peak.mass;
            while (bestPos > 0 && target[order[bestPos - 1]].mass > moved) {
                std::swap(order[bestPos - 1], order[bestPos]);
                --bestPos;
            }
            while (bestPos + 1 < c && target[order[bestPos + 1]].mass < moved) {
                std::swap(order[bestPos + 1], order[bestPos]);
                ++bestPos;
            }
        }
    }
    return c;
}

}  // namespace

ConvolutionResult ConvolveIsotopes(std::span<const ElementCount> counts, float limit,
                                   IsotopePeak* const lists[2], CalculationDisplay* progress) {
    int sourceList = 0;
    IsotopePeak* source = lists[0];
    IsotopePeak* target = lists[1];
    source[0] = IsotopePeak{};  // the empty molecule: mass 0, intensity 1
    int first = 0;
    int end = 1;
    int nPeaks = 0;

    long long totalAtoms = 0;
    for (const ElementCount& ec : counts) {
        if (ec.count > 0) totalAtoms += ec.count;
    }
    long long atomsDone = 0;
    int untilReport = kProgressInterval;
    std::array<std::int32_t, kPeakListCapacity> order;

    for (const ElementCount& ec : counts) {
        if (ec.count <= 0) continue;
        const ElementEntry& element = ElementAt(ec.element);
        for (std::int32_t atom = 0; atom < ec.count; ++atom) {
            if (progress != nullptr && --untilReport == 0) {
                untilReport = kProgressInterval;
                if (!progress->ReportProgress(atomsDone, totalAtoms)) {
                    return {ConvolutionOutcome::Cancelled, sourceList, 0};
                }
            }
            const int c = AtomStep(source, first, end, element, target, order.data());
            if (c < 0) return {ConvolutionOutcome::TooManyPeaks, sourceList, 0};

            first = 0;
            end = c;
            if (c > kPruneAbove) {
                int lo = 0;
                while (lo < c && !(target[lo].intensity > limit)) ++lo;
                if (lo < c) {  // with no peak above the limit the step keeps its whole list
                    int hi = c - 1;
                    while (!(target[hi].intensity > limit)) --hi;
                    first = lo;
                    end = hi + 1;
                }
            }
            nPeaks = end;
            std::swap(source, target);
            sourceList ^= 1;
            ++atomsDone;
        }
    }
    return {ConvolutionOutcome::Done, sourceList, nPeaks};
}

void ScalePeaks(IsotopePeak* peaks, int nPeaks) {
    float largest = 0;
    for (int i = 0; i < nPeaks; ++i) {
        if (peaks[i].intensity > largest) largest = peaks[i].intensity;
    }
    for (int i = 0; i < nPeaks; ++i) {
        peaks[i].intensity = (peaks[i].intensity / largest) * kPercentScale;
    }
}

}  // namespace quarvex
