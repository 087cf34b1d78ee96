// SPDX-License-Identifier: MIT
// The lenient term builder: formula text -> merged list of element terms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex {

struct FormulaTerm {
    std::string text;        // symbol + countText, as written back into the expanded formula
    std::string symbol;      // uppercase letter and the lowercase letters after it
    std::string countText;   // digits as written, or the count written back after a merge
    std::int32_t count = 0;  // atoms; 0 while no uppercase letter has been seen
};

// Element terms, each symbol at most once, in order of first appearance.
class TermList {
  public:
    // Working formula: an absent count counts as 1; a written 0 is 0 ("H0" -> count 0).
    void BuildTerms(std::string_view text);
    // Bracket group, period part or abbreviation formula: every count times `multiplier`
    // (0 counts as 1); a count written as 0 stays 0.
    void BuildScaledTerms(std::string_view text, std::int32_t multiplier);
    // Merges the finished pending term into the list, appends it as a new element, expands it
    // as an abbreviation, or drops it.
    void AddTerm(FormulaTerm pending);
    void ClearTerms() {
        m_terms.clear();
        m_dropped.clear();
    }

    const std::vector<FormulaTerm>& Terms() const { return m_terms; }
    bool Empty() const { return m_terms.empty(); }
    // The terms' texts joined without separators: "C2H6O".
    std::string JoinedText() const;

    // What AddTerm dropped since the last ClearTerms: each unknown symbol once, in order of
    // appearance ("M" of "DMSO"); the digits when a term had no letter at all ("(2)").
    const std::vector<std::string>& Dropped() const { return m_dropped; }
    // Adds what `other` dropped (a nested group built into a list of its own).
    void AddDroppedFrom(const TermList& other);

  private:
    template <typename Finish>
    void Build(std::string_view text, Finish finish);
    void NoteDropped(const std::string& what);

    std::vector<FormulaTerm> m_terms;
    std::vector<std::string> m_dropped;
};

}  // namespace quarvex
