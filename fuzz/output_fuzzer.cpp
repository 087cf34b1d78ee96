// SPDX-License-Identifier: MIT
// Typed formulas and a limit through quarvex-cli in-process: the rows, the sort, the report,
// the table copy, csv and json, all from the code the window uses. The formulas come on
// standard input or as command-line arguments, where the option parser sees them first.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"
#include "engine/expansion.h"
#include "engine/formula_text.h"
#include "engine/ion.h"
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

// Atoms of the largest ion composition of `typed` among the ions of `list` (comma-separated,
// as --ion takes them); 0 for ions that do not parse or cannot be made.
long long LargestIonAtoms(const std::string& typed, const std::string& list) {
    long long largest = 0;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        quarvex::Ion ion;
        std::string error;
        std::string composition;
        if (quarvex::ParseIon(std::string_view(list).substr(start, comma - start), ion, error) &&
            quarvex::IonComposition(ion, typed, composition, error)) {
            largest = std::max(largest, ExpandedAtoms(composition));
        }
        start = comma + 1;
    }
    return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const char* format = data.PickValueInArray({"report", "table", "csv", "json"});
    const bool asArguments = data.ConsumeBool();
    const quarvex::fuzz::TypedInput input = quarvex::fuzz::ReadTypedInput(data);
    // --ion with a list that is a usual ion, a few of them, or any text.
    std::string ions;
    if (data.ConsumeBool()) {
        ions = data.ConsumeBool() ? std::string(data.PickValueInArray(
                                        {"[M+H]+", "[M+Na]+,[M-H]-", "[M+2H]2+", "[2M+NH4]+",
                                         "[M+H-H2O]+", "[M]+,[M]-", "[M+Cl]-,[3M-2H]2-"}))
                                  : data.ConsumeRandomLengthString(64);
        ions.resize(std::min(ions.size(), ions.find('\0')));  // an argument ends at a NUL
    }

    // High resolution (--fine, --resolution, --profile) in place of --limit, with usual
    // bounds, edge values and any text.
    const bool highRes = data.ConsumeBool();
    std::vector<std::string> highResArgs;
    if (highRes) {
        const auto pick = [&](const std::vector<std::string>& usual) {
            return data.ConsumeBool()
                       ? usual[data.ConsumeIntegralInRange<size_t>(0, usual.size() - 1)]
                       : data.ConsumeRandomLengthString(16);
        };
        switch (data.ConsumeIntegralInRange(0, 3)) {
            case 0:
                highResArgs = {"--fine", "--coverage",
                               pick({"0.9", "0.99", "0.999", "0", "1", "nan", "-0.5", "1e-300"})};
                break;
            case 1:
                highResArgs = {"--fine", "--threshold",
                               pick({"0.01", "1", "1e-4", "0", "1.5", "inf", "5e-324"})};
                break;
            default:
                highResArgs = {"--resolution",
                               pick({"60000", "500000@200", "1e8", "1", "0", "-1", "nan", "1e9",
                                     "60000@0", "1e4@1e-300"}),
                               "--instrument", pick({"tof", "orbitrap", "fticr", "", "quad"})};
                if (data.ConsumeBool()) highResArgs.push_back("--profile");
                break;
        }
        for (std::string& arg : highResArgs) arg.resize(std::min(arg.size(), arg.find('\0')));
    }
    // Several formulas, one a line, as from standard input or as arguments (an argument ends
    // at a NUL byte, as the system passes it).
    std::vector<std::string> formulas;
    std::istringstream lines(input.formula);
    for (std::string line; std::getline(lines, line);) {
        const std::string typed = quarvex::NormalizeFormulaText(line);
        // high resolution: kept small, a resolving power of 1e8 lists every isotopologue
        const long long atomLimit = highRes ? 200 : 1000;
        if (ExpandedAtoms(typed) > atomLimit) return 0;
        if (!ions.empty() && LargestIonAtoms(typed, ions) > (highRes ? 200 : 3000)) return 0;
        if (asArguments) formulas.push_back(line.substr(0, line.find('\0')));
    }
    const char* charge = input.charge == quarvex::kPositive   ? "positive"
                         : input.charge == quarvex::kNegative ? "negative"
                                                              : "neutral";
    std::vector<const char*> argv = {"quarvex-cli", "--format", format};
    if (!highRes) argv.insert(argv.end(), {"--limit", input.limit.c_str()});
    for (const std::string& arg : highResArgs) argv.push_back(arg.c_str());
    if (ions.empty()) {
        argv.insert(argv.end(), {"--charge", charge});
    } else {
        argv.insert(argv.end(), {"--ion", ions.c_str()});
    }
    argv.push_back("--");
    if (asArguments) {
        for (const std::string& formula : formulas) argv.push_back(formula.c_str());
    } else {
        argv.push_back("-");
    }
    std::istringstream in(asArguments ? std::string() : input.formula);
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        quarvex::cli::RunQuarvexCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    if (status != 0 && status != 1 && status != 2) std::abort();
    if (status != 0) return 0;
    const std::string output = out.str();
    if (!asArguments) {
        // A run that reports success has written something for every formula it read; lines
        // of white space only are skipped.
        if (output.empty()) {
            for (const char c : input.formula) {
                if (!std::isspace(static_cast<unsigned char>(c))) std::abort();
            }
        }
        return 0;
    }
    // Every argument reached the calculation as one formula, exactly as given ("-" reads
    // the empty standard input): the report names it in its title line.
    if (std::string(format) != "report" || !ions.empty() || highRes) return 0;
    size_t at = 0;
    for (const std::string& formula : formulas) {
        if (formula == "-") continue;
        const std::string title =
            "Isotope Pattern Report for   : " + quarvex::NormalizeFormulaText(formula) + "     -> ";
        at = output.find(title, at);
        if (at == std::string::npos) std::abort();
        at += title.size();
    }
    return 0;
}
