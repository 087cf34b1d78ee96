// SPDX-License-Identifier: MIT
// Ions as mass spectrometrists write them: [M+H]+, [M+2H]2+, [M-H]-, [2M+Na]+, [M+H-H2O]+.
// An ion names a neutral composition (k x M, plus the added formulas, minus the lost ones)
// and a charge z; its pattern is the composition's pattern with z electron masses taken away
// (given, for anions) and the masses divided by |z|: m/z.
//
// Worked example, caffeine C8H10N4O2 as [M+H]+: the composition is C8H11N4O2, monoisotopic
// 195.088201 Da, less one electron (0.000549 Da): m/z 195.087652.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isotope_pattern.h"

namespace quarvex {

struct IonTerm {
    int sign = 1;            // +1 added, -1 lost
    std::int32_t count = 1;  // the leading count: "+2H" adds 2 x H
    std::string formula;     // as written, read like a typed formula
};

struct Ion {
    std::int32_t multiplier = 1;  // k in [kM...]
    std::vector<IonTerm> terms;
    int charge = 0;  // signed z: 2 for "2+", -1 for "-"; never 0
};

inline constexpr int kMaxIonCharge = 10000;
// The caption of the message box that shows why an ion could not be made.
inline constexpr std::string_view kIonErrorCaption = "Ion Error";
inline constexpr std::int32_t kMaxIonMultiplier = 100000;

// Reads `text` by the grammar
//   "[" [count] "M" { ("+" | "-") [count] FORMULA } "]" [count] ("+" | "-")
// where FORMULA runs to the next "+", "-" or "]". Blanks are skipped. False, with a message
// that names the problem in `error`, for anything else, a count of 0 or a charge of 0.
bool ParseIon(std::string_view text, Ion& ion, std::string& error);

// The ion's neutral composition for the molecule `molecule` (as typed: brackets, periods and
// abbreviations are read as in a calculation) as a flat formula text, "C8H11N4O2": the
// elements in order of first appearance, the molecule's first, each with its count written
// out unless it is 1, elements whose count comes to 0 left out. False, with a message in `error`,
// when a loss takes more atoms of an element than the ion has, when nothing is left, when an added
// or lost formula has no element, or when a count grows beyond what a formula can hold.
// `dropped` (may be null) receives the symbols that were neither element nor abbreviation.
bool IonComposition(const Ion& ion, std::string_view molecule, std::string& composition,
                    std::string& error, std::vector<std::string>* dropped = nullptr);

// m/z of a neutral mass for charge z: (mass - z x electron mass) / |z|, in double. For z = 1
// this is mass - electron mass exactly, as the positive charge state gives it.
inline double MassToCharge(double mass, int charge) {
    const double shifted = mass - static_cast<double>(charge) * kElectronMass;
    const int z = std::abs(charge);
    return z == 1 ? shifted : shifted / static_cast<double>(z);
}

// The ion written back in its usual form: "[M+H]+", "[2M+Na]+", "[M+2H]2+".
std::string IonText(const Ion& ion);

}  // namespace quarvex
