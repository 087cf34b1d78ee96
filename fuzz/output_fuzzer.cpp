// SPDX-License-Identifier: MIT
// Typed formulas and a limit through quarvex-cli in-process: the rows, the sort, the report,
// the table copy, csv and json, all from the code the window uses.
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"
#include "engine/expansion.h"
#include "fuzz/fuzz_input.h"

namespace {

// Atoms of a formula after expansion. Formulas with many atoms take long to convolve; the
// calculation fuzzer covers those, here they would only slow the search down.
long long ExpandedAtoms(const std::string& typed) {
    std::string working = typed;
    std::string formula = typed;
    quarvex::TermList terms;
    quarvex::ExpandFormula(working, terms, formula);
    long long atoms = 0;
    for (const quarvex::FormulaTerm& term : terms.Terms()) atoms += term.count;
    return atoms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const char* format = data.PickValueInArray({"report", "table", "csv", "json"});
    const quarvex::fuzz::TypedInput input = quarvex::fuzz::ReadTypedInput(data);

    // Several formulas, one a line, as from standard input.
    std::istringstream lines(input.formula);
    for (std::string line; std::getline(lines, line);) {
        if (ExpandedAtoms(line) > 1000) return 0;
    }
    const char* charge = input.charge == quarvex::kPositive   ? "positive"
                         : input.charge == quarvex::kNegative ? "negative"
                                                              : "neutral";
    const std::vector<const char*> argv = {"quarvex-cli", "--limit", input.limit.c_str(),
                                           "--charge", charge, "--format", format, "-"};
    std::istringstream in(input.formula);
    std::ostringstream out;
    std::ostringstream err;
    const int status = quarvex::cli::RunQuarvexCli(static_cast<int>(argv.size()), argv.data(),
                                                   in, out, err);
    if (status != 0 && status != 1 && status != 2) std::abort();
    // A run that reports success has written something for every formula it read; lines of
    // blank lines, white space only, are skipped.
    if (status == 0 && out.str().empty()) {
        for (const char c : input.formula) {
            if (!std::isspace(static_cast<unsigned char>(c))) std::abort();
        }
    }
    return 0;
}
