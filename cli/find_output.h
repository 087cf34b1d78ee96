// SPDX-License-Identifier: MIT
// quarvex-cli --find MZ: the formulas whose ion lies within a tolerance of a measured m/z.
#pragma once

#include <iosfwd>

#include "cli/options.h"

namespace quarvex::cli {

// Runs the searches (options.find) and writes one block per target and ion to `out`, messages
// to `err`. CalculationFailed when a search was cut at its bound or could not be scored,
// OutputFailed when the spectrum could not be read or the output written; UsageError when a
// line of standard input is not an m/z (the other lines are still searched).
Outcome RunFind(const FindOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quarvex::cli
