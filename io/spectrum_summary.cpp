// SPDX-License-Identifier: MIT
#include "io/spectrum_summary.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "io/centroid.h"

namespace quarvex::io {

long long ScanNumberOfId(std::string_view id) {
    std::size_t at = 0;
    while (at < id.size()) {
        const std::size_t end = std::min(id.find(' ', at), id.size());
        const std::string_view word = id.substr(at, end - at);
        if (word.substr(0, 5) == "scan=") {
            long long scan = -1;
            const std::string_view digits = word.substr(5);
            const auto [stop, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), scan);
            if (!digits.empty() && ec == std::errc() && stop == digits.data() + digits.size() &&
                scan >= 0) {
                return scan;
            }
        }
        at = end + 1;
    }
    return -1;
}

void SummarizePeaks(std::span<const MeasuredPeak> peaks, SpectrumSummary& summary) {
    summary.nPeaks = peaks.size();
    const MeasuredPeak* top = nullptr;
    for (const MeasuredPeak& p : peaks) {
        if (top == nullptr || p.intensity > top->intensity) top = &p;
    }
    if (top != nullptr) {
        summary.basePeakMz = top->mz;
        summary.basePeakIntensity = top->intensity;
    }
}

SpectrumSummary SummarizeSpectrum(const MeasuredSpectrum& spectrum) {
    SpectrumSummary summary;
    summary.index = spectrum.index;
    summary.id = spectrum.id;
    summary.scan = ScanNumberOfId(spectrum.id);
    summary.msLevel = spectrum.msLevel;
    summary.polarity = spectrum.polarity;
    summary.rtMinutes = spectrum.rtMinutes;
    summary.bProfile = spectrum.bProfile;
    summary.nPoints = spectrum.peaks.size();
    if (spectrum.bProfile) {
        const std::vector<MeasuredPeak> centroids = CentroidProfile(spectrum.peaks);
        SummarizePeaks(centroids, summary);
    } else {
        SummarizePeaks(spectrum.peaks, summary);
    }
    return summary;
}

}  // namespace quarvex::io
