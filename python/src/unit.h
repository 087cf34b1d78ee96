// SPDX-License-Identifier: MIT
// Formulas and unit-resolution patterns from Python: quarvex.Formula, pattern(), patterns().
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "engine/unit_pattern.h"

namespace quarvex::python {

// quarvex.Formula: a formula read as a calculation reads it, with its weights.
struct FormulaInfo {
    std::string text;                                          // as given
    std::string expanded;                                      // "C2H6O"
    std::vector<std::pair<std::string, std::int32_t>> counts;  // in the expanded order
    double monoisotopic = 0;                                   // Da
    double average = 0;                                        // Da
    std::vector<std::pair<std::string, double>> percents;      // % of the average weight
    std::vector<std::string> dropped;
};

// quarvex.Pattern: one unit-resolution pattern, or (errors="keep") why there is none.
struct PatternResult : Subject {
    double monoisotopic = 0;  // Da, or m/z
    double average = 0;
    std::vector<double> mz;         // Da for a neutral molecule
    std::vector<double> intensity;  // % of the tallest peak, as quarvex-cli prints it
};

// The pattern of `given` (the text as the user gave it) as quarvex-cli's csv calculates it.
// False with result.error set; `interrupts` may cancel it (false, nothing set).
// Thread-safe: each thread uses its own calculator.
bool CalculatePattern(std::string_view given, const Ion* ion, ChargeState charge, float limit,
                      PatternResult& result, Interrupts& interrupts);

}  // namespace quarvex::python
