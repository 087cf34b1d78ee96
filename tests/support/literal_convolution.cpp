// SPDX-License-Identifier: MIT
#include "tests/support/literal_convolution.h"

#include "engine/tables.h"

namespace quarvex::testing {

ConvolutionResult LiteralConvolveIsotopes(std::span<const ElementCount> counts, float limit,
                                          IsotopePeak* const lists[2]) {
    for (int l = 0; l < 2; ++l) {
        for (int i = 0; i < kPeakListCapacity; ++i) lists[l][i] = IsotopePeak{};
    }
    IsotopePeak* source = lists[0];
    IsotopePeak* target = lists[1];
    int sourceList = 0;
    int first = 0;
    int end = 1;
    int nPeaks = 0;

    for (const ElementCount& ec : counts) {
        if (ec.count <= 0) continue;
        const ElementEntry& element = ElementAt(ec.element);
        for (int atom = 0; atom < ec.count; ++atom) {
            int c = 0;
            for (int i = 0; i < element.isotopeCount; ++i) {
                const double m = element.isotopes[i].mass;
                const float a = element.isotopes[i].abundance;
                for (int j = first; j < end; ++j) {
                    const double k = source[j].mass + m;
                    const float p = source[j].intensity * a;
                    IsotopePeak* partner = nullptr;
                    for (int t = c - 1; t >= 0; --t) {
                        if (target[t].mass - 0.4 < k && k < target[t].mass + 0.4) {
                            partner = &target[t];
                            break;
                        }
                    }
                    if (partner == nullptr) {
                        if (c == kPeakListCapacity) {
                            return {ConvolutionOutcome::TooManyPeaks, sourceList, 0};
                        }
                        target[c].mass = k;
                        target[c].minMass = k;
                        target[c].maxMass = k;
                        target[c].intensity = p;
                        target[c].mergeCount = 0;
                        target[c].spread = 0;
                        ++c;
                    } else if (partner->mass == k) {
                        partner->intensity = partner->intensity + p;
                    } else {
                        double h = 0;
                        double u = 0;
                        if (k > partner->maxMass) {
                            partner->maxMass = k;
                            h = p;
                            u = partner->intensity;
                        }
                        if (k < partner->minMass) {
                            partner->minMass = k;
                            u = p;
                            h = partner->intensity;
                        }
                        partner->mergeCount += 1;
                        partner->spread = static_cast<float>(partner->maxMass - partner->minMass);
                        if (h + u != 0) {  // both underflowed to 0: the mass stays
                            partner->mass = partner->minMass +
                                            static_cast<double>(partner->spread) * h / (h + u);
                        }
                        partner->spread = 0;
                        partner->maxMass = partner->mass;
                        partner->minMass = partner->mass;
                        partner->intensity = partner->intensity + p;
                    }
                }
            }
            if (c > 10) {
                int lo = -1;
                int hi = -1;
                for (int t = 0; t < c; ++t) {
                    if (target[t].intensity > limit) {
                        if (lo < 0) lo = t;
                        hi = t;
                    }
                }
                if (lo >= 0) {
                    first = lo;
                    end = hi + 1;
                } else {
                    first = 0;
                    end = c;
                }
            } else {
                first = 0;
                end = c;
            }
            nPeaks = end;
            IsotopePeak* former = source;
            source = target;
            target = former;
            sourceList ^= 1;
        }
    }
    return {ConvolutionOutcome::Done, sourceList, nPeaks};
}

}  // namespace quarvex::testing
