// SPDX-License-Identifier: MIT
#include "engine/expansion.h"

#include "engine/numbers.h"

namespace quarvex {

namespace {

// Number of decimal digits starting at `pos`.
size_t DigitRun(const std::string& text, size_t pos) {
    size_t n = 0;
    while (pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9') ++n;
    return n;
}

}  // namespace

void ExpandBracketGroup(std::string& working, TermList& terms) {
    size_t open = working.find('(');
    if (open == std::string::npos) return;
    const size_t second = working.find('(', open + 1);
    const size_t close = working.find(')');

    if (close == std::string::npos) {  // an unmatched "(" simply disappears
        working.erase(open, 1);
        return;
    }
    if (close < open) {  // a ")" before the first "(" disappears the same way: H)2(O -> H2(O
        working.erase(close, 1);
        return;
    }
    const bool nested = second != std::string::npos && second < close;
    if (nested) open = working.rfind('(', close);

    const std::string group = working.substr(open + 1, close - open - 1);
    const size_t digits = DigitRun(working, close + 1);
    const std::int32_t multiplier =
        DigitsToInt(std::string_view(working).substr(close + 1, digits));
    const size_t length = close - open + 1 + digits;

    if (!nested) {
        terms.BuildScaledTerms(group, multiplier);
        working.erase(open, length);
    } else {
        TermList inner;
        inner.BuildScaledTerms(group, multiplier);
        terms.AddDroppedFrom(inner);
        working.replace(open, length, inner.JoinedText());
    }
}

void ExpandPeriodPart(std::string& working, TermList& terms) {
    const size_t period = working.find('.');
    if (period == std::string::npos) return;
    const size_t digits = DigitRun(working, period + 1);
    const std::int32_t multiplier =
        digits == 0 ? 1 : DigitsToInt(std::string_view(working).substr(period + 1, digits));
    const size_t partStart = period + 1 + digits;
    size_t partEnd = working.find('.', partStart);
    if (partEnd == std::string::npos) partEnd = working.size();

    terms.BuildScaledTerms(std::string_view(working).substr(partStart, partEnd - partStart),
                           multiplier);
    working.erase(period, partEnd - period);
}

void RebuildFormula(const TermList& terms, std::string& formula) {
    std::string joined = terms.JoinedText();
    if (!joined.empty()) formula = std::move(joined);
}

void ExpandFormula(std::string& working, TermList& terms, std::string& formula) {
    terms.ClearTerms();
    while (!working.empty() && working.find('(') != std::string::npos) {
        ExpandBracketGroup(working, terms);
    }
    while (!working.empty() && working.find('.') != std::string::npos) {
        ExpandPeriodPart(working, terms);
    }
    terms.BuildTerms(working);
    RebuildFormula(terms, formula);
}

}  // namespace quarvex
