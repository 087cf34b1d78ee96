// SPDX-License-Identifier: MIT
// The built-in element, isotope and abbreviation tables.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quarvex {

struct IsotopeEntry {
    double mass;      // Da
    float abundance;  // fraction of 1, single precision, used as stored (no normalising)
};

struct ElementEntry {
    const char* symbol;            // "H", "He": one uppercase letter, optionally one lowercase
    std::int32_t isotopeCount;     // 1 to 10
    const IsotopeEntry* isotopes;  // first row of the element's run; linked at start-up
    double mostAbundantMass;       // Da, mass of the most abundant isotope (boron: 11.0093055)
    float averageMass;             // Da, single precision
};

struct AbbreviationEntry {
    const char* abbreviation;  // "Ala", "Tbdms"
    const char* formula;       // "C3H5NO"
    const char* description;   // not read by the program
};

inline constexpr int kElementCount = 95;
inline constexpr int kIsotopeCount = 299;
inline constexpr int kAbbreviationCount = 108;

extern const IsotopeEntry kIsotopeTable[kIsotopeCount];
extern const ElementEntry kElementTable[kElementCount];  // as compiled, links empty
extern const AbbreviationEntry kAbbreviationTable[kAbbreviationCount];

// Walks the element rows in order with a cursor over the isotope rows, setting each row's
// `isotopes` to the cursor and advancing it by the row's `isotopeCount`. Returns the cursor
// after the walk (one past the last isotope row when the counts are right).
const IsotopeEntry* LinkElementIsotopes(std::span<ElementEntry> elements,
                                        const IsotopeEntry* firstIsotope);

// The element table with its isotope links set (linked once, on first use).
std::span<const ElementEntry, kElementCount> Elements();

// Element number (row position counted from 1) of a symbol, exact and case-sensitive;
// 0 when no row has it. "Al" -> 14, "AL" -> 0, "Ala" -> 0.
int FindElement(std::string_view symbol);

// The element row of an element number 1..95.
inline const ElementEntry& ElementAt(int elementNumber) { return Elements()[elementNumber - 1]; }

// Formula text of an abbreviation (exact, case-sensitive, first row wins); nullptr when none.
const char* FindAbbreviation(std::string_view abbreviation);

}  // namespace quarvex
