// SPDX-License-Identifier: MIT
// quarvex-cli --format summary: one csv row per formula (per ion) with its weights and notes.
#pragma once

#include <iosfwd>

#include "cli/options.h"
#include "cli/quarvex_cli.h"

namespace quarvex::cli {

// The calculation and --resolution (centroids) with --format summary: a header line
// "formula,expanded,ion,monoisotopic,average,most_abundant,notes", then one row per formula
// as each ion, written out as each formula is done (formulas from standard input stream).
// The weights are the unit pattern's (m/z for an ion); most_abundant is the m/z of the
// tallest peak: of the unit pattern, or at --resolution of the tallest centroid. A formula
// that fails writes no row (its message on standard error).
Outcome RunSummary(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace quarvex::cli
