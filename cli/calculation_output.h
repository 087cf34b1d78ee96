// SPDX-License-Identifier: MIT
// quarvex-cli's calculation: each formula's pattern and weights at unit resolution, as the
// report (SaveAs), the table (Copy table), csv or json.
#pragma once

#include <iosfwd>

#include "cli/options.h"

namespace quarvex::cli {

// The calculation's run (and --abbreviations, --elements): every formula as every --ion, in
// the format of --format, to standard output or -o.
Outcome RunCalculation(const CliOptions& options, std::istream& in, std::ostream& out,
                       std::ostream& err);

}  // namespace quarvex::cli
