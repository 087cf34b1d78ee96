// SPDX-License-Identifier: MIT
// quarvex-cli at high resolution: --fine lists the isotopologues, --resolution the centroids
// at a resolving power, --profile the sampled curve.
#pragma once

#include <iosfwd>

#include "cli/options.h"

namespace quarvex::cli {

// --fine and --resolution (options.highRes): every formula as every --ion, in the format of
// --format, to standard output or -o; --abbreviations and --elements before them.
Outcome RunHighRes(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace quarvex::cli
