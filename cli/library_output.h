// SPDX-License-Identifier: MIT
// quarvex-cli --library: the isotope patterns of a list of compounds as MSP, MGF or csv.
#pragma once

#include <iosfwd>

#include "cli/options.h"

namespace quarvex::cli {

// Reads the csv file of options.libraryFile a row at a time (a header naming the columns,
// then one compound a row) and writes each compound as each of its ions, at unit resolution
// (--limit) or as centroids at --resolution, in --format msp, mgf or csv, to standard output
// or -o. A row that fails is reported with its line number ("compounds.csv:7: ...") and the
// others go on; the status is then 1.
Outcome RunLibrary(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace quarvex::cli
