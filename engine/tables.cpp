// SPDX-License-Identifier: MIT
#include "engine/tables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quarvex {

const IsotopeEntry* LinkElementIsotopes(std::span<ElementEntry> elements,
                                        const IsotopeEntry* firstIsotope) {
    const IsotopeEntry* cursor = firstIsotope;
    for (ElementEntry& element : elements) {
        element.isotopes = cursor;
        cursor += element.isotopeCount;
    }
    return cursor;
}

namespace {

std::array<ElementEntry, kElementCount> MakeLinkedElements() {
    std::array<ElementEntry, kElementCount> rows{};
    std::copy(std::begin(kElementTable), std::end(kElementTable), rows.begin());
    LinkElementIsotopes(rows, kIsotopeTable);
    return rows;
}

}  // namespace

std::span<const ElementEntry, kElementCount> Elements() {
    static const std::array<ElementEntry, kElementCount> linked = MakeLinkedElements();
    return linked;
}

namespace {

// Every symbol is one uppercase letter and at most one lowercase letter, so the lookup is a
// 26 x 27 grid (column 0: no second letter) holding the first row with that symbol.
struct SymbolGrid {
    std::array<std::array<std::uint8_t, 27>, 26> number{};
    SymbolGrid() {
        const auto rows = Elements();
        for (int i = kElementCount - 1; i >= 0; --i) {  // backwards: the first row wins
            const char* s = rows[i].symbol;
            const int second = s[1] == '\0' ? 0 : s[1] - 'a' + 1;
            number[s[0] - 'A'][second] = static_cast<std::uint8_t>(i + 1);
        }
    }
};

}  // namespace

int FindElement(std::string_view symbol) {
    static const SymbolGrid grid;
    if (symbol.empty() || symbol.size() > 2) return 0;
    const char first = symbol[0];
    if (first < 'A' || first > 'Z') return 0;
    int second = 0;
    if (symbol.size() == 2) {
        if (symbol[1] < 'a' || symbol[1] > 'z') return 0;
        second = symbol[1] - 'a' + 1;
    }
    return grid.number[first - 'A'][second];
}

const char* FindAbbreviation(std::string_view abbreviation) {
    for (const AbbreviationEntry& row : kAbbreviationTable) {
        if (abbreviation == row.abbreviation) return row.formula;
    }
    return nullptr;
}

}  // namespace quarvex
