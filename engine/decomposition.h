// SPDX-License-Identifier: MIT
// Mass decomposition: every element composition within count ranges whose mass lies in an
// interval, over integer-scaled masses with an extended residue table (Böcker and Lipták).
//
// Masses are scaled to integers: a_i = round(b x m_i) with the blow-up b = 5963.337687 per
// Da of the lightest element's mass over hydrogen's, so that the lightest element gets about
// 6010 units and the rounding errors of H, C, N, O, P, S stay below 0.1 unit each. The
// integer interval is widened by the largest total rounding error the count bounds allow,
// so no composition within the real interval is missed; the caller checks each exact mass.
//
// The elements, lightest first, split in two blocks. The light block (the lightest elements
// while their compositions number at most 2^18: H, C, N with the default ranges, 81,191
// compositions, 0.7 MB) is tabulated once, all its bounded compositions bucketed by integer
// mass. The heavy block is searched heaviest element first; a count is only tried when the
// rest of the interval can still be made by the lighter elements: it must fit their count
// bounds and contain a mass that the extended residue table allows (ERT[i][r], the smallest
// integer mass congruent to r modulo a_1 that elements 1..i make, built by the round-robin
// walk in O(k x a_1)). Each complete heavy composition then reads the light compositions of
// the rest from the table's buckets.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

struct ElementRange {
    int element = 0;   // element number
    int minCount = 0;  // atoms, 0 <= minCount <= maxCount <= kMaxRangeCount
    int maxCount = 0;
};

inline constexpr int kMaxRangeCount = 10000;
inline constexpr int kMaxRangeElements = 30;

// The ranges a formula search uses when none are given.
inline constexpr const char* kDefaultRanges =
    "C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-10 Br0-6 F0-3 I0-1 Si0-1";

// "C0-60 H0-120 N0-10": element symbols (as the element table spells them) each with
// MIN-MAX, or a single count for exactly that many ("Na1"); separated by blanks or commas.
// False with a message naming the problem: an unknown element, an empty range (C5-2), a
// count above kMaxRangeCount, an element given twice, no element at all.
bool ParseElementRanges(std::string_view text, std::vector<ElementRange>& ranges,
                        std::string& error);

// The ranges written back: "C0-60 H0-120".
std::string RangesText(std::span<const ElementRange> ranges);

enum class DecomposeOutcome {
    Done,         // every composition in the interval was visited
    Stopped,      // the visitor asked to stop
    TooMuchWork,  // the search took more than the step bound and was cut
};

class MassDecomposer {
  public:
    // The elements' masses (Da, > 0, as many as ranges) and count ranges. False with a
    // message for no elements or a mass that is not positive.
    bool Init(std::span<const double> masses, std::span<const ElementRange> ranges,
              std::string& error);

    // Calls `visit` with the counts (in the order of the ranges given to Init) of every
    // composition whose mass sum(count x mass) may lie in [lowDa, highDa]: all of those,
    // and a few just outside that the caller's exact check removes. `visit` returns false to
    // stop. At most `maxSteps` search steps are taken.
    DecomposeOutcome Decompose(double lowDa, double highDa,
                               const std::function<bool(std::span<const int>)>& visit,
                               long long maxSteps = kDefaultMaxSteps) const;

    // A step is one count tried for a heavy element or one light composition read; 50
    // million take a few tenths of a second.
    static constexpr long long kDefaultMaxSteps = 50'000'000;

    double BlowUp() const { return m_blowUp; }

  private:
    struct Level {
        std::int64_t mass = 0;      // integer mass a_i
        int index = 0;              // position in the ranges
        int span = 0;               // maxCount - minCount
        std::int64_t maxBelow = 0;  // largest integer mass the lighter levels can make
    };
    struct Search;

    void BuildResidueTable();
    void BuildLightTable();
    bool Reachable(int level, std::int64_t low, std::int64_t high) const;
    bool Descend(Search& search, int level, std::int64_t low, std::int64_t high) const;
    bool VisitLight(Search& search, std::int64_t low, std::int64_t high) const;

    std::vector<Level> m_levels;               // by integer mass, lightest first
    int m_nLight = 0;                          // levels 0 .. m_nLight - 1 form the light block
    std::int64_t m_lightBucket = 1;            // integer mass units per bucket
    std::vector<std::uint32_t> m_lightStart;   // first entry of each bucket, and the end
    std::vector<std::uint32_t> m_lightMass;    // integer mass of each light composition
    std::vector<std::uint32_t> m_lightCounts;  // its counts, mixed radix (span + 1 per level)
    std::vector<double> m_masses;
    std::vector<int> m_minCounts;
    double m_minMass = 0;  // Da of the minimum counts
    double m_blowUp = 0;
    double m_errorLow = 0;        // the most negative sum of count x (a_i - b x m_i)
    double m_errorHigh = 0;       // the most positive one
    std::int64_t m_residues = 0;  // a_1
    int m_logSpan = 0;
    // m_minTable[(level x (m_logSpan + 1) + j) x a_1 + r]: the smallest ERT[level] value over
    // the residues r .. r + 2^j - 1 (a sparse table, for the minimum over a residue window).
    std::vector<std::int32_t> m_minTable;
};

}  // namespace quarvex
