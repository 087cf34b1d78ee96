// SPDX-License-Identifier: MIT
// quarvex-cli --print-table FILE.pdf: the results table of each formula printed by the list
// printer, as "Print Table" prints it, one listing after another into one PDF, with the
// stored print options. The rendering module, and with it Qt, is loaded only here.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ion.h"

namespace quarvex::cli {

struct PrintTableOptions {
    std::string file;
    std::string limit = "0.000001";
    std::string charge = "neutral";
    std::vector<std::string> formulas;
    std::vector<Ion> ions;  // --ion: each formula is printed as each of these ions
};

// Whether FILE ends in .pdf (in any case) after a name.
bool IsPdfFile(std::string_view file);

// Calculates each formula as the window does and prints its table. A formula that fails
// gets no listing. Returns the exit status: 0, or 1 when a formula failed, nothing could be
// printed or the file could not be written (then nothing is left at FILE).
int RunPrintTable(const PrintTableOptions& options, std::istream& in, std::ostream& err);

}  // namespace quarvex::cli
