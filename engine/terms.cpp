// SPDX-License-Identifier: MIT
#include "engine/terms.h"

#include <algorithm>

#include "engine/numbers.h"
#include "engine/tables.h"

namespace quarvex {

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

template <typename Finish>
void TermList::Build(std::string_view text, Finish finish) {
    if (text.empty()) return;
    FormulaTerm pending;
    TermNote reading;  // how `pending` was written
    bool inRun = false;
    const auto done = [&] {
        const std::string symbol = pending.symbol;
        const TermNote* outer = m_pReading;
        m_pReading = &reading;
        finish(pending);  // may move from it
        m_pReading = outer;
        // A dropped term has its note already (AddTerm); a kept one with two digit runs or
        // more gets one here.
        const bool known = FindElement(symbol) != 0 || FindAbbreviation(symbol) != nullptr;
        if (known && reading.runs.size() > 1) {
            reading.kind = TermNote::Kind::JoinedCount;
            reading.symbol = symbol;
            for (const std::string& run : reading.runs) reading.countText += run;
            reading.count = DigitsToInt(reading.countText);
            AddNote(reading);
        }
        reading = TermNote{};
        inRun = false;
    };
    for (const char c : text) {
        if (IsUpper(c)) {
            if (pending.count == 0) {
                pending.symbol += c;
                pending.count = 1;
            } else {
                done();
                pending.symbol.assign(1, c);
                pending.countText.clear();
                pending.text.clear();
                pending.count = 1;
            }
        } else if (IsLower(c)) {
            pending.symbol += c;
        } else if (IsDigit(c)) {
            pending.countText += c;
            if (!inRun) reading.runs.emplace_back();
            reading.runs.back() += c;
        } else if (reading.skipped.find(c) == std::string::npos) {
            reading.skipped += c;
        }
        // anything else (space, bracket, period, sign) is skipped
        inRun = IsDigit(c);
        reading.written += c;
    }
    done();
}

void TermList::BuildTerms(std::string_view text) {
    Build(text, [this](FormulaTerm& term) {
        term.text.assign(term.symbol).append(term.countText);
        // Only an absent count means one atom: a written 0 is zero atoms, as the strict
        // parser reads it, so that weights and pattern describe the same molecule.
        term.count = term.countText.empty() ? 1 : DigitsToInt(term.countText);
        AddTerm(std::move(term));
    });
}

void TermList::BuildScaledTerms(std::string_view text, std::int32_t multiplier) {
    if (multiplier == 0) multiplier = 1;
    Build(text, [this, multiplier](FormulaTerm& term) {
        if (!term.countText.empty()) {
            term.count = SaturatingMultiply(term.count, DigitsToInt(term.countText));
        }
        term.count = SaturatingMultiply(term.count, multiplier);
        if (term.count > 1) term.countText = std::to_string(term.count);
        term.text.assign(term.symbol).append(term.countText);
        AddTerm(std::move(term));
    });
}

void TermList::AddTerm(FormulaTerm pending) {
    for (FormulaTerm& existing : m_terms) {
        if (existing.symbol == pending.symbol) {
            pending.count = SaturatingAdd(pending.count, existing.count);
            pending.countText = std::to_string(pending.count);
            pending.text.assign(pending.symbol).append(pending.countText);
            existing = std::move(pending);
            return;
        }
    }
    if (FindElement(pending.symbol) != 0) {
        m_terms.push_back(std::move(pending));
        return;
    }
    if (const char* formula = FindAbbreviation(pending.symbol)) {
        BuildScaledTerms(formula, DigitsToInt(pending.countText));
        return;
    }
    NoteDropped(pending.symbol.empty() ? pending.countText : pending.symbol);
    if (m_pReading != nullptr && !(pending.symbol.empty() && pending.countText.empty())) {
        TermNote note = *m_pReading;
        note.kind = TermNote::Kind::Dropped;
        note.symbol = pending.symbol;
        note.countText = pending.countText;
        note.count = pending.symbol.empty() ? 0 : pending.count;
        AddNote(std::move(note));
    }
}

void TermList::AddNote(TermNote note) {
    if (std::find(m_notes.begin(), m_notes.end(), note) == m_notes.end()) {
        m_notes.push_back(std::move(note));
    }
}

void TermList::NoteDropped(const std::string& what) {
    if (what.empty()) return;  // only skipped characters: nothing to tell
    if (std::find(m_dropped.begin(), m_dropped.end(), what) == m_dropped.end()) {
        m_dropped.push_back(what);
    }
}

void TermList::AddDroppedFrom(const TermList& other) {
    for (const std::string& what : other.m_dropped) NoteDropped(what);
    for (const TermNote& note : other.m_notes) AddNote(note);
}

std::string TermList::JoinedText() const {
    std::string joined;
    for (const FormulaTerm& term : m_terms) joined += term.text;
    return joined;
}

}  // namespace quarvex
