// SPDX-License-Identifier: MIT
#include "cli/quarvex_cli.h"

#include <ostream>
#include <string>

#include "cli/calculation_output.h"
#include "cli/compare_output.h"
#include "cli/find_output.h"
#include "cli/high_res_output.h"
#include "cli/library_output.h"
#include "cli/options.h"
#include "cli/plot_output.h"
#include "cli/table_output.h"

namespace quarvex::cli {

int ExitCode(Outcome outcome) {
    switch (outcome) {
        case Outcome::Success:
            return 0;
        case Outcome::CalculationFailed:
            return 1;
        case Outcome::OutputFailed:
            return 1;
        case Outcome::UsageError:
            return 2;
    }
    return 1;
}

namespace {

// The options each mode takes. The text outputs share theirs; an option with `needs` is taken
// only together with that one.
constexpr AcceptedOption kFindOptions[] = {
    {"--find"},
    {"--ppm"},
    {"--mda"},
    {"--ranges"},
    {"--rules"},
    {"--no-rules"},
    {"--rdbe"},
    {"--top"},
    {"--ion"},
    {"--format"},
    {"-q"},
    {"--compare"},
    {"--spectrum", "--compare"},
    {"--rt", "--compare"},
    {"--noise", "--compare"},
    {"--resolution", "--compare"},
    {"--instrument", "--compare"},
    {"--plot-all", "--compare"},
};
constexpr AcceptedOption kCompareOptions[] = {
    {"--compare"},
    {"--spectrum"},
    {"--rt"},
    {"--noise"},
    {"--ppm"},
    {"--resolution"},
    {"--instrument"},
    {"--ion"},
    {"--format"},
    {"-o"},
    {"-q"},
    {"--plot"},
    {"--page-size", "--plot"},
    {"--dpi", "--plot"},
    {"--plot-all", "--plot"},
    {"FORMULA"},
    // candidates as sequences, labelled
    {"--peptide"},
    {"--dna"},
    {"--rna"},
    {"--fixed-mod"},
    {"--five-prime"},
    {"--three-prime"},
    {"--label"},
    {"--enrich"},
    {"--isotopes"},
};
constexpr AcceptedOption kPrintTableOptions[] = {
    {"--print-table"}, {"--limit"}, {"--charge"}, {"--ion"}, {"-q"}, {"FORMULA"},
};
constexpr AcceptedOption kPlotOptions[] = {
    {"--plot"},
    {"--page-size"},
    {"--dpi"},
    {"--limit"},
    {"--charge"},
    {"--ion"},
    {"-q"},
    {"--resolution"},
    {"--instrument", "--resolution"},
    {"FORMULA"},
    // sequences and labels (the workbench's figure takes no isotope table)
    {"--peptide"},
    {"--dna"},
    {"--rna"},
    {"--fixed-mod"},
    {"--five-prime"},
    {"--three-prime"},
    {"--label"},
    {"--enrich"},
};
// The text modes and the library also take the options that say what each FORMULA is
// (--peptide, --dna, --rna and theirs) and what its atoms carry (--label, --enrich, --isotopes).
constexpr AcceptedOption kFineOptions[] = {
    {"--fine"},
    {"--coverage"},
    {"--threshold"},
    {"--charge"},
    {"--format"},
    {"-o"},
    {"-q"},
    {"--abbreviations"},
    {"--elements"},
    {"--isotope-table"},
    {"--ion"},
    {"--mark-peaks"},
    {"FORMULA"},
    // what each FORMULA is and what its atoms carry
    {"--peptide"},
    {"--dna"},
    {"--rna"},
    {"--fixed-mod"},
    {"--five-prime"},
    {"--three-prime"},
    {"--label"},
    {"--enrich"},
    {"--isotopes"},
};
constexpr AcceptedOption kCentroidOptions[] = {
    {"--resolution"},
    {"--instrument"},
    {"--profile"},
    {"--charge"},
    {"--format"},
    {"-o"},
    {"-q"},
    {"--abbreviations"},
    {"--elements"},
    {"--isotope-table"},
    {"--ion"},
    {"--mark-peaks"},
    {"FORMULA"},
    // what each FORMULA is and what its atoms carry
    {"--peptide"},
    {"--dna"},
    {"--rna"},
    {"--fixed-mod"},
    {"--five-prime"},
    {"--three-prime"},
    {"--label"},
    {"--enrich"},
    {"--isotopes"},
};
constexpr AcceptedOption kCalculationOptions[] = {
    {"--limit"},
    {"--charge"},
    {"--format"},
    {"-o"},
    {"-q"},
    {"--abbreviations"},
    {"--elements"},
    {"--isotope-table"},
    {"--ion"},
    {"FORMULA"},
    // what each FORMULA is and what its atoms carry
    {"--peptide"},
    {"--dna"},
    {"--rna"},
    {"--fixed-mod"},
    {"--five-prime"},
    {"--three-prime"},
    {"--label"},
    {"--enrich"},
    {"--isotopes"},
};
constexpr AcceptedOption kLibraryOptions[] = {
    {"--library"},
    {"--resolution"},
    {"--instrument"},
    {"--format"},
    {"-o"},
    {"-q"},
    {"--limit"},
    {"--ion"},
    // what each FORMULA is and what its atoms carry
    {"--peptide"},
    {"--dna"},
    {"--rna"},
    {"--fixed-mod"},
    {"--five-prime"},
    {"--three-prime"},
    {"--label"},
    {"--enrich"},
    {"--isotopes"},
};

// The modes, in the order in which their options choose them: --find --compare is a search,
// --compare --plot a comparison, --plot --resolution a figure. The calculation comes last.
constexpr ModeRow kModes[] = {
    {Mode::Find, "--find", kFindOptions,
     [](const CliOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
         return RunFind(options.find, in, out, err);
     }},
    {Mode::Compare, "--compare", kCompareOptions, &RunCompare},
    {Mode::Library, "--library", kLibraryOptions, &RunLibrary},
    {Mode::PrintTable, "--print-table", kPrintTableOptions, &RunPrintTable},
    {Mode::Plot, "--plot", kPlotOptions, &RunPlot},
    {Mode::Fine, "--fine", kFineOptions, &RunHighRes},
    {Mode::Centroids, "--resolution", kCentroidOptions, &RunHighRes},
    {Mode::Calculation, "", kCalculationOptions, &RunCalculation},
};

Outcome Run(int argc, const char* const* argv, std::istream& in, std::ostream& out,
            std::ostream& err) {
    CliOptions options;
    std::string text;
    switch (ReadCommandLine(argc, argv, kModes, options, text)) {
        case CommandLineOutcome::Help:
            out << text;
            out.flush();
            return Outcome::Success;
        case CommandLineOutcome::Version:
            out << text << '\n';
            out.flush();
            return Outcome::Success;
        case CommandLineOutcome::UsageError:
            return UsageError(err, text);
        case CommandLineOutcome::Run:
            break;
    }
    for (const ModeRow& mode : kModes) {
        if (mode.mode == options.mode) return mode.run(options, in, out, err);
    }
    return Outcome::UsageError;
}

}  // namespace

int RunQuarvexCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    return ExitCode(Run(argc, argv, in, out, err));
}

}  // namespace quarvex::cli
