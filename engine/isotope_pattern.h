// SPDX-License-Identifier: MIT
// The isotope pattern: atom-by-atom convolution of isotope distributions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/isotope_table.h"

namespace quarvex {

struct ElementCount {
    std::int32_t element = 0;  // element number 1..95, or a row a table added (IsotopeTable)
    std::int32_t count = 0;    // atoms, 0 or more
};

inline constexpr int kMaxElementCounts = 50;

struct IsotopePeak {
    double mass = 0;       // Da
    float intensity = 1;   // probability while convolving; % of the tallest peak when finished
    float mergeCount = 0;  // merges that moved the mass
    double minMass = 0;    // lowest mass merged in the current step; = mass between steps
    double maxMass = 0;    // highest mass merged in the current step; = mass between steps
    float spread = 0;      // maxMass - minMass during a merge step; 0 between steps
};

inline constexpr int kPeakListCapacity = 5000;
using PeakList = std::unique_ptr<IsotopePeak[]>;

inline constexpr double kMergeWindow = 0.4;  // Da
inline constexpr int kPruneAbove = 10;       // peaks in a step before trimming applies
inline constexpr float kLimitDivisor = 1000.0f;
inline constexpr float kPercentScale = 100.0f;
inline constexpr double kElectronMass = 0.000548579909067;  // Da

// The charge of a molecule calculated as a radical ion: 0 neutral, 1 positive (one electron
// less: every mass - kElectronMass), -1 negative (one electron more: + kElectronMass).
using ChargeState = int;
inline constexpr ChargeState kNeutral = 0;
inline constexpr ChargeState kPositive = 1;
inline constexpr ChargeState kNegative = -1;
// More atoms than this (after expansion) are refused before any convolution.
inline constexpr long long kMaxTotalAtoms = 1000000;
// Work between two progress reports, counted in candidate peaks (isotopes x kept range of
// each atom step): a few milliseconds, whether the atoms are light or heavy. A small
// molecule never reaches it.
inline constexpr long long kProgressWork = 1 << 21;

// Formulas whose estimated pattern (EstimatePeakCount) is this many peaks or more are
// refused before the convolution: 10 % over the capacity, more than the estimate's error
// near the capacity (at most 3 % over the true count where it was measured).
inline constexpr long long kRefusePeakEstimate = kPeakListCapacity + kPeakListCapacity / 10;

// The intensity limit as a calculation uses it: the text's leading number in single
// precision, divided by 1000 when positive. "0.000001" -> 1e-9 (an absolute probability).
float ReadIntensityLimit(const char* text);

// Progress of a long convolution: called every kProgressWork candidates (a few milliseconds)
// with the atoms done and the atoms in all; false cancels. An empty function is never called.
using AtomProgress = std::function<bool(long long atomsDone, long long atomsTotal)>;

enum class ConvolutionOutcome {
    Done,
    TooManyPeaks,  // an atom step would have created a peak beyond the list's capacity
    Cancelled,     // the progress report asked to stop
    OutOfMemory,   // the convolution's working memory could not be had
};

struct ConvolutionResult {
    ConvolutionOutcome outcome = ConvolutionOutcome::Done;
    int list = 0;    // 0 or 1: which of the two lists holds the pattern
    int nPeaks = 0;  // entries 0..nPeaks-1 of that list are the (unscaled) pattern
};

// Convolves the atoms of `counts` in order. lists[0] starts as the source holding the empty
// molecule (its entry 0 is set here), lists[1] as the first target; each holds
// kPeakListCapacity peaks and the two trade roles after every atom. The steps run in a
// per-thread working copy; only the finished pattern, entries 0..nPeaks-1 of the list that
// `list` names, is written (with minMass = maxMass = mass and spread 0, as between steps).
// `progress` (may be empty) is asked after every kProgressWork candidates. A formula whose
// EstimatePeakCount reaches kRefusePeakEstimate ends at once as TooManyPeaks, before any
// atom step. The isotopes are those of `table`'s rows (the built-in ones by default).
ConvolutionResult ConvolveIsotopes(std::span<const ElementCount> counts, float limit,
                                   IsotopePeak* const lists[2], const AtomProgress& progress,
                                   const IsotopeTable& table = IsotopeTable::BuiltIn());

// The number of peaks the convolution of `counts` is expected to end with at intensity limit
// `limit` (as ReadIntensityLimit gives it), from the isotope table alone, without convolving;
// 0 where no estimate is made. One peak stands at each reachable whole mass (in steps of g
// Da, the greatest common divisor of the elements' isotope spacings: 2 for Cl or Br alone).
// - Limit below 0, or 1 and above, or NaN: nothing is ever trimmed, so the pattern spans
//   the whole range, the sum over the atoms of (heaviest - lightest isotope):
//   C6000 at "-1" -> 6000 / 1 + 1 = 6001.
// - Positive limit L (and 0, where only intensities that underflow to exactly 0 go, taken as
//   the smallest float): the sum of n atoms spreads as a normal distribution of variance
//   sum(n x per-atom variance); the peaks kept are those whose probability g x density
//   exceeds L x F, where F = 1.3 x sqrt(atoms) / z accounts for the trimming after every
//   atom, which keeps each step's ends from growing their tails (z: the distance from the
//   centre in standard deviations; 1.3 fitted to C, S, Cl, Br, Ni, Hg, Sn and Mo).
//   Sn100000 at 1e-9: sigma = sqrt(100000 x 4.708) = 686 Da, z = 4.17, 2 x 4.17 x 686 + 1
//   = 5719 peaks; Sn1000 -> 714 (the convolution keeps 718); Sn73504, the largest Sn the
//   convolution completes, -> 4995.
// No estimate (0) where the tallest peak would be at or below the limit, or so near it that
// the trimming correction leaves no room, or beyond the float range: the trimming then
// depends on the order of the steps (Sn326453 at "0.001" completes with about 5000 peaks).
long long EstimatePeakCount(std::span<const ElementCount> counts, float limit,
                            const IsotopeTable& table = IsotopeTable::BuiltIn());

// Scales the peaks so that the tallest is 100: (intensity / largest) * 100 in single
// precision.
void ScalePeaks(IsotopePeak* peaks, int nPeaks);

}  // namespace quarvex
