// SPDX-License-Identifier: MIT
// One element's isotopes as the fine structure and the profiles model them: abundances
// normalised per element, the most probable composition, a composition's mass and text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"

namespace quarvex::fine {

// An element of the formula with its isotopes of non-zero abundance, abundances normalised
// to sum to 1 (in double, from the table's single-precision values).
struct ElementModel {
    int element = 0;          // the table's row
    const char* symbol = "";  // its element's symbol
    bool bBracketed = false;  // labelled or enriched positions (a row the table added)
    std::int64_t atoms = 0;
    std::vector<double> mass;        // Da
    std::vector<double> logp;        // natural log of the normalised abundance
    std::vector<double> p;           // normalised abundance
    std::vector<int> massNumber;     // 13 for 13C
    int major = 0;                   // index of the most abundant isotope
    std::vector<std::int32_t> mode;  // the most probable composition, once the plan has found it
    double modeLogp = 0;             // its log-probability
};

// The formula's elements in order of first appearance (repeats summed), each with its
// isotopes. `models` is refilled, not replaced, so that a structure used again allocates
// nothing. False with a message for a bad element or count, no atoms, more than
// kMaxTotalAtoms, or an element none of whose isotopes occurs in nature. The isotopes are
// `table`'s rows.
bool BuildModels(std::span<const ElementCount> counts, std::vector<ElementModel>& models,
                 std::string& error, const IsotopeTable& table = IsotopeTable::BuiltIn());

// The mass of the composition `c`, Da.
inline double ConfigMass(const ElementModel& e, const std::int32_t* c) {
    double m = 0;
    for (size_t i = 0; i < e.mass.size(); ++i) m += static_cast<double>(c[i]) * e.mass[i];
    return m;
}

// The most probable composition: the expected counts rounded, then single-atom moves while
// one raises the probability.
std::vector<std::int32_t> ModeConfig(const ElementModel& e);

// "13C2 15N": the isotopes other than the most abundant, in table order. Labelled or
// enriched positions (bBracketed) name every isotope they carry, the most abundant first,
// in brackets: "[13C6]", "[13C5 12C]".
std::string ConfigText(const ElementModel& e, const std::int32_t* c);

}  // namespace quarvex::fine
