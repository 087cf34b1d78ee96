// SPDX-License-Identifier: MIT
// Which peak of a pattern is the lightest, the monoisotopic and the most abundant.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "engine/centroids.h"
#include "engine/fine_structure.h"
#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"
#include "engine/resolving_power.h"

namespace quarvex {

// Three peaks with names of their own, which are three different peaks when an element's
// most abundant isotope is not its lightest (B, Fe, Se, Sn, ...):
// - the lightest: the peak of the lightest isotopologue, every atom its lightest isotope;
// - the monoisotopic: the peak of the isotopologue with every atom at its most abundant
//   isotope (at labelled positions the label's isotope), whose mass is the monoisotopic
//   mass of the weights;
// - the most abundant: the tallest peak.
// At unit resolution, B10H14: lightest 114 (10B10), monoisotopic 124 (11B10), most abundant
// 122 (10B2 11B8); for C, H, N, O, S and P alone the lightest is the monoisotopic.

// The masses that name the lightest and the monoisotopic peak, m/z for a charge (as
// MassToCharge), Da for the neutral molecule (charge 0).
struct PeakAnchors {
    double lightest = 0;
    double monoisotopic = 0;
};

// The anchors of `counts` with the isotopes of `table`'s rows: sum of count x lightest
// isotope (of non-zero abundance) and sum of count x most abundant isotope.
PeakAnchors AnchorMasses(std::span<const ElementCount> counts, int charge,
                         const IsotopeTable& table = IsotopeTable::BuiltIn());

// Places in a list of peaks; -1 where the list holds no such peak (the lightest
// isotopologue of B10H14 is 3 x 10^-7 of the tallest peak, below a centroid list's floor).
struct PeakMarks {
    std::ptrdiff_t lightest = -1;
    std::ptrdiff_t monoisotopic = -1;
    std::ptrdiff_t mostAbundant = -1;  // the first of equally tall peaks
};

// Marks a list of peaks by m/z ascending (`mz`, `intensity` of one length): an anchor's peak
// is the one nearest to it, if it lies within `reach` (m/z) of it; the most abundant is the
// tallest. `reach`: half a nominal mass step, 0.5 / |z|, for peaks one per nominal mass
// (IdentityReach).
PeakMarks MarkPeaks(std::span<const double> mz, std::span<const double> intensity,
                    const PeakAnchors& anchors, double reach);

// How far a peak may lie from an anchor and still be its peak: at unit resolution (r = 0)
// 0.5 / |z| (the peaks are one per nominal mass); at a resolving power, the peak width
// (FWHM) at the anchor, since an isotopologue is at its own peak's apex or merged into a
// peak no wider than about that.
double IdentityReach(const ResolvingPower& power, int charge, double mz);

// The centroids of a pattern (ComputeHighResPattern) of `counts` at `power` and `charge`.
PeakMarks MarkCentroids(std::span<const Centroid> centroids, std::span<const ElementCount> counts,
                        int charge, const ResolvingPower& power,
                        const IsotopeTable& table = IsotopeTable::BuiltIn());

// The isotopologues of a fine structure, exactly by their compositions: the lightest, the
// monoisotopic (each -1 when the limit left it out) and the most probable.
PeakMarks MarkFineStructure(const FineStructure& fine);

// The names of the marks of peak `index`, joined by ", ": "lightest, monoisotopic, most
// abundant", "most abundant", "" for none.
std::string PeakMarkText(const PeakMarks& marks, std::ptrdiff_t index);

}  // namespace quarvex
