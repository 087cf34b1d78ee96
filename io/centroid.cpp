// SPDX-License-Identifier: MIT
#include "io/centroid.h"

#include <algorithm>
#include <cmath>

namespace quarvex::io {

std::vector<MeasuredPeak> CentroidProfile(std::span<const MeasuredPeak> profile) {
    std::vector<MeasuredPeak> centroids;
    const std::size_t n = profile.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double y = profile[i].intensity;
        if (!(y > 0)) continue;
        const double left = i > 0 ? profile[i - 1].intensity : 0;
        const double right = i + 1 < n ? profile[i + 1].intensity : 0;
        if (!(y > left) || y < right) continue;
        MeasuredPeak peak = profile[i];
        if (left > 0 && right > 0 && i > 0 && i + 1 < n) {
            const double x0 = profile[i - 1].mz, x1 = profile[i].mz, x2 = profile[i + 1].mz;
            const double l0 = std::log(left), l1 = std::log(y), l2 = std::log(right);
            // Parabola through (x0,l0), (x1,l1), (x2,l2) on unevenly spaced points.
            const double d01 = (l1 - l0) / (x1 - x0);
            const double d12 = (l2 - l1) / (x2 - x1);
            const double a = (d12 - d01) / (x2 - x0);
            if (a < 0 && std::isfinite(a)) {
                const double b = d01 - a * (x0 + x1);
                double apex = -b / (2 * a);
                apex = std::clamp(apex, x0, x2);
                const double height =
                    std::exp(l1 + a * (apex - x1) * (apex - x0) + d01 * (apex - x1));
                if (std::isfinite(apex) && std::isfinite(height) && height > 0) {
                    peak.mz = apex;
                    peak.intensity = std::max(height, y);
                }
            }
        }
        centroids.push_back(peak);
    }
    return centroids;
}

std::vector<MeasuredPeak> MergeCentroids(std::vector<MeasuredPeak> pooled, double ppm) {
    std::stable_sort(pooled.begin(), pooled.end(),
                     [](const MeasuredPeak& a, const MeasuredPeak& b) { return a.mz < b.mz; });
    std::vector<MeasuredPeak> merged;
    std::size_t i = 0;
    while (i < pooled.size()) {
        double weighted = 0, total = 0;
        std::size_t j = i;
        double last = pooled[i].mz;
        while (j < pooled.size() && pooled[j].mz - last <= last * ppm * 1e-6) {
            weighted += pooled[j].mz * pooled[j].intensity;
            total += pooled[j].intensity;
            last = pooled[j].mz;
            ++j;
        }
        MeasuredPeak peak;
        peak.intensity = total;
        peak.mz = total > 0 ? weighted / total : pooled[i].mz;
        merged.push_back(peak);
        i = j;
    }
    return merged;
}

}  // namespace quarvex::io
