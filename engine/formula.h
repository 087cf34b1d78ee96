// SPDX-License-Identifier: MIT
// A typed formula read as a calculation reads it: the expansion, then the strict parse.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/terms.h"

namespace quarvex {

// The texts of a formula's failures, as the window's message boxes show them (under the
// caption kFormulaErrorCaption) and quarvex-cli prints them.
inline constexpr std::string_view kFormulaErrorCaption = "Formula Error";
inline constexpr std::string_view kBadFormulaText = "Bad Formula";
inline constexpr std::string_view kFormulaTooLargeText = "Formula too large";
// kMaxElementCounts counts or more: the window notes it and goes on with the first 50.
inline constexpr std::string_view kFormulaTooLongText = "Formula too long";

enum class FormulaError {
    None,
    Bad,       // not symbol [digits] repeated, or a symbol that is no element: "Bad Formula"
    TooLarge,  // a count beyond 2147483647: "Formula too large"
};

// "Bad Formula", "Formula too large"; empty for None.
std::string_view FormulaErrorText(FormulaError error);

// The strict parse of an expanded formula (no blanks, brackets or periods): an element symbol
// (an uppercase letter and at most one lowercase letter, exact case) and its count (digits,
// none for 1; "C0" is 0 atoms, "C012" 12) repeated. Every count read is appended to `counts`
// in text order, a symbol that comes twice twice ("HH" -> H 1, H 1); on a failure `counts`
// holds the counts read before it. "CaH2h" -> Bad with Ca 1; "" -> Bad; "C2147483648" ->
// TooLarge. `counts` is cleared first and keeps its capacity.
FormulaError ParseElementCounts(std::string_view text, std::vector<ElementCount>& counts);

// A formula as typed (ASCII: text pasted from documents goes through NormalizeFormulaText
// first), read as a calculation reads it. The expansion resolves brackets, hydrate periods
// and abbreviations into a term list, each element once in order of first appearance, and
// writes it back: "CH3CH2OH" -> "C2H6O", "CuSO4.5H2O" -> "H10O9CuS". The strict parse then
// reads that text into element counts. The weights come from the terms
// (ComputeWeightFigures), the isotope pattern from the counts (ComputeUnitPattern).
//
// Errors: Error() is Bad ("Bad Formula") for a text without a known element ("Xx", "c6h6",
// "") and TooLarge ("Formula too large") for a count beyond 32 bits; TooLong() tells that 50
// counts or more were read ("Formula too long"). The window shows that note and calculates
// the first 50; every other caller refuses such a formula. Symbols that are neither element
// nor abbreviation ("M" of "DMSO") are dropped from the terms, not an error: Dropped().
class Formula {
  public:
    Formula() = default;
    explicit Formula(std::string_view typed) { Read(typed); }

    // Reads `typed`, replacing what was read before (the buffers keep their capacity).
    void Read(std::string_view typed);

    const std::string& Typed() const { return m_strTyped; }
    // The expanded formula, "C2H6O"; the typed text itself when the expansion found no
    // element ("c6h6", "Xx").
    const std::string& Expanded() const { return m_strExpanded; }
    // What the strict parse read: Expanded() without its blanks ("C 6 H 6" -> "C6H6").
    const std::string& ParsedText() const { return m_strParsed; }
    const TermList& Terms() const { return m_terms; }
    // The symbols the expansion dropped, each once in order of appearance.
    const std::vector<std::string>& Dropped() const { return m_terms.Dropped(); }

    FormulaError Error() const { return m_error; }
    bool Ok() const { return m_error == FormulaError::None; }
    // kMaxElementCounts counts or more were read (before any failure).
    bool TooLong() const { return m_counts.size() >= static_cast<size_t>(kMaxElementCounts); }
    // The counts a calculation uses: the first kMaxElementCounts read, in text order (those
    // read before a failure when !Ok()).
    std::span<const ElementCount> Counts() const {
        return std::span<const ElementCount>(m_counts).first(
            std::min(m_counts.size(), static_cast<size_t>(kMaxElementCounts)));
    }

  private:
    std::string m_strTyped;
    std::string m_strExpanded;
    std::string m_strParsed;
    std::string m_strWorking;  // consumed by the expansion passes
    TermList m_terms;
    std::vector<ElementCount> m_counts;  // every count read
    FormulaError m_error = FormulaError::Bad;
};

}  // namespace quarvex
