// SPDX-License-Identifier: MIT
// quarvex-cli's command line read once into typed values, checked against the mode it chooses.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/quarvex_cli.h"
#include "cli/render_module.h"
#include "engine/fine_structure.h"
#include "engine/formula_finder.h"
#include "engine/ion.h"
#include "engine/isotope_pattern.h"
#include "engine/isotope_table.h"
#include "engine/labels.h"
#include "engine/pattern_compare.h"
#include "engine/resolving_power.h"
#include "engine/sequence.h"
#include "io/mzml.h"

namespace quarvex::cli {

enum class OutputFormat { Report, Table, Csv, Json, Summary, Msp, Mgf };
// "report", "table", "csv", "json", "summary", "msp", "mgf": the value of --format.
const char* FormatName(OutputFormat format);

// "neutral", "positive", "negative": the value of --charge.
const char* ChargeName(ChargeState charge);

// The intensity limit when --limit is not given, as the window's entry starts.
inline constexpr const char* kDefaultLimit = "0.000001";

// --fine, or --resolution with --profile: what to calculate at high resolution.
struct HighResRequest {
    enum class Kind { Fine, Centroids, Profile };
    Kind kind = Kind::Fine;
    FineLimit limit;       // --coverage or --threshold (default: coverage 0.9999)
    ResolvingPower power;  // --resolution and --instrument
};

// The comparison's settings: --spectrum or --rt, --resolution, --instrument, --ppm, --noise.
struct ComparisonSetup {
    io::SpectrumChoice choice;
    ResolvingPower power;
    bool bDefaultPower = true;
    bool bInstrumentGiven = false;  // --instrument without --resolution: its typical R
    // Where a default resolving power came from, once the file is read (ApplyFileDefaults):
    // "the file's AC$INSTRUMENT_TYPE LC-ESI-ITFT"; empty for R = 30,000, constant.
    std::string powerSource;
    CompareSettings compare;
    bool bDefaultPpm = true;
    Instrument ppmInstrument = Instrument::Tof;  // whose calibration accuracy is the default
};

// The comparison's options as typed; an empty text was not given.
struct CompareTexts {
    std::string spectrum;    // index=N|scan=N|id=ID
    std::string rt;          // FROM-TO (minutes)
    std::string resolution;  // R[@M0]
    std::string instrument;  // tof|orbitrap|fticr
    std::string ppm;         // X
    std::string noise;       // X (% of the cluster's tallest peak)
};

// Reads the comparison's texts. Empty when they are good, else the usage error naming the
// option ("--noise: \"100\" is not a level in % of the tallest peak, from 0 to below 100").
std::string CheckCompareOptions(const CompareTexts& texts, ComparisonSetup& setup);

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
    std::vector<std::string> given;  // which of --ppm, --mda, --ranges, --rules, --rdbe, --top
    OutputFormat format = OutputFormat::Table;
    std::vector<Ion> ions;  // --ion; none: the m/z is a neutral mass in Da
    // --compare FILE and the comparison's texts (file empty: no comparison). Its ppm is
    // --ppm, the tolerance of both the search and the matching.
    std::string compareFile;
    CompareTexts compare;
};

// --find, read.
struct FindOptions {
    std::vector<double> targets;  // from the command line; empty with bStdin
    bool bStdin = false;
    FinderOptions finder;
    std::vector<FinderIon> ions;  // one block per target per ion
    OutputFormat format = OutputFormat::Table;
    // With --compare: every candidate is scored before --top (`top`; finder.maxResults 0).
    bool bCompare = false;
    std::string compareFile;
    ComparisonSetup compare;
    bool bIonGiven = false;  // else the ion comes from the measured spectrum
    std::size_t top = 0;     // 0: all
    int jobs = 1;            // --jobs: threads searching the m/z values
};

// Reads --find's texts. Empty when they are good, else the usage error naming the option and
// the problem ("--ranges: 'C5-2' is empty: 5 is above 2").
std::string CheckFindOptions(const FindTexts& texts, FindOptions& options);

// What a run does. The first mode in this order whose option is given is the run's: --find
// with --compare is a search ranked by the spectrum, --compare with --plot a comparison with
// its mirror plot, --plot with --resolution a profile figure; without any, the calculation.
enum class Mode {
    ListSpectra,
    ShowSpectrum,
    Find,
    Compare,
    Library,
    PrintTable,
    Plot,
    Fine,
    Centroids,
    Calculation
};

