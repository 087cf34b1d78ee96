// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/dialog_ids.h"
#include "cli/headless_dialog.h"
#include "cli/jobs.h"
#include "cli/plot_output.h"
#include "cli/table_output.h"
#include "engine/numbers.h"

namespace quarvex::cli {

namespace {

constexpr const char* kShortUsage =
    "Usage: quarvex-cli [--limit TEXT] [--min-intensity X] [--charge neutral|positive|negative]\n"
    "                   [--format report|table|csv|json|summary] [-o FILE] FORMULA...\n"
    "       quarvex-cli [options] -        (formulas from standard input, one a line)\n"
    "       quarvex-cli --ion '[M+H]+,[M+Na]+' [options] FORMULA...\n"
    "       quarvex-cli --abbreviations | --elements | --isotope-table | --version\n"
    "       quarvex-cli --fine [--coverage P | --threshold T] [options] FORMULA...\n"
    "       quarvex-cli --resolution R[@M0] [--instrument tof|orbitrap|fticr] [--profile]\n"
    "                   [options] FORMULA...\n"
    "       quarvex-cli --plot FILE.svg|png|pdf [--page-size SIZE] [--dpi N]\n"
    "                   [--resolution R[@M0]] FORMULA...\n"
    "       quarvex-cli --print-table FILE.pdf FORMULA...\n"
    "       quarvex-cli --compare FILE [--ion ION] [--resolution R[@M0]] [--plot FILE]\n"
    "                   [--format table|csv|json] [FORMULA...]\n"
    "       quarvex-cli --find MZ[,MZ...]|- [--ion ION] [--ppm X | --mda X] [--ranges TEXT]\n"
    "                   [--compare FILE] [--top N]\n"
    "       quarvex-cli --label 13C6,15N2 [--enrich 13C=99] [--isotopes FILE] [options] "
    "FORMULA...\n"
    "       quarvex-cli --peptide|--dna|--rna [--fixed-mod MOD@WHERE] [options] SEQUENCE...\n"
    "       quarvex-cli --library FILE.csv [--ion ION] [--resolution R[@M0]]\n"
    "                   [--format msp|mgf|csv] [-o FILE]\n"
    "       quarvex-cli --list-spectra FILE [--format table|csv|json]\n"
    "       quarvex-cli --show-spectrum FILE [--spectrum index=N|scan=N|id=ID | --rt FROM-TO]\n"
    "                   [--format table|csv|json]\n"
    "Run 'quarvex-cli --help' for more.\n";

constexpr const char* kHelpFooter = R"help(
Each FORMULA is calculated as the window calculates it after a fresh start: the charge
radio chosen, the formula and the intensity limit typed, Calculate pressed (the rows sorted
by mass). A FORMULA of "-" reads formulas from standard input, one a line; blank lines are
skipped. Formulas longer than 1024 characters are refused, as the window's formula entry
refuses them. A FORMULA is taken exactly as typed: brackets and commas are formula text
("[13C]6H6", "[Fe(CN)6]"); one that starts with "-" follows "--".

Formulas: element symbols with counts (case-sensitive: Co is cobalt, CO carbon monoxide),
groups in parentheses with a multiplier ((CH3)3COH), hydrate parts after a period with a
leading multiplier (CuSO4.5H2O), and abbreviations (--abbreviations lists them). A written
count of 0 is no atom. Characters other than ASCII letters and digits are skipped, so
[13C] means 13 carbon atoms, not carbon-13 (labels are given with --label); subscript
digits and the middle dots of hydrates pasted from documents (C6H12O6 written with
subscripts, CuSO4 dot 5H2O) read as digits and the period. A symbol that is neither an
element nor an abbreviation is dropped: a note on standard error names it
("DMSO: note: dropped "M" ..."), the result is that of the rest. A count whose digits a
skipped character or the symbol kept apart ("[13C]6H6" is C136, "2H2O" H22) gets a note
too. -q leaves every note out; --strict (the calculation, --fine, --resolution and
--library) makes such a formula fail: its message on standard error, no csv row, a json
error object, exit status 1. json objects carry the notes as "notes": [...] when there are
any. A sequence's notes are those of its formula (a sequence that does not read fails).

Residues: the amino-acid codes (Gly, Ala, Pro, ...) stand for residues, the amino acid
less one water, as they sit inside a chain (Gly is C2H3NO). A free peptide needs the water
of its ends: H(GlyGlyGly)OH or HGlyGlyGlyOH, not GlyGlyGly.

Intensity limit (--limit): the pattern is built one atom at a time, and after each atom
the weakest peaks at both ends of the growing pattern are trimmed: those whose share of
all molecules is at most LIMIT/1000 (once the pattern has more than 10 peaks). The
default 0.000001 keeps every peak above one molecule in 10^9, far below what a
spectrometer sees. Since the trimming happens after every atom, what it drops is also
missing from the atoms added later: a large limit (0.01 and up) lowers the intensities of
the peaks it keeps, not only their number. 0 trims only exact zeros, a negative limit
trims nothing; both can make wide patterns too large to list.

Display cutoff (--min-intensity X): the peaks below X % of the tallest are left out of
the report, table, csv, json, the --plot page, the --resolution centroids and --library's
spectra; the pattern is calculated as without it, so the peaks shown keep their
intensities (--mark-peaks marks those kept). --limit is not a cutoff: --limit 5 on benzene
changes its M+2 from 0.180 % to 0.0015 %. A --limit of 0.01 or more therefore prints a
note. --min-intensity is refused with --fine (its cutoff is --threshold), --profile, --find
and --compare.

Charge (--charge): positive and negative are the molecule with one electron removed or
added -- a radical ion, M+. or M-. -- whose masses move by one electron mass
(0.000548579909067 Da); they are not protonated or deprotonated molecules: for [M+H]+,
[M-H]- and other adducts use --ion.

Ions (--ion): the pattern of an ion as mass spectrometers see it, on the m/z axis. An
ion is written "[" [k] "M" then added (+) and lost (-) formulas with optional counts, "]",
then the charge: [M+H]+, [M+Na]+, [M+2H]2+, [M-H]-, [M+Cl]-, [2M+NH4]+, [M+H-H2O]+.
The neutral composition k x M + additions - losses (M as typed: brackets, abbreviations)
is calculated exactly as a typed formula, then every mass loses z electron masses
(cations; anions gain them) and is divided by |z|: m/z. Several ions, separated by commas,
give every formula x every ion, in the order given. --ion cannot be combined with
--charge. Example: quarvex-cli --ion '[M+H]+,[M+Na]+' C8H10N4O2 gives caffeine's ions at
m/z 195.087652 and 217.069596. In the report and table the summary names the ion and
gives "Monoisotopic m/z" and "Average m/z"; csv has the columns formula,ion,mz,intensity;
json has "ion", "z", "monoisotopic_mz", "average_mz" and peaks with "mz".

Formats:
  report  the text report that SaveAs writes, byte for byte (the default)
  table   the text that Copy table puts on the clipboard, without its final NUL
  csv     a header line "formula,mass,intensity", then one line per peak of each
          formula, by mass; the formula as typed
  json    one object per formula per line: "formula" (as typed), "expanded",
          "charge", "monoisotopic" and "average" (Da), "mass_percent" (an array of
          {"element","percent"} in the formula's term order) and "peaks" (an array of
          {"mass","intensity"} by mass, intensity in % of the tallest peak)
  summary one csv row per formula (and per ion), written as each is done: "formula,
          expanded,ion,monoisotopic,average,most_abundant,notes" -- the weights in Da
          (m/z for an ion), the m/z of the tallest peak (at --resolution the tallest
          centroid's), the notes; ion is the --ion, or M+. / M-. for --charge; with
          --label or --enrich a labelled column after ion. For the calculation and
          --resolution only
Several formulas give their outputs one after another, in order. Numbers in csv and json
are the shortest texts that read back to the same value: double precision for masses,
weights and percentages, single precision for intensities. A repeated option takes its
last value.

Errors: a formula that fails prints "FORMULA: message" on standard error ("Bad Formula",
"Formula too large", "Too many peaks for this intensity limit", ...) and produces no
output of its own (json: {"formula":...,"error":...}); the other formulas go on. With -o
the output is written to a temporary file that replaces FILE only when complete; a FILE
that cannot be written, a full disk, a file size limit or an interrupt give
"FILE: Invalid drive or directory (REASON)" and leave nothing behind.

Plots: --plot FILE draws the spectrum page that Print would print, for each formula, into
FILE instead of the text output, in the format of FILE's extension: .svg, .png or .pdf.
The page is A4 portrait at 300 dpi unless --page-size (A4, Letter, or WIDTHxHEIGHT in
millimetres, e.g. 100x150) and --dpi (50 to 1200) say otherwise; the text is the UI font's
family at that resolution. A PDF gets one page per formula. SVG and PNG get one file per
formula; with several formulas, or formulas from standard input, each file is named with the
formula's position before the extension (plot-1.svg, plot-2.svg, ...). A formula that fails
gets no page or file (its number is skipped). --plot cannot be combined with --format, -o,
--abbreviations or --elements.

Profile plots: --plot FILE --resolution R draws, in place of the stick page, the isotope
pattern as an instrument of resolving power R shows it -- the profile, each isotopologue a
Gaussian of FWHM m/R(m), and its centroids, each labelled with its m/z to 4 decimals where
there is room -- in the spectrum workbench's style (nice ticks, axis titles, legend).
R@M0 gives R at m/z M0; --instrument says how R changes with m/z: tof (constant),
orbitrap (R0 sqrt(M0/m), M0 200 by default) or fticr (R0 M0/m, M0 400 by default). The page
is A4 landscape unless --page-size says otherwise. Example: quarvex-cli --plot caffeine.pdf
--resolution 500000@200 --instrument orbitrap --ion '[M+H]+' C8H10N4O2.

Printed tables: --print-table FILE.pdf prints the results table of each formula as Print
Table prints it (the list printer, document "Molecular Weight Listing"), one listing after
another into one PDF on A4: header band with the summary lines, column titles, rows, footer,
separators, fonts and orientation as the window's Print Setup stored them in the user's
settings, or the first-run defaults when nothing is stored. A formula that fails gets no
listing; with --ion, every formula as every ion. --print-table cannot be combined with
--plot, --format, -o,
--abbreviations or --elements.

Formula finder: --find MZ lists the neutral formulas M whose ion (--ion, one block per
ion; without --ion MZ is a neutral mass in Da) lies within the tolerance of MZ: --ppm X
of MZ (default 5) or --mda X. Several m/z values as a comma list, or "--find -" for one a
line from standard input, give one block each. Element ranges: --ranges (default
'C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-10 Br0-6 F0-3 I0-1 Si0-1'); masses are the most
abundant isotopes' (12C, 1H, 14N, 16O, 31P, 32S, 35Cl, 79Br, 19F, 127I, 28Si). The rules
apply to M: rdbe (within --rdbe, default 0-40, and an integer), lewis, senior and ratios
(element/carbon ratios); --rules LIST switches on only those, --no-rules none. Best first
by |error|; --top N keeps the best N of each block. Columns: formula, ion, m/z, error in
ppm ((MZ - calculated) / calculated x 10^6), RDBE of M; csv "query_mz,ion,formula,mz,
error_ppm,rdbe"; json one object per m/z and ion. More than 1,000,000 formulas before the
rules cuts a search (nothing listed, a message, status 1). --find cannot be combined with
FORMULA, --charge, --limit, -o, --plot or --print-table. With --compare FILE (and its
options) every candidate is simulated as the ion and scored against the measured spectrum;
best first by Score, the pattern's log-likelihood (its m/z error included) plus a prior
over formulas (each P, S, halogen, Si and N atom costs, and so do H/C, O/C and N/C far from
a metabolite list's; docs/formula-finder.md) mapped to 0..1 as Pattern is; --ppm the
tolerance of the search and of the anchor peak's match; csv adds pattern_score,score.
Examples:
  quarvex-cli --find 195.0877 --ion '[M+H]+' --top 5
  quarvex-cli --find 195.0877 --ion '[M+H]+' --compare caffeine.csv --top 5

Comparing with a measured spectrum: --compare FILE reads a peak list (text: m/z and
intensity columns), a MassBank record or an mzML file (--spectrum or --rt choose its
spectrum), simulates each FORMULA (none: the record's CH$FORMULA) as each --ion (a charged
CH$FORMULA: [M]+ or [M]-) at the resolving power (--resolution; else the typical R of the
instrument class --instrument or the file names: TOF 20,000, Orbitrap 60,000@200, FT-ICR
100,000@400; else R = 30,000) and ranks them by a score from 0 to 1, a log-likelihood of the m/z and
intensity errors, missing and unexplained peaks under errors measured on real spectra of
the instrument class (--instrument) and ionisation (the record's, else the ion's: [M]+ and
[M]- as from EI) (docs/scoring.md); formats table (the default), csv
and json (with every peak). Example: quarvex-cli --compare caffeine.csv --ion '[M+H]+'
--resolution 60000 C8H10N4O2 C6H8N7O - < more-candidates.txt
With --plot FILE (.svg, .png, .pdf; A4 landscape unless --page-size says otherwise) it also
draws a mirror plot in the spectrum workbench's style: the best candidate's simulated
centroids (and its profile when --resolution is given) above the axis, the measured peaks of
the window below it in % of the anchor peak (matched green and joined to their centroid,
the others purple), the formula, ion, score and cosine in the title. --plot-all draws every
candidate by rank: a page each in a PDF, FILE-1.svg, FILE-2.svg, ... for SVG and PNG.

Measured spectra: --list-spectra FILE lists the spectra of an mzML file (every one it
holds, streamed), a MassBank record or a peak list (one row): index, scan, MS level,
polarity, retention time (min), peaks (a profile's centroids), base peak m/z and intensity,
id; --show-spectrum FILE prints one spectrum's peaks (m/z, intensity, % of the tallest),
centroided where it is a profile, chosen with --spectrum or --rt as for --compare. Both
write table (the default), csv or json.

Labels (--label, --enrich, --isotopes): --label 13C6,15N2 fixes atoms of each molecule to
an isotope (2H3, 18O, U-13C: every carbon); --enrich 13C=99 gives an isotope's atom %,
alone for every atom of the element, with --label for the labelled positions (their
purity). They work in the calculation (every format), --fine, --resolution, --profile and
--library; with --ion the ion's added atoms are natural. The report and table say
"Labelled : 13C6", json "labelled", csv a labelled column after the formula (and ion).
--isotope-table prints the isotope table (element, mass number, exact mass, abundance);
--isotopes FILE calculates with such a table, edited: the elements it lists replace theirs.
A molecule that cannot carry the labels fails alone ("label 13C7 asks for 7 C atoms, but
C6H12O6 has 6"), status 1; a malformed label, enrichment or table is a usage error.
Example: quarvex-cli --label 13C6 --ion '[M+H]+' C6H12O6 gives m/z 187.090794.

Sequences (--peptide, --dna, --rna): each FORMULA, and each line of "-", is a sequence in
ProForma notation (PEPTM[Oxidation]IDE, [Acetyl]-PEPTIDE, EM[+15.9949]K), up to 100,000
residues. --fixed-mod Carbamidomethyl@C (repeatable, or a comma list) puts a modification
on every residue of its kind; --five-prime and --three-prime (hydroxyl, the default, or
phosphate) give the ends of DNA and RNA. The sequence's Hill formula is calculated; the
report and table show it ("Sequence : C34H53N7O15"), json as "sequence_formula" with
"mass_delta", csv as the columns expanded,mass_delta after the formula. A mass
modification has no atoms: every mass moves by it (m/z by delta x k / |z|).

Peak marks (--mark-peaks, with --fine or --resolution): the lightest peak (every atom its
lightest isotope), the monoisotopic (every atom its most abundant isotope) and the most
abundant are named: csv column peak, json "peak", table column Peak, report [...].

Libraries: --library FILE.csv reads a compound list with a header naming its columns --
name (or compound, id), formula, sequence, type (formula, peptide, dna, rna), ions (or ion,
adduct, adducts: "[M+H]+;[M+Na]+"; empty: --ion, else the molecule) -- and writes each
compound as each ion, unit pattern (--limit) or centroids (--resolution), as --format msp
(the default: Name, Formula, Precursor_type, PrecursorMZ, Num Peaks, peaks), mgf (BEGIN
IONS, TITLE, PEPMASS, CHARGE, peaks, END IONS) or csv (name,formula,ion,precursor_mz,mz,
intensity). A row that fails is reported as FILE:LINE: message and the others go on
(status 1). Example: quarvex-cli --library compounds.csv --resolution 60000 -o lib.msp

Threads (--jobs N): many formulas, or many --find values, are worked on by N threads
(default: every core; --jobs 1: one thread). The output is the same byte for byte whatever
N -- standard output, standard error and the exit status -- in input order; formulas from
standard input are read as they come, at most 2,048 in flight, each written as soon as those
before it are; --min-intensity, --strict, the notes, --format summary (a row written out
per formula), labels, sequences and --mark-peaks come out the same. --plot, --print-table,
--compare, --library, --list-spectra and --show-spectrum run on one thread and refuse
--jobs. On
two cores, 10,000 small molecules take 0.07 s with --jobs 2 against 0.11 s with --jobs 1
(whole process, report; docs/benchmarks.md).

Exit status:
  0  every formula calculated and the output written
  1  a formula failed, or the output could not be written
  2  usage error (unknown option, missing or bad value, no FORMULA)

Examples:
  quarvex-cli C6H6
  quarvex-cli --charge positive --format table "CuSO4.5H2O"
  quarvex-cli --format csv --limit 0.0001 - < formulas.txt > peaks.csv
  quarvex-cli --ion '[M+H]+,[M+Na]+' C8H10N4O2
  quarvex-cli --abbreviations | grep -i acetyl
  quarvex-cli --plot benzene.pdf C6H6
  quarvex-cli --plot peptide.png --page-size 200x100 --dpi 150 ProGlyGlu
  quarvex-cli --plot insulin.svg --resolution 60000 --ion '[M+5H]5+' C257H383N65O77S6
  quarvex-cli --print-table antibody.pdf --limit 0 C6464H9950N1706O2014S44
  quarvex-cli --label 13C6,15N2 --resolution 60000 --ion '[M+H]+' C8H10N4O2
  quarvex-cli --peptide --fixed-mod Carbamidomethyl@C --ion '[M+2H]2+' PEPTCIDE
  quarvex-cli --fine --mark-peaks SnCl4
  quarvex-cli --library compounds.csv --format mgf -o compounds.mgf
)help";

// A figure (--plot --resolution, --compare --plot) is wider than tall: A4 landscape unless
// --page-size is given.
constexpr const char* kFigurePageSize = "297x210";
constexpr const char* kDefaultPageSize = "A4";
constexpr const char* kDefaultDpi = "300";
constexpr long long kMinDpi = 50;
constexpr long long kMaxDpi = 1200;
constexpr double kMaxPngPixels = 100e6;
constexpr long long kMaxTop = 1'000'000;
constexpr long long kMaxJobs = 256;
// The comparison's resolving power when --resolution is not given: TOF, constant.
constexpr double kDefaultComparedResolvingPower = 30000;
// The widest m/z tolerance a comparison takes (ComparePatterns refuses more).
constexpr double kMaxComparedPpm = 1000;

// The options as typed, bound to the option parser.
struct OptionTexts {
    std::string limit = kDefaultLimit;
    std::string charge = "neutral";
    std::string format = "report";
    std::string output;
    std::vector<std::string> formulas;
    bool bQuiet = false;
    bool bStrict = false;
    bool bListAbbreviations = false;
    bool bListElements = false;
    std::string plot;
    std::string pageSize;
    std::string dpi;
    std::string ions;
    std::string printTable;
    bool bFine = false;
    std::string coverage;
    std::string threshold;
    std::string resolution;
    std::string instrument;
    bool bProfile = false;
    std::string compare;
    CompareTexts comparison;  // --spectrum, --rt, --noise (ComparisonTexts adds the others)
    FindTexts find;
    bool bPlotAll = false;
    std::string jobs;
    std::string minIntensity;
    std::string listSpectra;
    std::string showSpectrum;
    // sequences, labels, isotopes, marks, libraries
    bool bPeptide = false;
    bool bDna = false;
    bool bRna = false;
    std::vector<std::string> fixedMods;
    std::string fivePrime = "hydroxyl";
    std::string threePrime = "hydroxyl";
    std::string label;
    std::string enrich;
    std::string isotopes;
    bool bListIsotopes = false;
    bool bMarkPeaks = false;
    std::string library;
};

// What an option is called in messages ("-o") and by the option parser ("--output").
struct OptionName {
    std::string_view shown;
    std::string_view parsed;
};

// Every option a mode may accept, in the order their problems are reported.
constexpr OptionName kOptions[] = {
    {"--list-spectra", "--list-spectra"},
    {"--show-spectrum", "--show-spectrum"},
    {"--find", "--find"},
    {"--compare", "--compare"},
    {"--print-table", "--print-table"},
    {"--plot", "--plot"},
    {"--fine", "--fine"},
    {"--resolution", "--resolution"},
    {"--limit", "--limit"},
    {"--min-intensity", "--min-intensity"},
    {"--charge", "--charge"},
    {"--format", "--format"},
    {"-o", "--output"},
    {"-q", "--quiet"},
    {"--strict", "--strict"},
    {"--abbreviations", "--abbreviations"},
    {"--elements", "--elements"},
    {"--page-size", "--page-size"},
    {"--dpi", "--dpi"},
    {"--ion", "--ion"},
    {"--coverage", "--coverage"},
    {"--threshold", "--threshold"},
    {"--instrument", "--instrument"},
    {"--profile", "--profile"},
    {"--ppm", "--ppm"},
    {"--mda", "--mda"},
    {"--ranges", "--ranges"},
    {"--rules", "--rules"},
    {"--no-rules", "--no-rules"},
    {"--rdbe", "--rdbe"},
    {"--top", "--top"},
    {"--spectrum", "--spectrum"},
    {"--rt", "--rt"},
    {"--noise", "--noise"},
    {"--plot-all", "--plot-all"},
    {"--jobs", "--jobs"},
    {"--library", "--library"},
    {"--peptide", "--peptide"},
    {"--dna", "--dna"},
    {"--rna", "--rna"},
    {"--fixed-mod", "--fixed-mod"},
    {"--five-prime", "--five-prime"},
    {"--three-prime", "--three-prime"},
    {"--label", "--label"},
    {"--enrich", "--enrich"},
    {"--isotopes", "--isotopes"},
    {"--isotope-table", "--isotope-table"},
    {"--mark-peaks", "--mark-peaks"},
    {"FORMULA", "FORMULA"},
};

// Options that no mode takes together, whatever the mode: "X cannot be combined with Y: why".
struct Conflict {
    std::string_view first;
    std::string_view second;
    std::string_view why;
};
constexpr Conflict kConflicts[] = {
    {"--ion", "--charge", "the ion sets the charge"},
    {"--coverage", "--threshold", "the fine structure has one bound"},
    {"--ppm", "--mda", "give the tolerance one way"},
    {"--rules", "--no-rules", "--no-rules is --rules none"},
    {"--spectrum", "--rt", "take one spectrum or sum several"},
    {"--limit", "--resolution", "a profile has no intensity limit"},
    {"--peptide", "--dna", "a sequence is of one kind"},
    {"--peptide", "--rna", "a sequence is of one kind"},
    {"--dna", "--rna", "a sequence is of one kind"},
    {"--min-intensity", "--profile", "a profile has no rows to hide"},
};

// Why a mode refuses an option, where a reason helps: "--fine cannot be combined with --limit:
// ...".
struct Refusal {
    std::string_view mode;
    std::string_view option;
    std::string_view why;
};
constexpr Refusal kRefusals[] = {
    {"--fine", "--limit", "the isotopologues have their own bounds (--coverage, --threshold)"},
    {"--resolution", "--limit", "centroids and profiles have no intensity limit"},
    {"--find", "--charge", "give the ion with --ion"},
    {"--fine", "--min-intensity",
     "the isotopologues have their own cutoff: --threshold T keeps those at least T times the "
     "most probable"},
};

// The options given on the command line, by their shown names.
class GivenOptions {
  public:
    GivenOptions(const CLI::App& app, const OptionTexts& texts) {
        for (const OptionName& name : kOptions) {
            const bool given = name.parsed == "FORMULA" ? !texts.formulas.empty()
                                                        : app.count(std::string(name.parsed)) > 0;
            if (given) m_names.push_back(name.shown);
        }
    }
    bool Has(std::string_view name) const {
        return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
    }
    const std::vector<std::string_view>& Names() const { return m_names; }

  private:
    std::vector<std::string_view> m_names;
};

const AcceptedOption* FindAccepted(const ModeRow& row, std::string_view name) {
    for (const AcceptedOption& option : row.accepted) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// Whether `row` takes every option of `given` (and `added`), each with what it needs, none
// in conflict with another.
bool TakesAll(const ModeRow& row, const GivenOptions& given, std::string_view added) {
    const auto has = [&](std::string_view name) { return name == added || given.Has(name); };
    std::vector<std::string_view> names = given.Names();
    names.push_back(added);
    const bool accepted = std::all_of(names.begin(), names.end(), [&](std::string_view name) {
        const AcceptedOption* option = FindAccepted(row, name);
        return option != nullptr && (option->needs.empty() || has(option->needs));
    });
    return accepted && std::none_of(std::begin(kConflicts), std::end(kConflicts),
                                    [&](const Conflict& conflict) {
                                        return has(conflict.first) && has(conflict.second);
                                    });
}

// "--a", "--a or --b", "--a, --b or --c"
std::string OneOf(const std::vector<std::string_view>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// The usage error for `name`, which the run's mode (`chosen`, row `at` of `modes`) does not
// take. An option of some modes only (--ppm) names the options that would choose a mode taking
// it with everything else given; an option the calculation takes too (--format) is the
// chosen mode's to refuse.
std::string RefusedOption(std::span<const ModeRow> modes, size_t at, const GivenOptions& given,
                          std::string_view name) {
    const ModeRow& chosen = modes[at];
    if (name == "FORMULA" && chosen.mode == Mode::Find) return "--find takes no FORMULA";
    const bool general = FindAccepted(modes.back(), name) != nullptr;
    // A mode before the chosen one wins once its option is added; the nearest first.
    std::vector<std::string_view> working;
    std::vector<std::string_view> taking;
    for (size_t i = general ? 0 : at; i-- > 0;) {
        if (FindAccepted(modes[i], name) == nullptr) continue;
        taking.push_back(modes[i].option);
        if (TakesAll(modes[i], given, modes[i].option)) working.push_back(modes[i].option);
    }
    if (!working.empty()) return std::string(name) + " needs " + OneOf(working);
    if (chosen.option.empty() && !taking.empty()) {
        return std::string(name) + " needs " + OneOf(taking);
    }
    if (chosen.option.empty()) return std::string(name) + " cannot be combined with the others";
    std::string text = std::string(chosen.option) + " cannot be combined with " + std::string(name);
    for (const Refusal& refusal : kRefusals) {
        if (refusal.mode == chosen.option && refusal.option == name) {
            text += ": " + std::string(refusal.why);
        }
    }
    return text;
}

// Checks the options given against the chosen mode; empty when they fit.
std::string CheckCombination(std::span<const ModeRow> modes, size_t at, const GivenOptions& given) {
    const ModeRow& chosen = modes[at];
    for (const std::string_view name : given.Names()) {
        const AcceptedOption* accepted = FindAccepted(chosen, name);
        if (accepted == nullptr) return RefusedOption(modes, at, given, name);
        if (!accepted->needs.empty() && !given.Has(accepted->needs)) {
            std::string text = std::string(name) + " needs " + std::string(accepted->needs);
            if (!chosen.option.empty()) text += " when used with " + std::string(chosen.option);
            return text;
        }
    }
    for (const Conflict& conflict : kConflicts) {
        if (given.Has(conflict.first) && given.Has(conflict.second)) {
            return std::string(conflict.first) + " cannot be combined with " +
                   std::string(conflict.second) + ": " + std::string(conflict.why);
        }
    }
    const bool listing =
        given.Has("--abbreviations") || given.Has("--elements") || given.Has("--isotope-table");
    // --compare without FORMULA takes the record's CH$FORMULA (the run says when it has none);
    // --library reads its molecules from its file.
    const bool takesNone = chosen.mode == Mode::Find || chosen.mode == Mode::Compare ||
                           chosen.mode == Mode::ListSpectra || chosen.mode == Mode::ShowSpectrum ||
                           chosen.mode == Mode::Library;
    if (!takesNone && !given.Has("FORMULA") && !listing) {
        return "FORMULA is required";
    }
    return {};
}

// Arguments for the option parser, each "[...]" replaced by a stand-in that it stores as it is;
// Restore puts the text back where it landed. The parser reads an argument in brackets,
// "[a,b]", as a list of values, where a formula ("[Fe(CN)6]") or any other value is text as
// typed.
class BracketArguments {
  public:
    BracketArguments(int argc, const char* const* argv) {
        for (int i = 0; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (i > 0 && arg.size() >= 2 && arg.front() == '[' && arg.back() == ']') {
                m_texts.emplace_back(arg);
                m_standIns.push_back(kStandIn + std::to_string(m_texts.size() - 1));
            }
        }
        size_t next = 0;
        for (int i = 0; i < argc; ++i) {
            const std::string_view arg = argv[i];
            const bool bracketed =
                i > 0 && arg.size() >= 2 && arg.front() == '[' && arg.back() == ']';
            m_argv.push_back(bracketed ? m_standIns[next++].c_str() : argv[i]);
        }
    }
    int Count() const { return static_cast<int>(m_argv.size()); }
    const char* const* Arguments() const { return m_argv.data(); }

    void Restore(std::string& value) const {
        if (m_standIns.empty()) return;
        for (size_t i = 0; i < m_standIns.size(); ++i) {
            if (value == m_standIns[i]) value = m_texts[i];
        }
    }
    // Every text option and FORMULA of `texts`.
    void Restore(OptionTexts& texts) const {
        for (std::string& formula : texts.formulas) Restore(formula);
        for (std::string* text : {&texts.limit,
                                  &texts.output,
                                  &texts.plot,
                                  &texts.pageSize,
                                  &texts.dpi,
                                  &texts.ions,
                                  &texts.printTable,
                                  &texts.coverage,
                                  &texts.threshold,
                                  &texts.resolution,
                                  &texts.instrument,
                                  &texts.compare,
                                  &texts.comparison.spectrum,
                                  &texts.comparison.rt,
                                  &texts.comparison.noise,
                                  &texts.find.mz,
                                  &texts.find.ppm,
                                  &texts.find.mda,
                                  &texts.find.ranges,
                                  &texts.find.rules,
                                  &texts.find.rdbe,
                                  &texts.find.top,
                                  &texts.label,
                                  &texts.enrich,
                                  &texts.isotopes,
                                  &texts.library,
                                  &texts.minIntensity,
                                  &texts.listSpectra,
                                  &texts.showSpectrum}) {
            Restore(*text);
        }
    }

  private:
    static constexpr const char* kStandIn = "\x1Dquarvex-argument-";

    std::vector<std::string> m_texts;
    std::vector<std::string> m_standIns;
    std::vector<const char*> m_argv;
};

OutputFormat FormatNamed(std::string_view name) {
    if (name == "table") return OutputFormat::Table;
    if (name == "csv") return OutputFormat::Csv;
    if (name == "json") return OutputFormat::Json;
    if (name == "summary") return OutputFormat::Summary;
    if (name == "msp") return OutputFormat::Msp;
    if (name == "mgf") return OutputFormat::Mgf;
    return OutputFormat::Report;
}

ChargeState ChargeNamed(std::string_view name) {
    return name == "positive" ? kPositive : name == "negative" ? kNegative : kNeutral;
}

void AddOptions(CLI::App& app, OptionTexts& texts) {
    app.add_option("--limit", texts.limit,
                   "Intensity limit, as typed in the window (default 0.000001: keeps peaks "
                   "above one molecule in 10^9; see below)")
        ->type_name("TEXT");
    app.add_option("--min-intensity", texts.minIntensity,
                   "Show only the peaks (rows, sticks, centroids) of at least X % of the tallest; "
                   "the calculation is unchanged (see below)")
        ->type_name("X");
    // Enumerated values ignore case: the transform puts the value as listed in its place.
    app.add_option("--charge", texts.charge,
                   "Charge state (default neutral); positive and negative are radical ions, "
                   "one electron removed or added")
        ->type_name("neutral|positive|negative")
        ->transform(
            CLI::IsMember({"neutral", "positive", "negative"}, CLI::ignore_case).description(""));
    app.add_option("--format", texts.format,
                   "Output format (default report; summary: one csv row per formula; --library: "
                   "msp, mgf or csv, default msp)")
        ->type_name("report|table|csv|json|summary|msp|mgf")
        ->transform(CLI::IsMember({"report", "table", "csv", "json", "summary", "msp", "mgf"},
                                  CLI::ignore_case)
                        .description(""));
    app.add_option("-o,--output", texts.output,
                   "Write the output to FILE instead of standard output")
        ->type_name("FILE");
    app.add_flag("-q,--quiet", texts.bQuiet,
                 "No notes on standard error about dropped symbols (errors are still shown)");
    app.add_flag("--strict", texts.bStrict,
                 "A formula with a dropped symbol, or digits read as one count across a skipped "
                 "character ([13C]6H6, 2H2O), fails instead of being noted");
    app.add_flag("--abbreviations", texts.bListAbbreviations,
                 "List the built-in abbreviations with their formulas, then calculate any FORMULA");
    app.add_flag("--elements", texts.bListElements,
                 "List the element symbols with their monoisotopic and average masses");
    app.add_option("--plot", texts.plot,
                   "Draw each formula's spectrum page into FILE (.svg, .png or .pdf)")
        ->type_name("FILE");
    app.add_option("--page-size", texts.pageSize,
                   "Plot page: A4, Letter or WIDTHxHEIGHT in mm (default A4)")
        ->type_name("SIZE");
    app.add_option("--dpi", texts.dpi, "Plot resolution, 50 to 1200 (default 300)")->type_name("N");
    app.add_option("--ion", texts.ions,
                   "Calculate each formula as these ions, on the m/z axis, e.g. "
                   "'[M+H]+,[M+Na]+,[M+2H]2+' (see below)")
        ->type_name("ION[,ION...]");
    app.add_option("--print-table", texts.printTable,
                   "Print each formula's results table into FILE (.pdf), as Print Table does")
        ->type_name("FILE");
    app.add_flag("--fine", texts.bFine,
                 "List the isotopologues (fine isotopic structure) with their masses, "
                 "probabilities and compositions");
    app.add_option("--coverage", texts.coverage,
                   "With --fine: the most probable isotopologues up to this total probability "
                   "(0 < P < 1, default 0.9999)")
        ->type_name("P");
    app.add_option(
           "--threshold", texts.threshold,
           "With --fine: every isotopologue at least T times the most probable (0 < T <= 1)")
        ->type_name("T");
    app.add_option("--resolution", texts.resolution,
                   "Centroids at this resolving power, R at m/z M0 (e.g. 60000 or 500000@200)")
        ->type_name("R[@M0]");
    app.add_option("--instrument", texts.instrument,
                   "How R varies with m/z: tof (constant, default), orbitrap (R0 sqrt(M0/m), "
                   "M0 200) or fticr (R0 M0/m, M0 400)")
        ->type_name("tof|orbitrap|fticr")
        ->transform(CLI::IsMember({"tof", "orbitrap", "fticr"}, CLI::ignore_case).description(""));
    app.add_flag("--profile", texts.bProfile,
                 "With --resolution: the sampled profile (m/z, intensity)");
    FindTexts& find = texts.find;
    app.add_option("--find", find.mz,
                   "List the formulas whose ion (--ion; none: a neutral mass) lies within the "
                   "tolerance of each m/z; - reads them from standard input (see below)")
        ->type_name("MZ[,MZ...]|-");
    app.add_option("--ppm", find.ppm,
                   "--find and --compare: m/z tolerance in ppm (--find: default 5)")
        ->type_name("X");
    app.add_option("--mda", find.mda, "--find: tolerance in mDa")->type_name("X");
    app.add_option("--ranges", find.ranges, "--find: element ranges (default below)")
        ->type_name("'C0-60 H0-120 ...'");
    app.add_option("--rules", find.rules, "--find: rules on M (default all)")
        ->type_name("all|none|rdbe,lewis,senior,ratios");
    app.add_flag("--no-rules", find.bNoRules, "--find: no rules (as --rules none)");
    app.add_option("--rdbe", find.rdbe, "--find: RDBE range of M (default 0-40)")
        ->type_name("MIN-MAX");
    app.add_option("--top", find.top, "--find: the best N formulas of each m/z")->type_name("N");
    app.add_option("--compare", texts.compare,
                   "Rank the FORMULAs against the measured spectrum in FILE (peak list, "
                   "MassBank record or mzML; see docs/formats.md)")
        ->type_name("FILE");
    app.add_option("--spectrum", texts.comparison.spectrum,
                   "With --compare on mzML: the spectrum to take")
        ->type_name("index=N|scan=N|id=ID");
    app.add_option("--rt", texts.comparison.rt,
                   "With --compare on mzML: sum the MS1 spectra of one polarity from FROM to TO "
                   "minutes")
        ->type_name("FROM-TO");
    app.add_option("--noise", texts.comparison.noise,
                   "With --compare: the list's cut and noise level in % of the cluster's tallest "
                   "peak (default: the list's lowest peak; noise estimated)")
        ->type_name("X");
    app.add_flag("--plot-all", texts.bPlotAll,
                 "With --compare and --plot: a mirror plot of every candidate, by rank (default: "
                 "the best only)");
    app.add_option("--jobs", texts.jobs,
                   "Threads for many formulas or m/z values (default: every core); the "
                   "output is the same as with --jobs 1")
        ->type_name("N");
    app.add_flag("--peptide", texts.bPeptide,
                 "Each FORMULA is a peptide or protein sequence (one-letter codes, ProForma "
                 "modifications: PEPTM[Oxidation]IDE)");
    app.add_flag("--dna", texts.bDna, "Each FORMULA is a DNA sequence, 5' to 3' (ACGT)");
    app.add_flag("--rna", texts.bRna, "Each FORMULA is an RNA sequence, 5' to 3' (ACGU)");
    app.add_option("--fixed-mod", texts.fixedMods,
                   "With a sequence: a modification on every residue of its kind, e.g. "
                   "Carbamidomethyl@C (repeatable, or a comma list)")
        ->type_name("MOD@WHERE")
        ->expected(1)  // one value each time, so that `--fixed-mod X -` leaves "-" a formula
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--five-prime", texts.fivePrime,
                   "With --dna or --rna: the 5' end (default hydroxyl)")
        ->type_name("hydroxyl|phosphate")
        ->transform(CLI::IsMember({"hydroxyl", "phosphate"}, CLI::ignore_case).description(""));
    app.add_option("--three-prime", texts.threePrime,
                   "With --dna or --rna: the 3' end (default hydroxyl)")
        ->type_name("hydroxyl|phosphate")
        ->transform(CLI::IsMember({"hydroxyl", "phosphate"}, CLI::ignore_case).description(""));
    app.add_option("--label", texts.label,
                   "Isotope labels of each molecule: atoms fixed to an isotope, e.g. 13C6,15N2 "
                   "(also 2H3, 18O, U-13C)")
        ->type_name("LABELS");
    app.add_option("--enrich", texts.enrich,
                   "Isotope enrichments in atom %, e.g. 13C=99: alone, of every atom of the "
                   "element; with --label, the purity of the labelled positions")
        ->type_name("ISO=PCT[,...]");
    app.add_option("--isotopes", texts.isotopes,
                   "Read the isotopes (masses, abundances) from FILE, in the form "
                   "--isotope-table prints")
        ->type_name("FILE");
    app.add_flag("--isotope-table", texts.bListIsotopes,
                 "Print the isotope table (the built-in one, or that of --isotopes)");
    app.add_flag("--mark-peaks", texts.bMarkPeaks,
                 "With --fine or --resolution: mark the lightest, monoisotopic and most "
                 "abundant peak");
    app.add_option("--library", texts.library,
                   "Write the isotope patterns of the compounds in the csv FILE (name, formula "
                   "or sequence, ions) as msp, mgf or csv")
        ->type_name("FILE");
    app.add_option("--list-spectra", texts.listSpectra,
                   "List the spectra of a measured file (mzML, MassBank record, peak list), one "
                   "row each: index, id, scan, MS level, polarity, RT, peaks, base peak")
        ->type_name("FILE");
    app.add_option("--show-spectrum", texts.showSpectrum,
                   "Print the measured peaks of a spectrum of FILE (--spectrum or --rt choose "
                   "it in mzML), centroided where it is a profile")
        ->type_name("FILE");
    app.add_option("FORMULA", texts.formulas, "Formulas to calculate; - reads standard input")
        ->type_name("")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// --ion's comma list.
std::string ReadIons(const std::string& list, std::vector<Ion>& ions) {
    std::string_view rest = list;
    while (true) {
        const size_t comma = rest.find(',');
        Ion ion;
        std::string error;
        if (!ParseIon(rest.substr(0, comma), ion, error)) return "--ion: " + error;
        ions.push_back(std::move(ion));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return {};
}

// The plot's page: FILE's format, --page-size (`pageSize`), --dpi; for PNG at most 100
// megapixels.
std::string ReadPageSetup(const std::string& file, const std::string& pageSize,
                          const std::string& dpi, render::PageSetup& setup) {
    if (!PlotFormatOf(file, setup.format)) return "--plot: FILE must end in .svg, .png or .pdf";
    if (!ParsePageSize(pageSize, setup.widthMm, setup.heightMm)) {
        return "--page-size: A4, Letter or WIDTHxHEIGHT in millimetres, each side from 20 to "
               "1000";
    }
    long long value = 0;
    if (!ReadWholeNumber(dpi, value) || value < kMinDpi || value > kMaxDpi) {
        return "--dpi: from 50 to 1200";
    }
    setup.dpi = static_cast<int>(value);
    const double pixels = (setup.widthMm / 25.4 * setup.dpi) * (setup.heightMm / 25.4 * setup.dpi);
    if (setup.format == render::PlotFormat::Png && pixels > kMaxPngPixels) {
        return "--dpi: a PNG page may have at most 100 megapixels; lower the resolution";
    }
    return {};
}

// --fine's bound: --threshold T (0 < T <= 1) or --coverage P (0 < P < 1).
std::string ReadFineLimit(const OptionTexts& texts, const GivenOptions& given, FineLimit& limit) {
    if (given.Has("--threshold")) {
        limit.kind = FineLimitKind::Threshold;
        if (!ReadDecimal(texts.threshold, limit.value) || !(limit.value > 0) || limit.value > 1) {
            return "--threshold: T must be a number above 0 and at most 1, not \"" +
                   texts.threshold + "\"";
        }
    } else if (given.Has("--coverage")) {
        limit.kind = FineLimitKind::Coverage;
        if (!ReadDecimal(texts.coverage, limit.value) || !(limit.value > 0) || !(limit.value < 1)) {
            return "--coverage: P must be a number between 0 and 1 (both excluded), not \"" +
                   texts.coverage + "\"";
        }
    }
    return {};
}

std::string ReadResolvingPower(const OptionTexts& texts, ResolvingPower& power) {
    std::string error;
    if (!ParseResolvingPower(texts.resolution, texts.instrument, power, error)) {
        return "--resolution: " + error;
    }
    return {};
}

// --compare's texts with --resolution and --instrument, which the high-resolution modes share.
CompareTexts ComparisonTexts(const OptionTexts& texts) {
    CompareTexts compare = texts.comparison;
    compare.resolution = texts.resolution;
    compare.instrument = texts.instrument;
    return compare;
}

// A small text file read whole (an isotope table: a few kB). False with the reason.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    constexpr std::streamsize kMaxBytes = 1 << 20;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    text.assign(static_cast<size_t>(kMaxBytes) + 1, '\0');
    file.read(text.data(), kMaxBytes + 1);
    if (file.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    text.resize(static_cast<size_t>(file.gcount()));
    if (file.gcount() > kMaxBytes) {
        error = path + ": larger than 1 MB, not an isotope table";
        return false;
    }
    return true;
}

// --fixed-mod's values: each repeated value, and in each a comma list; a piece without "@"
// continues the locations of the one before ("Oxidation@M,W" is one modification on M and W).
std::vector<std::string> SplitFixedMods(const std::vector<std::string>& values) {
    std::vector<std::string> mods;
    for (const std::string& value : values) {
        std::string_view rest = value;
        bool first = true;
        while (true) {
            const size_t comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            if (first || piece.find('@') != std::string_view::npos || mods.empty()) {
                mods.emplace_back(piece);
            } else {
                mods.back() += ',';
                mods.back() += piece;
            }
            first = false;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return mods;
}

// Sequences, labels, enrichments and the isotope table. A malformed value (a label that is no
// label, a table that does not read) is a usage error; whether a molecule can carry the labels
// is each formula's question.
std::string ReadMolecule(const OptionTexts& texts, const GivenOptions& given,
                         MoleculeOptions& molecule) {
    molecule.bSequence = texts.bPeptide || texts.bDna || texts.bRna;
    molecule.sequence.kind = texts.bDna   ? SequenceKind::Dna
                             : texts.bRna ? SequenceKind::Rna
                                          : SequenceKind::Peptide;
    if (!molecule.bSequence) {
        for (const char* name : {"--fixed-mod", "--five-prime", "--three-prime"}) {
            if (given.Has(name)) return std::string(name) + " needs --peptide, --dna or --rna";
        }
    }
    if (molecule.sequence.kind == SequenceKind::Peptide) {
        for (const char* name : {"--five-prime", "--three-prime"}) {
            if (given.Has(name)) return std::string(name) + " needs --dna or --rna";
        }
    }
    molecule.sequence.fixedModifications = SplitFixedMods(texts.fixedMods);
    molecule.sequence.fivePrime =
        texts.fivePrime == "phosphate" ? NucleicEnd::Phosphate : NucleicEnd::Hydroxyl;
    molecule.sequence.threePrime =
        texts.threePrime == "phosphate" ? NucleicEnd::Phosphate : NucleicEnd::Hydroxyl;
    if (molecule.bSequence && !molecule.sequence.fixedModifications.empty()) {
        // A fixed modification that is not one is found before any sequence is read.
        SequenceComposition probe;
        std::string error;
        const char* const probeText = molecule.sequence.kind == SequenceKind::Peptide ? "G" : "A";
        if (!ParseSequence(probeText, molecule.sequence, probe, error) &&
            error.find("position") == std::string::npos) {
            return "--fixed-mod: " + error;
        }
    }
    std::string error;
    if (given.Has("--label") && !ParseLabels(texts.label, molecule.labelling.labels, error)) {
        return "--label: " + error;
    }
    if (given.Has("--enrich") &&
        !ParseEnrichments(texts.enrich, molecule.labelling.enrichments, error)) {
        return "--enrich: " + error;
    }
    if (given.Has("--isotopes")) {
        std::string text;
        if (!ReadWholeFile(texts.isotopes, text, error)) return "--isotopes: " + error;
        if (!molecule.isotopes.Read(text, error))
            return "--isotopes: " + texts.isotopes + ": " + error;
        molecule.bIsotopes = true;
    }
    return {};
}

// The values of the options that `options.mode` reads. Empty when they are good.
std::string ReadValues(const OptionTexts& texts, const GivenOptions& given, CliOptions& options) {
    options.formulas = texts.formulas;
    options.bQuiet = texts.bQuiet;
    options.bStrict = texts.bStrict;
    options.charge = ChargeNamed(texts.charge);
    options.limit = texts.limit;
    options.format = FormatNamed(texts.format);
    options.output = texts.output;
    options.bListAbbreviations = texts.bListAbbreviations;
    options.bListElements = texts.bListElements;
    options.plotFile = texts.plot;
    options.bPlotAll = texts.bPlotAll;
    options.printTable = texts.printTable;
    options.compareFile = texts.compare;
    options.jobs = DefaultJobs();
    if (given.Has("--jobs")) {
        long long jobs = 0;
        if (!ReadWholeNumber(texts.jobs, jobs) || jobs < 1 || jobs > kMaxJobs) {
            return "--jobs: N must be a whole number of threads from 1 to 256, not \"" +
                   texts.jobs + "\"";
        }
        options.jobs = static_cast<int>(jobs);
    }
    options.bListIsotopes = texts.bListIsotopes;
    options.bMarkPeaks = texts.bMarkPeaks;
    options.libraryFile = texts.library;
    if (const std::string problem = ReadMolecule(texts, given, options.molecule);
        !problem.empty()) {
        return problem;
    }
    const bool libraryFormat =
        options.format == OutputFormat::Msp || options.format == OutputFormat::Mgf;
    if (libraryFormat && options.mode != Mode::Library) {
        return std::string("--format ") + FormatName(options.format) + " needs --library";
    }
    if (options.limit.size() > static_cast<size_t>(kIntensityLimitMaxChars)) {
        return "--limit: Enter no more than 28 characters.";
    }
    if (given.Has("--min-intensity")) {
        if (!ReadDecimal(texts.minIntensity, options.minIntensity) || options.minIntensity < 0 ||
            options.minIntensity > 100) {
            return "--min-intensity: \"" + texts.minIntensity +
                   "\" is not a level in % of the tallest peak, from 0 to 100";
        }
        if (options.mode == Mode::Plot && given.Has("--resolution")) {
            return "--min-intensity cannot be combined with --plot --resolution: the profile "
                   "figure shows every centroid";
        }
    }
    if (given.Has("--ion")) {
        if (const std::string problem = ReadIons(texts.ions, options.ions); !problem.empty()) {
            return problem;
        }
    }
    const std::string pageSize = given.Has("--page-size") ? texts.pageSize
                                 : options.mode == Mode::Compare || given.Has("--resolution")
                                     ? kFigurePageSize
                                     : kDefaultPageSize;
    const std::string dpi = given.Has("--dpi") ? texts.dpi : kDefaultDpi;
    switch (options.mode) {
        case Mode::ListSpectra:
        case Mode::ShowSpectrum: {
            const bool list = options.mode == Mode::ListSpectra;
            options.spectrumFile = list ? texts.listSpectra : texts.showSpectrum;
            if (given.Has("--format") && (options.format == OutputFormat::Report ||
                                          options.format == OutputFormat::Summary)) {
                return std::string(list ? "--list-spectra" : "--show-spectrum") +
                       " writes table, csv or json, not --format " + FormatName(options.format);
            }
            if (!given.Has("--format")) options.format = OutputFormat::Table;
            std::string error;
            if (given.Has("--spectrum") &&
                !io::ParseSpectrumChoice(texts.comparison.spectrum, options.comparison.choice,
                                         error)) {
                return "--spectrum: " + error;
            }
            if (given.Has("--rt") &&
                !io::ParseRtRange(texts.comparison.rt, options.comparison.choice, error)) {
                return "--rt: " + error;
            }
            return {};
        }
        case Mode::Find: {
            FindTexts find = texts.find;
            find.format = given.Has("--format") ? options.format : OutputFormat::Table;
            find.ions = options.ions;
            for (const char* name : {"--ppm", "--mda", "--ranges", "--rules", "--rdbe", "--top"}) {
                if (given.Has(name)) find.given.emplace_back(name);
            }
            find.compareFile = texts.compare;
            find.compare = ComparisonTexts(texts);
            const std::string problem = CheckFindOptions(find, options.find);
            options.find.jobs = options.jobs;
            return problem;
        }
        case Mode::Compare: {
            if (given.Has("--format") && (options.format == OutputFormat::Report ||
                                          options.format == OutputFormat::Summary)) {
                return std::string("--compare writes table, csv or json, not --format ") +
                       FormatName(options.format);
            }
            if (!given.Has("--format")) options.format = OutputFormat::Table;
            if (given.Has("--plot")) {
                if (const std::string problem =
                        ReadPageSetup(options.plotFile, pageSize, dpi, options.page);
                    !problem.empty()) {
                    return problem;
                }
                if (!options.output.empty() && options.output == options.plotFile) {
                    return "--plot and -o name the same file";
                }
            }
            // Without FORMULA the candidate is the record's CH$FORMULA: a formula, no sequence.
            if (options.formulas.empty() && options.molecule.bSequence) {
                return "--compare with --peptide, --dna or --rna needs the SEQUENCE: the record's "
                       "CH$FORMULA is a formula";
            }
            CompareTexts compare = ComparisonTexts(texts);
            compare.ppm = texts.find.ppm;
            return CheckCompareOptions(compare, options.comparison);
        }
        case Mode::Library:
            if (!given.Has("--format")) options.format = OutputFormat::Msp;
            if (!options.output.empty() && options.output == options.libraryFile) {
                return "--library and -o name the same file";
            }
            if (options.format != OutputFormat::Msp && options.format != OutputFormat::Mgf &&
                options.format != OutputFormat::Csv) {
                return "--library writes msp, mgf or csv, not --format " +
                       std::string(FormatName(options.format));
            }
            if (given.Has("--resolution")) {
                options.highRes.kind = HighResRequest::Kind::Centroids;
                return ReadResolvingPower(texts, options.highRes.power);
            }
            return {};
        case Mode::PrintTable:
            if (!IsPdfFile(options.printTable)) return "--print-table: FILE must end in .pdf";
            return {};
        case Mode::Plot:
            if (given.Has("--resolution")) {
                options.highRes.kind = HighResRequest::Kind::Profile;
                if (const std::string problem = ReadResolvingPower(texts, options.highRes.power);
                    !problem.empty()) {
                    return problem;
                }
            }
            return ReadPageSetup(options.plotFile, pageSize, dpi, options.page);
        case Mode::Fine:
            if (options.format == OutputFormat::Summary) {
                return "--format summary needs the calculation or --resolution, not --fine";
            }
            options.highRes.kind = HighResRequest::Kind::Fine;
            return ReadFineLimit(texts, given, options.highRes.limit);
        case Mode::Centroids:
            if (texts.bProfile && options.format == OutputFormat::Summary) {
                return "--format summary needs the calculation or --resolution, not --profile";
            }
            options.highRes.kind =
                texts.bProfile ? HighResRequest::Kind::Profile : HighResRequest::Kind::Centroids;
            if (texts.bMarkPeaks && options.format == OutputFormat::Summary) {
                return "--mark-peaks cannot be combined with --format summary: its most_abundant "
                       "column names the tallest peak";
            }
            if (texts.bProfile && texts.bMarkPeaks) {
                return "--mark-peaks cannot be combined with --profile: a profile has no peaks to "
                       "mark";
            }
            return ReadResolvingPower(texts, options.highRes.power);
        case Mode::Calculation:
            return {};
    }
    return {};
}

}  // namespace

const char* FormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table:
            return "table";
        case OutputFormat::Csv:
            return "csv";
        case OutputFormat::Json:
            return "json";
        case OutputFormat::Summary:
            return "summary";
        case OutputFormat::Msp:
            return "msp";
        case OutputFormat::Mgf:
            return "mgf";
        case OutputFormat::Report:
            break;
    }
    return "report";
}

const char* ChargeName(ChargeState charge) {
    return charge == kPositive ? "positive" : charge == kNegative ? "negative" : "neutral";
}

std::string CheckCompareOptions(const CompareTexts& texts, ComparisonSetup& setup) {
    std::string error;
    if (!texts.spectrum.empty() && !io::ParseSpectrumChoice(texts.spectrum, setup.choice, error)) {
        return "--spectrum: " + error;
    }
    if (!texts.rt.empty() && !io::ParseRtRange(texts.rt, setup.choice, error)) {
        return "--rt: " + error;
    }
    if (!texts.resolution.empty()) {
        if (!ParseResolvingPower(texts.resolution, texts.instrument, setup.power, error)) {
            return "--resolution: " + error;
        }
        setup.bDefaultPower = false;
        setup.ppmInstrument = setup.power.instrument;
    } else {
        ResolvingPower instrument;
        if (!texts.instrument.empty() &&
            !ParseResolvingPower("30000", texts.instrument, instrument, error)) {
            return "--instrument: " + error;
        }
        setup.power = ResolvingPower{};
        setup.power.r = kDefaultComparedResolvingPower;
        setup.power.instrument = Instrument::Tof;
        setup.ppmInstrument = instrument.instrument;
        setup.bInstrumentGiven = !texts.instrument.empty();
    }
    setup.compare.ppm = DefaultPpm(setup.ppmInstrument);
    // The error model: the instrument's class (--instrument even without --resolution).
    setup.compare.power = setup.power;
    setup.compare.instrument = setup.ppmInstrument;
    if (!texts.ppm.empty()) {
        double ppm = 0;
        if (!ReadDecimal(texts.ppm, ppm) || !(ppm > 0) || ppm > kMaxComparedPpm) {
            return "--ppm: \"" + texts.ppm + "\" is not a tolerance in ppm above 0, at most 1000";
        }
        setup.compare.ppm = ppm;
        setup.bDefaultPpm = false;
    }
    if (!texts.noise.empty()) {
        double noise = 0;
        if (!ReadDecimal(texts.noise, noise) || noise < 0 || noise >= 100) {
            return "--noise: \"" + texts.noise +
                   "\" is not a level in % of the tallest peak, from 0 to below 100";
        }
        setup.compare.noise = noise / 100;
    }
    return {};
}

std::string CheckFindOptions(const FindTexts& texts, FindOptions& options) {
    const auto given = [&](std::string_view name) {
        return std::find(texts.given.begin(), texts.given.end(), name) != texts.given.end();
    };
    std::string error;
    options = FindOptions{};
    if (texts.format == OutputFormat::Report || texts.format == OutputFormat::Summary) {
        return std::string("--find writes table, csv or json, not --format ") +
               FormatName(texts.format);
    }
    options.format = texts.format;
    if (texts.mz == "-") {
        options.bStdin = true;
    } else {
        std::string_view rest = texts.mz;
        while (true) {
            const size_t comma = rest.find(',');
            double mz = 0;
            if (!ParseTargetMz(rest.substr(0, comma), mz, error)) return "--find: " + error;
            options.targets.push_back(mz);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    FinderOptions& finder = options.finder;
    if (given("--ppm") && !ParseTolerance(texts.ppm, false, finder.tolerance, error)) {
        return "--ppm: " + error;
    }
    if (given("--mda")) {
        if (!ParseTolerance(texts.mda, true, finder.tolerance, error)) return "--mda: " + error;
        finder.bToleranceInMda = true;
    }
    const std::string ranges = given("--ranges") ? texts.ranges : kDefaultRanges;
    if (!ParseElementRanges(ranges, finder.ranges, error)) return "--ranges: " + error;
    if (given("--rules") && !ParseRuleList(texts.rules, finder.rules.rules, error)) {
        return "--rules: " + error;
    }
    if (texts.bNoRules) finder.rules.rules = 0;
    if (given("--rdbe") &&
        !ParseRdbeRange(texts.rdbe, finder.rules.rdbeMin, finder.rules.rdbeMax, error)) {
        return "--rdbe: " + error;
    }
    if (given("--top")) {
        long long top = 0;
        if (!ReadWholeNumber(texts.top, top) || top < 1 || top > kMaxTop) {
            return "--top: '" + texts.top + "' is not a number of formulas from 1 to 1000000";
        }
        finder.maxResults = static_cast<size_t>(top);
    }
    if (!texts.compareFile.empty()) {
        options.bCompare = true;
        options.compareFile = texts.compareFile;
        CompareTexts compare = texts.compare;
        compare.ppm = given("--ppm") ? texts.ppm : std::string();
        if (const std::string problem = CheckCompareOptions(compare, options.compare);
            !problem.empty()) {
            return problem;
        }
        // Every candidate is scored; --top applies after the ranking by the combination.
        options.top = finder.maxResults;
        finder.maxResults = 0;
    }
    options.bIonGiven = !texts.ions.empty();
    if (texts.ions.empty() && !options.bCompare) options.ions.push_back(FinderIon{});
    for (const Ion& ion : texts.ions) {
        FinderIon finderIon;
        if (!MakeFinderIon(ion, finderIon, error)) return "--ion: " + error;
        options.ions.push_back(std::move(finderIon));
    }
    return {};
}

namespace {

constexpr const char* kSummary =
    "Isotope patterns and molecular weights of chemical formulas, as the Quarvex window "
    "calculates them.";

// The option parser of quarvex-cli, its options bound to `texts`.
void SetUpParser(CLI::App& app, OptionTexts& texts) {
    app.footer(kHelpFooter);
    app.get_formatter()->column_width(26);
    // A repeated option takes its last value, as in most Unix tools.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_version_flag("--version", std::string(kProgram) + " " + QUARVEX_VERSION,
                         "Print the version and exit");
    AddOptions(app, texts);
}

}  // namespace

CommandLineHelp DescribeCommandLine() {
    OptionTexts texts;
    CLI::App app{kSummary, kProgram};
    SetUpParser(app, texts);
    CommandLineHelp help;
    help.summary = kSummary;
    help.usage = kShortUsage;
    help.footer = kHelpFooter;
    for (const CLI::Option* option : app.get_options()) {
        OptionHelp entry;
        for (const std::string& name : option->get_snames()) entry.names.push_back("-" + name);
        for (const std::string& name : option->get_lnames()) entry.names.push_back("--" + name);
        if (entry.names.empty() && !option->get_positional()) continue;
        if (option->get_type_size_max() != 0) entry.value = option->get_type_name();
        if (entry.value.empty() && option->get_positional()) entry.value = option->get_name();
        entry.description = option->get_description();
        help.options.push_back(std::move(entry));
    }
    return help;
}

CommandLineOutcome ReadCommandLine(int argc, const char* const* argv,
                                   std::span<const ModeRow> modes, CliOptions& options,
                                   std::string& text) {
    OptionTexts texts;
    CLI::App app{kSummary, kProgram};
    SetUpParser(app, texts);
    const BracketArguments bracketed(argc, argv);
    try {
        app.parse(bracketed.Count(), bracketed.Arguments());
    } catch (const CLI::CallForHelp&) {
        text = app.help();
        return CommandLineOutcome::Help;
    } catch (const CLI::CallForVersion& e) {
        text = e.what();
        return CommandLineOutcome::Version;
    } catch (const CLI::ParseError& e) {
        text = e.what();
        return CommandLineOutcome::UsageError;
    }
    bracketed.Restore(texts);

    const GivenOptions given(app, texts);
    size_t at = modes.size() - 1;  // the calculation, when no mode's option is given
    for (size_t i = 0; i < modes.size(); ++i) {
        if (!modes[i].option.empty() && given.Has(modes[i].option)) {
            at = i;
            break;
        }
    }
    options = CliOptions{};
    options.mode = modes[at].mode;
    text = CheckCombination(modes, at, given);
    if (text.empty()) text = ReadValues(texts, given, options);
    return text.empty() ? CommandLineOutcome::Run : CommandLineOutcome::UsageError;
}

Outcome UsageError(std::ostream& err, std::string_view problem) {
    err << kProgram << ": " << problem << '\n' << kShortUsage;
    return Outcome::UsageError;
}

}  // namespace quarvex::cli
