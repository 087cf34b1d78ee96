// SPDX-License-Identifier: MIT
#include "engine/ion.h"

#include <limits>
#include <utility>

#include "engine/expansion.h"
#include "engine/terms.h"

namespace quarvex {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits at `pos` into `value` (left unchanged when there are none). False when the
// number exceeds `maximum`.
bool ReadCount(std::string_view text, size_t& pos, std::int64_t maximum, std::int64_t& value,
               bool& present) {
    present = false;
    std::int64_t number = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        present = true;
        number = number * 10 + (text[pos] - '0');
        if (number > maximum) return false;
        ++pos;
    }
    if (present) value = number;
    return true;
}

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

}  // namespace

bool ParseIon(std::string_view input, Ion& ion, std::string& error) {
    std::string text;
    for (char c : input) {
        if (c != ' ' && c != '\t') text += c;
    }
    const std::string_view shown = text;
    ion = Ion{};
    size_t pos = 0;
    if (text.empty() || text[0] != '[') {
        return Fail(error, "Ion must start with '[', as in [M+H]+");
    }
    ++pos;
    std::int64_t multiplier = 1;
    bool present = false;
    if (!ReadCount(shown, pos, kMaxIonMultiplier, multiplier, present)) {
        return Fail(error, "Ion multiplier is too large (at most " +
                               std::to_string(kMaxIonMultiplier) + ")");
    }
    if (present && multiplier == 0) return Fail(error, "Ion multiplier 0: write [M...], [2M...]");
    if (pos >= text.size() || text[pos] != 'M') {
        return Fail(error, "Ion needs M after '[' (optionally with a count, as in [2M+Na]+)");
    }
    ++pos;
    ion.multiplier = static_cast<std::int32_t>(multiplier);

    while (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        IonTerm term;
        term.sign = text[pos] == '+' ? 1 : -1;
        ++pos;
        std::int64_t count = 1;
        if (!ReadCount(shown, pos, std::numeric_limits<std::int32_t>::max(), count, present)) {
            return Fail(error, "Count too large in the ion");
        }
        if (present && count == 0) return Fail(error, "Count 0 in the ion: leave the term out");
        term.count = static_cast<std::int32_t>(count);
        const size_t start = pos;
        while (pos < text.size() && text[pos] != '+' && text[pos] != '-' && text[pos] != ']') {
            ++pos;
        }
        if (pos == start) {
            return Fail(error, std::string("Ion has no formula after '") +
                                   (term.sign > 0 ? "+" : "-") + "'");
        }
        term.formula = text.substr(start, pos - start);
        ion.terms.push_back(std::move(term));
    }
    if (pos >= text.size() || text[pos] != ']') {
        return Fail(error, "Ion needs ']' after its terms, as in [M+H]+");
    }
    ++pos;
    std::int64_t charge = 1;
    if (!ReadCount(shown, pos, kMaxIonCharge, charge, present)) {
        return Fail(error,
                    "Ion charge is too large (at most " + std::to_string(kMaxIonCharge) + ")");
    }
    if (present && charge == 0) return Fail(error, "Ion charge 0: an ion needs a charge");
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) {
        return Fail(error, "Ion needs a charge sign after ']', as in [M+H]+ or [M+2H]2+");
    }
    ion.charge = static_cast<int>(text[pos] == '+' ? charge : -charge);
    ++pos;
    if (pos != text.size()) {
        return Fail(error, "Unexpected '" + text.substr(pos) + "' after the ion's charge");
    }
    return true;
}

bool IonComposition(const Ion& ion, std::string_view molecule, std::string& composition,
                    std::string& error, std::vector<std::string>* dropped) {
    if (dropped) dropped->clear();
    struct Atoms {
        std::string symbol;
        std::int64_t count = 0;
    };
    std::vector<Atoms> atoms;  // in order of first appearance
    const auto add = [&](const TermList& terms, std::int64_t factor) {
        for (const FormulaTerm& term : terms.Terms()) {
            Atoms* found = nullptr;
            for (Atoms& entry : atoms) {
                if (entry.symbol == term.symbol) found = &entry;
            }
            if (!found) {
                atoms.push_back(Atoms{term.symbol, 0});
                found = &atoms.back();
            }
            found->count += factor * term.count;
        }
    };
    const auto expand = [dropped](std::string_view formula, TermList& terms) {
        std::string working(formula);
        std::string expanded;
        ExpandFormula(working, terms, expanded);
        if (dropped)
            dropped->insert(dropped->end(), terms.Dropped().begin(), terms.Dropped().end());
    };

    TermList terms;
    expand(molecule, terms);
    if (terms.Empty()) return Fail(error, "The molecule M has no element");
    add(terms, ion.multiplier);
    for (const IonTerm& term : ion.terms) {
        expand(term.formula, terms);
        if (terms.Empty()) return Fail(error, "No element in '" + term.formula + "' of the ion");
        add(terms, static_cast<std::int64_t>(term.sign) * term.count);
    }

    composition.clear();
    for (const Atoms& entry : atoms) {
        if (entry.count < 0) {
            return Fail(error, "The ion loses more " + entry.symbol + " than it has (" +
                                   std::to_string(entry.count) + " " + entry.symbol + " left)");
        }
        if (entry.count > kMaxTotalAtoms) {
            return Fail(error, "Formula too large");
        }
        if (entry.count == 0) continue;
        composition += entry.symbol;
        if (entry.count != 1) composition += std::to_string(entry.count);
    }
    if (composition.empty()) return Fail(error, "The ion has no atoms left");
    return true;
}

std::string IonText(const Ion& ion) {
    std::string text = "[";
    if (ion.multiplier != 1) text += std::to_string(ion.multiplier);
    text += 'M';
    for (const IonTerm& term : ion.terms) {
        text += term.sign > 0 ? '+' : '-';
        if (term.count != 1) text += std::to_string(term.count);
        text += term.formula;
    }
    text += ']';
    const int z = std::abs(ion.charge);
    if (z != 1) text += std::to_string(z);
    text += ion.charge > 0 ? '+' : '-';
    return text;
}

}  // namespace quarvex
