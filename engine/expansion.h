// SPDX-License-Identifier: MIT
// Bracket and period expansion: cuts groups and hydrate-style parts out of the working
// formula and feeds them, scaled, to the term builder.
#pragma once

#include <string>

#include "engine/terms.h"

namespace quarvex {

// One bracket pass over `working`. Expands the innermost group at the first ")" and removes
// it with its multiplier; a nested group is replaced by its flat formula for a later pass.
// Every pass removes at least one bracket, so repeating it while "(" remains ends.
void ExpandBracketGroup(std::string& working, TermList& terms);

// One period pass: ".5H2O" adds 5 x H2O to `terms` and is removed from `working`.
void ExpandPeriodPart(std::string& working, TermList& terms);

// The expanded formula: the terms' texts joined; an empty list leaves `formula` unchanged.
void RebuildFormula(const TermList& terms, std::string& formula);

// The whole expansion as a calculation runs it: clear, bracket passes, period passes,
// the rest, rebuild. `working` is consumed.
void ExpandFormula(std::string& working, TermList& terms, std::string& formula);

}  // namespace quarvex
