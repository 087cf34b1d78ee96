// SPDX-License-Identifier: MIT
// quarvex-cli --find MZ: the formulas whose ion lies within a tolerance of a measured m/z.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/compare_output.h"
#include "engine/formula_finder.h"
#include "engine/ion.h"

namespace quarvex::cli {

// The options that only --find reads; any of them without --find is a usage error.
inline constexpr const char* kFindOnlyOptions[] = {"--mda",      "--ranges", "--rules",
                                                   "--no-rules", "--rdbe",   "--top"};

// --find and its options as given on the command line.
struct FindTexts {
    std::string mz;  // "195.0877", "195.0877,217.0696" or "-" (standard input)
    std::string ppm;
    std::string mda;
    std::string ranges;
    std::string rules;
    bool bNoRules = false;
    std::string rdbe;
    std::string top;
    std::vector<std::string> given;  // which of kFindOnlyOptions and --ppm were given
    std::string format = "table";    // table, csv or json
    std::vector<Ion> ions;           // --ion; none: the m/z is a neutral mass in Da
    // --compare FILE and the comparison's options (file empty: no comparison). Its ppm is
    // the --ppm text, the tolerance of both the search and the matching.
    CompareOptions compare;
};

struct FindOptions {
    std::vector<double> targets;  // from the command line; empty with bStdin
    std::vector<std::string> targetTexts;
    bool bStdin = false;
    FinderOptions finder;
    std::vector<FinderIon> ions;  // one block per target per ion
    std::string format = "table";
    // With --compare: every candidate is scored before --top (`top`; finder.maxResults 0).
    bool bCompare = false;
    std::string compareFile;
    ComparisonSetup compare;
    bool bIonGiven = false;  // else the ion comes from the measured spectrum
    std::size_t top = 0;     // 0: all
};

// Checks and reads the texts. Empty when they are good, else the usage message that names
// the option and the problem ("--ranges: 'C5-2' is empty: 5 is above 2").
std::string CheckFindOptions(const FindTexts& texts, FindOptions& options);

// Runs the searches and writes one block per target and ion to `out`, messages to `err`.
// Returns the exit status: 0; 1 when a search was cut at its bound or the output failed;
// 2 when a line of standard input is not an m/z (the other lines are still searched).
int RunFind(const FindOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quarvex::cli
