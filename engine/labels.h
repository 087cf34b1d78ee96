// SPDX-License-Identifier: MIT
// Isotope labels and enrichments of a molecule, and the counts a calculation takes for them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ion.h"
#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"

namespace quarvex {

// A label: `count` atoms of an element fixed to one isotope, taken out of the molecule's own
// atoms of that element. "13C6" (six carbons are 13C), "15N2", "2H3" (three hydrogens are
// deuterium; the element D stays what it is), "18O" (one atom), "U-13C" (uniformly labelled:
// every carbon of the molecule).
struct IsotopeLabel {
    int element = 0;         // 1..95
    int massNumber = 0;      // 13 for 13C
    std::int32_t count = 0;  // atoms per molecule; 0 for "U-13C" (every atom, however many)
    bool bUniform = false;   // "U-": every atom of the element (a count must then be all of them)
};

// An enrichment: an isotope's share of an element's atoms, atom %. "13C=99", "18O=80".
struct IsotopeEnrichment {
    int element = 0;
    int massNumber = 0;
    double percent = 0;  // 0..100
};

// What is labelled and enriched. Empty: the natural molecule.
//
// The meaning, for one element E:
// - A label fixes its positions to its isotope; the molecule's other atoms of E stay
//   natural. One label per element.
// - The enrichments of E together give one isotope distribution: the isotopes named at their
//   atom %, the rest shared by the isotopes not named in their natural proportions
//   ("18O=80,17O=10": 80 % 18O, 10 % 17O, 10 % 16O; "13C=99": 99 % 13C, 1 % 12C).
// - Without a label of E, that distribution replaces E's abundances for every atom of E in the
//   molecule. With a label of E, it is the label's purity instead: the labelled positions
//   take it ("13C6" with "13C=99": six positions at 99 % 13C), the other atoms of E stay
//   natural; it must then name the label's isotope.
// - In an ion the labels and enrichments belong to the molecule (k molecules of [kM...] carry
//   k times the labels); the atoms an ion adds are natural, and the atoms it loses are taken
//   from the molecule's unlabelled atoms.
struct Labelling {
    std::vector<IsotopeLabel> labels;
    std::vector<IsotopeEnrichment> enrichments;

    bool Empty() const { return labels.empty() && enrichments.empty(); }
};

// Reads labels written as "13C6,15N2" (blanks around the items are skipped): a mass number,
// an element symbol (exact case), an optional count (none: one atom); "U-" before an item
// means every atom of the element ("U-13C"; with a count, "U-13C6", the count must be the
// molecule's). Appends to `labels`; false with a message naming the item for anything else.
// Empty text: no label. Whether the element has the isotope is checked when a molecule is
// labelled (the isotope table may add isotopes).
bool ParseLabels(std::string_view text, std::vector<IsotopeLabel>& labels, std::string& error);

// Reads enrichments written as "13C=99,15N=98.5" (atom %, a number from 0 to 100, optionally
// followed by "%"). Appends to `enrichments`; false with a message naming the item otherwise.
bool ParseEnrichments(std::string_view text, std::vector<IsotopeEnrichment>& enrichments,
                      std::string& error);

// Both in one text, as the workbench's Label field takes it: items with "=" are enrichments,
// the others labels: "13C6, 15N2, 13C=99". Replaces `labelling`'s contents when true.
bool ParseLabelling(std::string_view text, Labelling& labelling, std::string& error);

// The labelling written back, as ParseLabelling reads it: "13C6, 15N2, 13C=99"; "" when empty.
std::string LabellingText(const Labelling& labelling);

// "13C" for element C and mass number 13.
std::string IsotopeName(int element, int massNumber);

// A molecule with its labels and enrichments applied: the counts a calculation takes, with
// the labelled and enriched positions as rows of their own (IsotopeTable::AddRow) that come
// first, and the table that holds those rows.
//
// Worked example: C6H12O6 with "13C6" gives the counts [13C]6 H12 O6, where row 96 is C with
// the single isotope 13C (13.00335484 Da, abundance 1); the monoisotopic mass is 6 x
// 13.00335484 + 12 x 1.007825032 + 6 x 15.99491462 = 186.0835 Da, as [M+H]+ m/z 187.0908.
// With "13C6, 13C=99" row 96 holds 13C at 0.99 and 12C at 0.01.
class LabelledFormula {
  public:
    // Applies `labelling` to a molecule (or its radical ion) of the counts `molecule` (a
    // Formula's Counts()), with the isotopes of `table`. False, with a message, for a label
    // of more atoms than the molecule has ("label 13C7: C6H12O6 has 6 C atoms"), an isotope
    // the element does not have ("label 14C2: C has the isotopes 12C and 13C"), two labels of
    // one element, or enrichments that cannot make a distribution (a value outside 0..100,
    // an isotope twice, a sum above 100, the label's isotope not named). An empty labelling
    // gives the counts as they are with `table`.
    bool Apply(const IsotopeTable& table, const Labelling& labelling,
               std::span<const ElementCount> molecule, std::string& error);
    // The same for an ion of `molecule` (as typed): `composition` is the counts of its
    // composition (IonComposition read as a formula). The labels apply to the ion's k
    // molecules, less the atoms it loses.
    bool ApplyToIon(const IsotopeTable& table, const Labelling& labelling,
                    std::string_view molecule, const Ion& ion,
                    std::span<const ElementCount> composition, std::string& error);

    std::span<const ElementCount> Counts() const { return m_counts; }
    const IsotopeTable& Table() const { return m_table; }
    // What was labelled and enriched, per molecule, labels first, each enriched element's
    // isotopes joined by " + ": "13C6 (99 % 13C), 15N2, 80 % 18O + 10 % 17O"; "" for none.
    const std::string& Description() const { return m_strDescription; }

  private:
    bool Build(const IsotopeTable& table, const Labelling& labelling,
               std::span<const ElementCount> composition, std::span<const ElementCount> molecule,
               std::int32_t multiplier, std::span<const ElementCount> lost,
               std::string_view ionText, std::string& error);

    IsotopeTable m_table;
    std::vector<ElementCount> m_counts;
    std::string m_strDescription;
    std::vector<ElementCount> m_scratch;    // the next counts while they are made
    std::vector<std::int64_t> m_positions;  // per label: the positions it fixes
};

}  // namespace quarvex
