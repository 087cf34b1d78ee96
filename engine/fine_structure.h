// SPDX-License-Identifier: MIT
// The fine isotopic structure: every isotopologue of a formula with its mass and probability.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"
#include "engine/work_progress.h"

namespace quarvex {

// Every isotopologue is one isotope composition per element. Probabilities are products of
// multinomial terms, summed in log space (lgamma), from the built-in table's abundances
// normalised per element (the single-precision abundances of an element need not sum to 1:
// carbon's come to 1.000000013, hydrogen's to 1.000000023, which makes 1.00028 over the
// antibody C6464H9950N1706O2014S44). So the probabilities of all isotopologues of a formula
// sum to 1.
struct Isotopologue {
    double mass = 0;         // Da, neutral: sum of its isotope masses
    double probability = 0;  // fraction of the formula's total probability (normalised)
};
enum class FineLimitKind { Coverage, Threshold };
struct FineLimit {
    FineLimitKind kind = FineLimitKind::Coverage;
    double value =
        0.9999;  // coverage P in (0,1), or threshold T in (0,1] (relative to the most probable)
};

// At most this many isotopologues are listed (24 bytes each, mass, probability and
// composition code, with up to a quarter more while the last layer is trimmed: under 800 MB).
// A request estimated beyond it is refused before the work starts.
inline constexpr std::size_t kMaxIsotopologues = 25'000'000;

namespace fine {
struct Builder;  // engine/fine/builder.h: the one writer of a FineStructure
}

class FineStructure {
  public:
    std::span<const Isotopologue> Peaks() const { return m_peaks; }  // ordered by mass
    // The isotopes other than each element's most abundant one: "13C2 15N", "34S",
    // "81Br 37Cl"; "" for the all-most-abundant isotopologue. Labelled or enriched positions
    // (a table's added rows) come first, in brackets, with every isotope they carry, the most
    // abundant first: 13C6-glucose "[13C6] 13C", with 99 % purity also "[13C5 12C]".
    std::string Composition(std::size_t index) const;
    // As Composition, appended to `out` (no allocation per call once `out` has room).
    void AppendComposition(std::size_t index, std::string& out) const;
    // The same for a peak's code (as StreamFineStructure gives them).
    void AppendCompositionOf(std::uint64_t code, std::string& out) const;
    // The same written at `at`, which has room for MaxCompositionLength() characters (it
    // writes in 16-byte pieces: the room includes what the last piece may overrun); returns
    // the end of the text (no terminating zero).
    char* WriteCompositionOf(std::uint64_t code, char* at) const;
    std::size_t MaxCompositionLength() const { return m_nMaxComposition; }
    double TotalProbability() const { return m_total; }  // sum of Peaks() probabilities (<= 1)
    // Atoms per isotope of peak `index`: for each element of the formula in order, one count
    // per isotope of the table (C9 13C: 9, 1). Replaces `out`.
    void IsotopeCounts(std::size_t index, std::vector<std::int32_t>& out) const;

    // Two isotopologues that name peaks: the lightest (every atom its lightest isotope of
    // non-zero abundance) and the monoisotopic (every atom its row's most abundant isotope; a
    // label's isotope at labelled positions). Their neutral masses (Da), and their places in
    // Peaks(), -1 when the limit left them out. B10H14: lightest 10B10 1H14, 114.2 Da;
    // monoisotopic 11B10 1H14, 124.2 Da.
    double LightestMass() const { return m_lightestMass; }
    double MonoisotopicMass() const { return m_monoisotopicMass; }
    std::ptrdiff_t IndexOfLightest() const { return IndexOfCode(m_lightestCode); }
    std::ptrdiff_t IndexOfMonoisotopic() const { return IndexOfCode(m_monoisotopicCode); }

  private:
    friend struct fine::Builder;

    static constexpr std::uint64_t kNoCode = ~std::uint64_t{0};
    std::ptrdiff_t IndexOfCode(std::uint64_t code) const;

