// SPDX-License-Identifier: MIT
// Centroids of a measured profile, and the merge of centroids pooled from several spectra.
#pragma once

#include <span>
#include <vector>

#include "engine/measured_peak.h"

namespace quarvex::io {

// One centroid per local maximum of the sampled curve (a point above its left neighbour and
// not below its right one). Its m/z and apex height come from the parabola through the log
// intensities of the maximum and its two neighbours (exact for a Gaussian peak): points
// 99.99/50, 100.00/100, 100.01/50 give m/z 100.00, height 100. Without two positive
// neighbours the maximum's own point is taken. `profile` must be sorted by m/z.
std::vector<MeasuredPeak> CentroidProfile(std::span<const MeasuredPeak> profile);

// Centroids of several spectra pooled and sorted by m/z: runs whose neighbours lie within
// `ppm` of each other become one peak at the intensity-weighted m/z with the summed
// intensity. 500.0000/10 and 500.0010/30 at 3 ppm (0.0015 Da) give 500.00075/40.
std::vector<MeasuredPeak> MergeCentroids(std::vector<MeasuredPeak> pooled, double ppm);

}  // namespace quarvex::io