// What each FORMULA is and what is done to its atoms: --peptide, --dna, --rna (the FORMULAs
// are then sequences, engine/sequence.h) with --fixed-mod, --five-prime, --three-prime; --label
// and --enrich (engine/labels.h) with the isotopes of --isotopes FILE.
struct MoleculeOptions {
    bool bSequence = false;
    SequenceOptions sequence;
    Labelling labelling;
    IsotopeTable isotopes;  // the built-in table unless --isotopes
    bool bIsotopes = false;

    bool Labelled() const { return !labelling.Empty() || bIsotopes; }
    // Anything beyond a formula as typed with the built-in isotopes.
    bool Active() const { return bSequence || Labelled(); }
};

// Every option read and checked for the run's mode. A plain bag of values: what a mode does not
// read keeps its default.
struct CliOptions {
    Mode mode = Mode::Calculation;
    std::vector<std::string> formulas;  // FORMULA...; "-" reads standard input
    std::vector<Ion> ions;              // --ion
    bool bQuiet = false;                // -q: no notes about dropped symbols
    bool bStrict = false;  // --strict: a formula with a note (dropped, joined digits) fails
    ChargeState charge = kNeutral;      // --charge
    std::string limit = kDefaultLimit;  // --limit, as typed (the window's entry reads it)
    // --min-intensity X: rows below X % of the tallest peak are not shown (the calculation is
    // unchanged); a negative value: not given, every row shown.
    double minIntensity = -1;
    OutputFormat format = OutputFormat::Report;  // --compare and --find: Table by default
    std::string output;                          // -o FILE; empty: standard output
    bool bListAbbreviations = false;
    bool bListElements = false;
    HighResRequest highRes;      // --fine, --resolution (also of --plot --resolution)
    std::string plotFile;        // --plot FILE
    render::PageSetup page;      // --plot's page: its format, --page-size, --dpi
    bool bPlotAll = false;       // --compare --plot --plot-all
    std::string printTable;      // --print-table FILE
    std::string compareFile;     // --compare FILE
    ComparisonSetup comparison;  // --compare's settings
    FindOptions find;            // --find
    std::string spectrumFile;    // --list-spectra FILE, --show-spectrum FILE (its spectrum:
                                 // comparison.choice)
    MoleculeOptions molecule;    // sequences, labels, enrichments, isotopes
    bool bListIsotopes = false;  // --isotope-table
    bool bMarkPeaks = false;     // --mark-peaks
    std::string libraryFile;     // --library FILE
    int jobs = 1;                // --jobs (default: every core); 1: one thread
};

// A mode's row in the dispatcher's table: the option that chooses it, the options it accepts
// (some only together with another: --plot-all needs --plot in --compare), and what runs it.
struct AcceptedOption {
    std::string_view name;
    std::string_view needs = {};
};
using RunMode = Outcome (*)(const CliOptions& options, std::istream& in, std::ostream& out,
                            std::ostream& err);
struct ModeRow {
    Mode mode;
    std::string_view option;  // "--find"; empty for the calculation, chosen when no other is
    std::span<const AcceptedOption> accepted;
    RunMode run;
};

enum class CommandLineOutcome {
    Run,         // `options` ready for the mode's run
    Help,        // `text` is the help
    Version,     // `text` is the version line
    UsageError,  // `text` is the problem, one line
};

// Reads the command line (argv[0] the program name) into `options`: the mode is the first row
// of `modes` whose option is given, and every option given must be one the mode accepts, with
// what it needs. Usage errors read "X cannot be combined with Y" or "X needs Y" ("--resolution
// needs --compare when used with --find"), naming what would work.
CommandLineOutcome ReadCommandLine(int argc, const char* const* argv,
                                   std::span<const ModeRow> modes, CliOptions& options,
                                   std::string& text);

// One option as --help lists it: its names ("-o", "--output"), the value it takes as --help
// names it ("FILE", "tof|orbitrap|fticr"; empty for a flag) and its one-line description.
// FORMULA, the positional argument, has no names.
struct OptionHelp {
    std::vector<std::string> names;
    std::string value;
    std::string description;
};

// What --help prints, in parts, for the manual page and the shell completion: built from the
// same option parser as ReadCommandLine, so that they list exactly the options it takes.
struct CommandLineHelp {
    std::string summary;  // the line at the top of --help
    std::string usage;    // the short usage, "Usage: quarvex-cli ..." to "Run ... for more."
    std::string footer;   // the text after the options: details, exit status, examples
    std::vector<OptionHelp> options;  // in --help's order, --help and --version included
};
CommandLineHelp DescribeCommandLine();

// "quarvex-cli: PROBLEM" and the short usage on `err`; returns Outcome::UsageError. For the
// usage errors that only a run finds (a line of --find - that is not an m/z).
Outcome UsageError(std::ostream& err, std::string_view problem);

}  // namespace quarvex::cli
