// SPDX-License-Identifier: MIT
#include "engine/formula.h"

#include <cstdint>
#include <limits>

#include "engine/expansion.h"
#include "engine/tables.h"

namespace quarvex {

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view FormulaErrorText(FormulaError error) {
    switch (error) {
        case FormulaError::None:
            break;
        case FormulaError::Bad:
            return kBadFormulaText;
        case FormulaError::TooLarge:
            return kFormulaTooLargeText;
    }
    return {};
}

FormulaError ParseElementCounts(std::string_view text, std::vector<ElementCount>& counts) {
    counts.clear();
    enum class State { Start, OneLetter, TwoLetters, Count };
    State state = State::Start;
    char symbol[3] = {};
    int element = 0;
    std::int64_t count = 0;
    const auto find = [&] {
        element = FindElement(symbol);
        return element != 0;
    };
    const auto append = [&](std::int64_t n) {
        counts.push_back(ElementCount{element, static_cast<std::int32_t>(n)});
    };

    for (const char c : text) {
        switch (state) {
            case State::Start:
                if (!IsUpper(c)) return FormulaError::Bad;
                symbol[0] = c;
                symbol[1] = '\0';
                state = State::OneLetter;
                break;
            case State::OneLetter:
                if (IsUpper(c)) {
                    if (!find()) return FormulaError::Bad;
                    append(1);
                    symbol[0] = c;
                } else if (IsLower(c)) {
                    symbol[1] = c;
                    symbol[2] = '\0';
                    if (!find()) return FormulaError::Bad;
                    state = State::TwoLetters;
                } else if (IsDigit(c)) {
                    if (!find()) return FormulaError::Bad;
                    count = c - '0';
                    state = State::Count;
                } else {
                    return FormulaError::Bad;
                }
                break;
            case State::TwoLetters:
                if (IsUpper(c)) {
                    if (!find()) return FormulaError::Bad;
                    append(1);
                    symbol[0] = c;
                    symbol[1] = '\0';
                    state = State::OneLetter;
                } else if (IsDigit(c)) {
                    count = c - '0';
                    state = State::Count;
                } else {
                    return FormulaError::Bad;
                }
                break;
            case State::Count:
                if (IsUpper(c)) {
                    append(count);
                    symbol[0] = c;
                    symbol[1] = '\0';
                    state = State::OneLetter;
                } else if (IsDigit(c)) {
                    count = count * 10 + (c - '0');
                    if (count > std::numeric_limits<std::int32_t>::max()) {
                        return FormulaError::TooLarge;
                    }
                } else {
                    return FormulaError::Bad;
                }
                break;
        }
    }
    if (state == State::Start) return FormulaError::Bad;
    if (state != State::Count) count = 1;
    if (!find()) return FormulaError::Bad;
    append(count);
    return FormulaError::None;
}

void Formula::Read(std::string_view typed) {
    m_strTyped = typed;
    m_strExpanded = typed;
    m_strWorking = typed;
    ExpandFormula(m_strWorking, m_terms, m_strExpanded);
    m_strParsed = m_strExpanded;
    std::erase(m_strParsed, ' ');
    m_error = ParseElementCounts(m_strParsed, m_counts);
}

}  // namespace quarvex
