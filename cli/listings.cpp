// SPDX-License-Identifier: MIT
#include "cli/listings.h"

#include <algorithm>

#include "cli/output.h"
#include "engine/tables.h"

namespace quarvex::cli {

void AppendAbbreviationList(std::string& out) {
    out += "Abbreviation  Formula      Description\n";
    for (int i = 0; i < kAbbreviationCount; ++i) {
        const AbbreviationEntry& entry = kAbbreviationTable[i];
        std::string line = entry.abbreviation;
        line.resize(std::max<size_t>(line.size() + 1, 14), ' ');
        line += entry.formula;
        line.resize(std::max<size_t>(line.size() + 1, 27), ' ');
        for (const char* c = entry.description; *c != '\0'; ++c) {
            line += *c == '\xA0' ? ' ' : *c;  // the tables' non-breaking spaces
        }
        if (FindElement(entry.abbreviation) != 0) {
            line += " (unused: ";
            line += entry.abbreviation;
            line += " is the element)";
        } else if (FindAbbreviation(entry.abbreviation) != entry.formula) {
            line += " (unused: an earlier row has the name)";
        }
        out += line;
        out += '\n';
    }
}

void AppendElementList(std::string& out) {
    out += "No  Symbol  Monoisotopic (Da)  Average (Da)\n";
    for (int e = 1; e <= kElementCount; ++e) {
        const ElementEntry& element = ElementAt(e);
        std::string line = std::to_string(e);
        line.insert(0, line.size() < 2 ? 2 - line.size() : 0, ' ');
        line += "  ";
        line += element.symbol;
        line.resize(12, ' ');
        AppendShortest(line, element.mostAbundantMass);
        line.resize(std::max<size_t>(line.size() + 1, 31), ' ');
        AppendShortest(line, element.averageMass);
        out += line;
        out += '\n';
    }
}

}  // namespace quarvex::cli
