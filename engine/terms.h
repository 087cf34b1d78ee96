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

// A term that was not read as written looks: its symbol dropped ("O6x" read as the unknown
// symbol Ox, 6 atoms), or digit runs that a skipped character or the symbol itself kept apart
// joined into one count ("[13C]6" read as C136: runs 13 and 6; "2H2" as H22). The result is
// the same as without the note: it only tells what the lenient reading did.
struct TermNote {
    enum class Kind { Dropped, JoinedCount };
    Kind kind = Kind::Dropped;
    std::string written;            // the term as typed, skipped characters included: "[13C]6"
    std::string symbol;             // "Ox", "C"; empty for digits without a letter ("(2)")
    std::string countText;          // the count as read: "6", "136"
    std::int32_t count = 0;         // atoms as read (times a group's multiplier)
    std::vector<std::string> runs;  // the digit runs that make countText: {"13", "6"}
    std::string skipped;            // the skipped characters within `written`, each once: "[]"
    friend bool operator==(const TermNote&, const TermNote&) = default;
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
        m_notes.clear();
    }

    const std::vector<FormulaTerm>& Terms() const { return m_terms; }
    bool Empty() const { return m_terms.empty(); }
    // The terms' texts joined without separators: "C2H6O".
    std::string JoinedText() const;

    // What AddTerm dropped since the last ClearTerms: each unknown symbol once, in order of
    // appearance ("M" of "DMSO"); the digits when a term had no letter at all ("(2)").
    const std::vector<std::string>& Dropped() const { return m_dropped; }
    // Adds what `other` dropped, and its notes (a nested group built into a list of its own).
    void AddDroppedFrom(const TermList& other);
    // Every term dropped or read with joined digit runs since the last ClearTerms, in order of
    // reading, each once.
    const std::vector<TermNote>& Notes() const { return m_notes; }

  private:
    template <typename Finish>
    void Build(std::string_view text, Finish finish);
    void NoteDropped(const std::string& what);
    void AddNote(TermNote note);

    std::vector<FormulaTerm> m_terms;
    std::vector<std::string> m_dropped;
    std::vector<TermNote> m_notes;
    // How the term being finished was written, while Build hands it to AddTerm.
    const TermNote* m_pReading = nullptr;
};

}  // namespace quarvex
