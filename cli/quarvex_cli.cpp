// SPDX-License-Identifier: MIT
#include "cli/quarvex_cli.h"

#include <cstdlib>
#include <ostream>
#include <string>

#include "cli/calculation_output.h"
#include "cli/compare_output.h"
#include "cli/find_output.h"
#include "cli/high_res_output.h"
#include "cli/library_output.h"
#include "cli/options.h"
#include "cli/plot_output.h"
#include "cli/spectrum_output.h"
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
constexpr AcceptedOption kListSpectraOptions[] = {
    {"--list-spectra"},
    {"--format"},
    {"-o"},
    {"-q"},
};
constexpr AcceptedOption kShowSpectrumOptions[] = {
    {"--show-spectrum"}, {"--spectrum"}, {"--rt"}, {"--format"}, {"-o"}, {"-q"},
};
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
    {"--jobs"},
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
    {"--min-intensity"},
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
    {"--strict"},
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
    {"--jobs"},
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
    {"--strict"},
    {"--min-intensity"},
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
    {"--jobs"},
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
    {"--strict"},
    {"--min-intensity"},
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
    {"--jobs"},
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
    {"--strict"},
    {"--min-intensity"},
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
    {Mode::ListSpectra, "--list-spectra", kListSpectraOptions, &RunListSpectra},
    {Mode::ShowSpectrum, "--show-spectrum", kShowSpectrumOptions, &RunShowSpectrum},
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

// The --limit from which the trimming changes the kept peaks (benzene at 0.01: the peak at
// 82.06 is 6.0e-07 % in place of 2.2e-05 %; at 5 its M+2 falls from 0.180 % to 0.0015 %).
constexpr double kLimitNoteFrom = 0.01;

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
    // --limit trims after every atom: from 0.01 up, the kept peaks' intensities change too.
    const bool limited = options.mode == Mode::Calculation || options.mode == Mode::Plot ||
                         options.mode == Mode::PrintTable || options.mode == Mode::Library;
    if (limited && !options.bQuiet && std::atof(options.limit.c_str()) >= kLimitNoteFrom) {
        err << "quarvex-cli: note: --limit " << options.limit
            << " trims the pattern after every atom, so the kept peaks' intensities change "
               "too; for a display cutoff use --min-intensity\n";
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
