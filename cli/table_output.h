// SPDX-License-Identifier: MIT
// quarvex-cli --print-table FILE.pdf: the results table of each formula printed by the list
// printer, as "Print Table" prints it, one listing after another into one PDF, with the
// stored print options. The rendering module, and with it Qt, is loaded only here.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace quarvex::cli {

// Whether FILE ends in .pdf (in any case) after a name.
bool IsPdfFile(std::string_view file);

// --print-table (options.printTable): calculates each formula (as each --ion) as the window
// does and prints its table. A formula that fails gets no listing: CalculationFailed, as when
// none calculated; OutputFailed when nothing could be printed or the file could not be
// written (then nothing is left at FILE).
Outcome RunPrintTable(const CliOptions& options, std::istream& in, std::ostream& out,
                      std::ostream& err);

}  // namespace quarvex::cli
