// SPDX-License-Identifier: MIT
// One line per spectrum of a measured file: which spectrum, its kind, and its peaks in brief.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "io/measured_spectrum.h"

namespace quarvex::io {

// What a listing of a file's spectra shows of each. A MassBank record or a peak list is one
// spectrum (index 0). The counts and the base peak are those of the peaks a user is shown:
// a profile spectrum's centroids (io/centroid.h), so that a profile of 10,000 points with 41
// maxima says 41 peaks, and its base peak is the tallest centroid's apex.
struct SpectrumSummary {
    long long index = 0;  // mzML index attribute (from 0); -1 for a sum of spectra
    std::string id;       // mzML native id, MassBank ACCESSION; "" for a peak list
    long long scan = -1;  // N of a "scan=N" word of the id; -1 when the id has none
    int msLevel = 0;      // 0 when not stated
    int polarity = 0;     // +1, -1, 0 not stated
    double rtMinutes = std::numeric_limits<double>::quiet_NaN();  // NaN when not stated
    bool bProfile = false;    // sampled points, counted and listed as their centroids
    std::size_t nPoints = 0;  // values in the arrays (lines of a peak list)
    std::size_t nPeaks = 0;   // peaks: the points, or a profile's centroids
    double basePeakMz = std::numeric_limits<double>::quiet_NaN();  // the tallest; NaN: none
    double basePeakIntensity = std::numeric_limits<double>::quiet_NaN();
    // Why the peaks of this spectrum could not be read ("m/z array: MS-Numpress compression
    // ... is not supported"); "" when they were. The listing goes on with the next spectrum.
    std::string problem;
};

// Called once per spectrum, in file order; false stops the listing (not an error).
using SummaryVisitor = std::function<bool(const SpectrumSummary&)>;

// The scan number of a native id: 17 for "controllerType=0 controllerNumber=1 scan=17" and for
// "function=2 process=0 scan=17"; -1 for "index=3" or "sample=1 period=1 cycle=4".
long long ScanNumberOfId(std::string_view id);

// The tallest peak (the first of equals) and the count into `summary`.
void SummarizePeaks(std::span<const MeasuredPeak> peaks, SpectrumSummary& summary);

// The summary of a spectrum as a reader gave it (a profile is centroided to count it).
SpectrumSummary SummarizeSpectrum(const MeasuredSpectrum& spectrum);

}  // namespace quarvex::io
