// SPDX-License-Identifier: MIT
// The pattern of one ion at an instrument's resolving power: the sampled profile and its
// centroids, each with the isotopologues that make it up.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"
#include "engine/resolving_power.h"
#include "engine/work_progress.h"

namespace quarvex {

struct CentroidPart {
    std::string composition;  // "13C2", "13C 15N"
    double share = 0;         // fraction of the centroid's area, 0..1
};
struct Centroid {
    double mz = 0;                    // centroid m/z: apex of a parabola through the logarithms of
                                      // the three samples around the local maximum (exact for a
                                      // lone Gaussian)
    double intensity = 0;             // apex height, % of the tallest centroid (largest = 100)
    std::vector<CentroidPart> parts;  // the isotopologues making up most of it, largest first
};
enum class ProfileMethod { Isotopologues, Binned };
struct HighResPattern {
    std::vector<double> profileMz;                        // sampled curve, m/z ascending
    std::vector<double> profileIntensity;                 // % of the tallest point (max 100)
    std::vector<Centroid> centroids;                      // by m/z
    ProfileMethod method = ProfileMethod::Isotopologues;  // how the curve was built
};
// Centroids lower than this (% of the tallest) are not reported.
inline constexpr double kCentroidFloor = 0.001;

// charge: signed z; 0 = the neutral molecule (masses in Da). m/z as MassToCharge (engine/ion.h):
// (mass - z * electron mass) / |z|. counts are the ion's composition (IonComposition for
// [M+H]+ etc.; the molecule itself for the radical ions of the charge radios).
// power.r = 0 gives no profile and one centroid per nominal mass (the isotopologues within
// 0.5/|z| merged, at their probability-weighted mean m/z). Caffeine [M+H]+ at R = 60,000:
// 195.08765 (100 %), then the M+1 resolved into 196.08469 (1.47 %, 15N) and 196.09102
// (8.68 %, 13C).
// The curve: ten points per FWHM at the lightest peak. Binned when the peaks are much wider
// than the spread of the isotopologues within a nominal mass, else the isotopologues above
// 1e-7 of the most probable one summed (up to 2 million), else bins of half a peak's sigma.
// BadInput (with a message) for a resolving power out of range or a bad formula; TooMany when
// the profile would need more than 200,000 bins (R too high for a molecule this large);
// Cancelled (and `out` empty) when `progress` said stop. The isotopes are `table`'s rows (a
// LabelledFormula's for labels, whose positions the parts name in brackets: "[13C6] 13C").
HighResOutcome ComputeHighResPattern(std::span<const ElementCount> counts, int charge,
                                     const ResolvingPower& power, HighResPattern& out,
                                     std::string& error, const WorkProgress& progress = {},
                                     const IsotopeTable& table = IsotopeTable::BuiltIn());

}  // namespace quarvex
