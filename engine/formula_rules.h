// SPDX-License-Identifier: MIT
// Chemical rules on the neutral molecule M that remove impossible formulas from a search.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/isotope_pattern.h"

namespace quarvex {

// Each rule is one bit; `--rules rdbe,senior` switches on those two.
enum FormulaRule : unsigned {
    kRuleRdbe = 1u << 0,    // RDBE of M within [rdbeMin, rdbeMax] and an integer
    kRuleLewis = 1u << 1,   // electrons in pairs and every atom bonded: see CheckFormulaRules
    kRuleSenior = 1u << 2,  // Senior's graph conditions
    kRuleRatios = 1u << 3,  // element-to-carbon ratios
};
inline constexpr unsigned kAllFormulaRules = kRuleRdbe | kRuleLewis | kRuleSenior | kRuleRatios;

// An element-to-carbon ratio range: count(element) / count(C) must lie in [min, max].
struct ElementRatio {
    int element = 0;  // element number
    double min = 0;
    double max = 0;
};

struct FormulaRules {
    unsigned rules = kAllFormulaRules;
    // Rings plus double bonds of M. 0..40 keeps every even-electron molecule with up to 40
    // rings and double bonds (benzene 4, caffeine 6, a C60 fullerene 61 needs --rdbe 0-70).
    double rdbeMin = 0;
    double rdbeMax = 40;
};

// The valence a rule uses for an element: C and Si 4, N and P 3, O and S 2, H and the
// halogens 1, and the usual main-group valence of a few others (B 3, Se 2, alkali metals 1,
// ...); 0 for an element without one (a formula holding it fails the valence rules).
int ElementValence(int element);

// Rings plus double-bond equivalents with the valences above:
// RDBE = 1 + sum over atoms (valence - 2) / 2. Caffeine C8H10N4O2: 1 + (8x2 - 10 + 4x1 - 0)/2 = 6.
double Rdbe(std::span<const ElementCount> counts);

// The element-ratio ranges used by kRuleRatios, wide enough to keep nearly all known
// compounds (sugar phosphates, sulfonic acids, perhalogenated pesticides):
// H/C 0-6, N/C 0-4, O/C 0-3, P/C 0-2, S/C 0-3, F/C 0-6, Cl/C 0-4, Br/C 0-4, I/C 0-4, Si/C 0-1.
// A formula without carbon has no ratios and passes this rule.
std::span<const ElementRatio> DefaultElementRatios();

// Whether M (the neutral molecule's element counts, every element at most once) passes the
// switched-on rules. On failure `failed` (may be null) receives the first rule it broke.
//  - rdbe:   Rdbe within [rdbeMin, rdbeMax] and an integer (an even-electron molecule).
//  - lewis:  every electron paired in a bond: the sum of valences is even; and the bonds
//            can hold all atoms together: sum of valences >= 2 x (atoms - 1).
//            CH3 (sum 7) and CH6 (sum 10 < 12) fail.
//  - senior: Senior's three conditions: the sum of valences is even or the number of atoms
//            of odd valence is even; the sum >= 2 x the largest valence; the sum >=
//            2 x (atoms - 1). CH2 (sum 6 < 2 x 4) fails, where lewis lets it pass.
//  - ratios: DefaultElementRatios.
bool CheckFormulaRules(std::span<const ElementCount> counts, const FormulaRules& rules,
                       FormulaRule* failed = nullptr);

// "all", "none", or a comma list of rdbe, lewis, senior, ratios, in any case ("RDBE,Lewis").
// False with a message.
bool ParseRuleList(std::string_view text, unsigned& rules, std::string& error);
// The rule's name as ParseRuleList reads it.
const char* RuleName(FormulaRule rule);

// "MIN-MAX" in rings plus double bonds: "0-40", "-0.5-40", "-2--1". MIN <= MAX, both
// finite and within -1000..1000. False with a message.
bool ParseRdbeRange(std::string_view text, double& min, double& max, std::string& error);

}  // namespace quarvex