    struct ElementPart {
        int element = 0;                   // element number
        int isotopes = 0;                  // isotopes of the element
        int shift = 0;                     // bit position of this element's index in a code
        std::uint64_t mask = 0;            // (code >> shift) & mask is the configuration index
        std::vector<std::int32_t> counts;  // isotopes x configurations, atoms per isotope
        std::vector<std::string> texts;  // per configuration: "13C2", "" for the most abundant only
        // The same texts in slots of `slot` bytes (a multiple of 16, zero-padded), for
        // WriteCompositionOf's fixed-size copies.
        std::size_t slot = 0;
        std::vector<char> padded;
    };
    std::vector<Isotopologue> m_peaks;
    std::vector<std::uint64_t> m_codes;  // per peak: each element's configuration index, bit fields
    std::vector<ElementPart> m_parts;
    double m_total = 0;
    std::size_t m_nMaxComposition = 0;
    double m_lightestMass = 0;               // Da
    double m_monoisotopicMass = 0;           // Da
    std::uint64_t m_lightestCode = kNoCode;  // kNoCode: not among the compositions listed
    std::uint64_t m_monoisotopicCode = kNoCode;

    // The listing's working memory (a run of one nominal mass), kept for the next use; a copy
    // starts without it.
    struct Work;
    class WorkHolder {
      public:
        WorkHolder() = default;
        WorkHolder(const WorkHolder&) {}
        WorkHolder& operator=(const WorkHolder&) { return *this; }
        WorkHolder(WorkHolder&&) noexcept = default;
        WorkHolder& operator=(WorkHolder&&) noexcept = default;
        Work& Get();

      private:
        static void Drop(Work* work);
        std::unique_ptr<Work, void (*)(Work*)> m_p{nullptr, &Drop};
    };
    WorkHolder m_work;
};

// counts: the flat element counts of a formula (as the calculation's strict parser gives).
// Coverage P gives the smallest set of most probable isotopologues whose probabilities sum
// to at least P; threshold T every isotopologue at least T times the most probable one.
// TooMany (with a message) when the estimated or actual count passes kMaxIsotopologues;
// BadInput (with a message) for a limit out of range or a formula the model cannot take (no
// atoms, more than kMaxTotalAtoms, an element without a natural isotope). The isotopes are
// `table`'s rows: the built-in ones by default, a LabelledFormula's for labels (its added
// rows are named in brackets in the compositions: "[13C6] 13C").
HighResOutcome ComputeFineStructure(std::span<const ElementCount> counts, const FineLimit& limit,
                                    FineStructure& out, std::string& error,
                                    const WorkProgress& progress = {},
                                    const IsotopeTable& table = IsotopeTable::BuiltIn());

// The same list streamed, for lists written out as they are made: `sink` receives the
// isotopologues in runs of one nominal mass or a few (the span lasts for the call), with their
// codes for FineStructure::AppendCompositionOf; false stops the listing (Cancelled). By mass,
// lightest first, as ComputeFineStructure lists them; or, for callers that do not need the
// order (sums, profiles), as they are found: one nominal mass after the other, in no order
// within one. `layout` receives everything but the peaks; its TotalProbability() is the sum
// found when the coverage was settled (the streamed probabilities' sum to rounding). Memory:
// the largest nominal mass, not the list (the antibody C6464H9950N1706O2014S44 at coverage
// 0.9999, 17.9 million isotopologues, in runs of at most about 440,000), kept in `layout`
// for its next use.
struct FinePeak {
    double mass = 0;         // Da, neutral
    double probability = 0;  // normalised, as Isotopologue
    std::uint64_t code = 0;  // the isotope composition, for AppendCompositionOf
};
enum class FineOrder { ByMass, AsFound };
using FineSink = std::function<bool(std::span<const FinePeak> peaks)>;
HighResOutcome StreamFineStructure(std::span<const ElementCount> counts, const FineLimit& limit,
                                   FineStructure& layout, const FineSink& sink, std::string& error,
                                   const WorkProgress& progress = {},
                                   FineOrder order = FineOrder::ByMass,
                                   const IsotopeTable& table = IsotopeTable::BuiltIn());

// The number of isotopologues a limit would list, estimated from a Gaussian approximation of
// each element's multinomial (good to a factor of about 2 for large molecules); 0 for a
// formula without atoms or with a bad count.
double EstimateIsotopologues(std::span<const ElementCount> counts, const FineLimit& limit,
                             const IsotopeTable& table = IsotopeTable::BuiltIn());

}  // namespace quarvex
