// SPDX-License-Identifier: MIT
// quarvex-cli --abbreviations and --elements: the tables the formulas are read with.
#pragma once

#include <string>

namespace quarvex::cli {

// --abbreviations: name, formula and description of every built-in abbreviation, in table
// order. A name that is also an element symbol is read as the element, and a name that an
// earlier row has is never reached: both are marked.
void AppendAbbreviationList(std::string& out);

// --elements: number, symbol, monoisotopic mass (the most abundant isotope) and average
// mass, as the weights use them.
void AppendElementList(std::string& out);

}  // namespace quarvex::cli
