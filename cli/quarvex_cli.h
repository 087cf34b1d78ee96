// SPDX-License-Identifier: MIT
// quarvex-cli as a function, so that the tests and the benchmark run it in-process.
#pragma once

#include <iosfwd>

namespace quarvex::cli {

// What a run comes to; ExitCode is the one place that turns it into the exit status.
enum class Outcome {
    Success,            // every formula calculated, the output written
    CalculationFailed,  // at least one formula failed; the others were written
    OutputFailed,       // the output could not be written; no partial file is left
    UsageError,         // bad options or no formula
};
int ExitCode(Outcome outcome);

// Runs the tool with `argv` (argv[0] is the program name): formulas named "-" are read from
// `in`, results go to `out` (or the -o file), messages to `err`. Returns the exit status.
int RunQuarvexCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace quarvex::cli
