// SPDX-License-Identifier: MIT
#include "cli/quarvex_cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_ids.h"
#include "app/quarvex_dlg_core.h"
#include "cli/compare_output.h"
#include "cli/find_output.h"
#include "cli/headless_dialog.h"
#include "cli/high_res_output.h"
#include "cli/plot_output.h"
#include "cli/table_output.h"
#include "cli/text_formats.h"
#include "engine/formula_text.h"
#include "engine/ion.h"
#include "engine/tables.h"
#include "engine/unit_pattern.h"
#include "spectrum/report_file.h"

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

constexpr const char* kShortUsage =
    "Usage: quarvex-cli [--limit TEXT] [--charge neutral|positive|negative]\n"
    "                   [--format report|table|csv|json] [-o FILE] FORMULA...\n"
    "       quarvex-cli [options] -        (formulas from standard input, one a line)\n"
    "       quarvex-cli --ion '[M+H]+,[M+Na]+' [options] FORMULA...\n"
    "       quarvex-cli --abbreviations | --elements | --version\n"
    "       quarvex-cli --plot FILE.svg|png|pdf [--page-size SIZE] [--dpi N] FORMULA...\n"
    "       quarvex-cli --print-table FILE.pdf FORMULA...\n"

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
[13C] means 13 carbon atoms, not carbon-13 (there is no isotope labelling); subscript
digits and the middle dots of hydrates pasted from documents (C6H12O6 written with
subscripts, CuSO4 dot 5H2O) read as digits and the period. A symbol that is neither an
element nor an abbreviation is dropped: a note on standard error names it
("DMSO: note: dropped "M" ..."), the result is that of the rest.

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
over formulas (each P, S, halogen, Si and N atom costs; docs/formula-finder.md) mapped to
0..1 as Pattern is; --ppm the tolerance of the search and of the anchor peak's match; csv
adds pattern_score,score. Examples:
  quarvex-cli --find 195.0877 --ion '[M+H]+' --top 5
  quarvex-cli --find 195.0877 --ion '[M+H]+' --compare caffeine.csv --top 5

Comparing with a measured spectrum: --compare FILE reads a peak list (text: m/z and
intensity columns), a MassBank record or an mzML file (--spectrum or --rt choose its
spectrum), simulates each FORMULA as each --ion at the resolving power (--resolution,
default R = 30,000) and ranks them by a score from 0 to 1, a log-likelihood of the m/z and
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
)help";

enum class Format { Report, Table, Csv, Json };

struct Options {
    std::string limit = "0.000001";
    std::string charge = "neutral";
    std::string format = "report";
    std::string output;
    std::vector<std::string> formulas;
    bool bQuiet = false;
    bool bListAbbreviations = false;
    bool bListElements = false;
    PlotOptions plot;     // --plot, --page-size, --dpi
    std::string ionList;  // --ion, as given
    std::vector<Ion> ions;
    std::string printTable;  // --print-table FILE
    HighResTexts highRes;    // --fine, --resolution, --profile and their bounds
    FindTexts find;          // --find and its options
};

// Where the output goes: standard output, or a report file put in place at the end.
// Output is gathered in a buffer and written in large pieces.
class OutputSink {
  public:
    explicit OutputSink(std::ostream& out) : m_out(out) { m_buffer.reserve(2 * kFlushSize); }

    bool OpenFile(const std::string& path) {
        m_bFile = true;
        return m_file.Open(path);
    }
    int FileError() const { return m_file.Error(); }
    std::string& Buffer() { return m_buffer; }
    void FlushIfFull() {
        if (m_buffer.size() >= kFlushSize) Flush();
    }
    // False when anything could not be written; a file is then removed.
    bool Finish() {
        Flush();
        if (m_bFile) return m_file.Commit() && m_bOk;
        m_out.flush();
        return m_bOk && !m_out.fail();
    }

  private:
    static constexpr size_t kFlushSize = 1 << 16;

    void Flush() {
        if (m_buffer.empty()) return;
        if (m_bFile) {
            m_bOk = m_file.Write(m_buffer) && m_bOk;
        } else {
            m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
            m_bOk = !m_out.fail() && m_bOk;
        }
        m_buffer.clear();
    }

    std::ostream& m_out;
    bool m_bFile = false;
    bool m_bOk = true;
    ReportFile m_file;
    std::string m_buffer;
};

const char* ChargeName(ChargeState charge) {
    return charge == kPositive ? "positive" : charge == kNegative ? "negative" : "neutral";
}

// One window, started once and reused for every formula: after the first calculation the
// charge radio is already chosen, and a calculation replaces everything that the outputs
// read (rows, summary, peak lines, formulas), so each formula comes out as after a fresh
// start. A failed formula leaves the old summary in the window, as it would, but prints
// nothing of it.
class Session {
  public:
    Session(Format format, const Options& options, std::string& out, std::ostream& err)
        : m_format(format),
          m_strLimit(options.limit),
          m_bQuiet(options.bQuiet),
          m_out(out),
          m_err(err),
          m_messages(err),
          m_window(m_messages),
          m_nCharge(options.charge == "positive"   ? kPositive
                    : options.charge == "negative" ? kNegative
                                                   : kNeutral),
          m_fLimit(ReadIntensityLimit(options.limit.c_str())) {
        // Start-up: the stored formula (none: the defaults) calculated with Neutral checked,
        // then the charge radio.
        if (UsesWindow()) m_window.Start(options.charge);
        if (m_format == Format::Csv) {
            m_out +=
                options.ions.empty() ? "formula,mass,intensity\n" : "formula,ion,mz,intensity\n";
        }
    }

    // Calculates one formula, as each ion when there are ions, and appends its output; false
    // when it failed (its messages are then on standard error). `formula` is the text as the
    // user gave it (UTF-8); the calculation gets it as the window's entry would, subscripts
    // and hydrate dots read.
    bool Calculate(const std::string& formula, const Ion* ion) {
        std::vector<std::string> dropped;
        bool calculated = false;
        if (UsesWindow()) {
            calculated = m_window.Calculate(formula, m_strLimit, ion);
            dropped = m_window.m_dlg.m_droppedSymbols;
        } else {
            calculated = CalculatePeaks(formula, ion, dropped);
        }
        if (!calculated) {
            if (m_format == Format::Json) AppendJsonError(formula, ion);
            return false;
        }
        if (!m_bQuiet && !dropped.empty()) NoteDropped(formula, dropped);
        switch (m_format) {
            case Format::Report:
                m_window.m_dlg.AppendReport(m_out);
                break;
            case Format::Table:
                m_window.m_dlg.AppendCopyTable(m_out);
                break;
            case Format::Csv:
                AppendCsv(formula, ion);
                break;
            case Format::Json:
                AppendJson(formula, ion);
                break;
        }
        return true;
    }

  private:
    // csv and json: the calculation alone, with the window's rules for the typed text.
    bool CalculatePeaks(const std::string& formula, const Ion* ion,
                        std::vector<std::string>& dropped) {
        m_strSubject = Subject(formula, ion);
        m_messages.Begin(m_strSubject);
        std::string typed;
        if (!TypeFormula(formula, typed, m_messages)) return false;
        const bool calculated = ion ? m_calculator.Calculate(typed, *ion, m_fLimit, m_result)
                                    : m_calculator.Calculate(typed, m_fLimit, m_nCharge, m_result);
        for (const UnitMessage& message : m_result.messages) {
            m_messages.Show(message.text, message.caption,
                            message.caption == kIonErrorCaption ? platform::MessageIcon::Exclamation
                                                                : platform::MessageIcon::None);
        }
        dropped = m_result.dropped;
        return calculated;
    }

    bool UsesWindow() const { return m_format == Format::Report || m_format == Format::Table; }

    // FORMULA: note: dropped "M" (not an element or abbreviation)
    void NoteDropped(const std::string& formula, const std::vector<std::string>& dropped) {
        m_err << formula << ": note: dropped ";
        const char* separator = "";
        for (const std::string& symbol : dropped) {
            m_err << separator << '"' << symbol << '"';
            separator = ", ";
        }
        m_err << (dropped.size() == 1 ? " (not an element or abbreviation)\n"
                                      : " (not elements or abbreviations)\n");
    }

    // The peaks by mass, as the window's rows stand after Calculate.
    void AppendCsv(const std::string& formula, const Ion* ion) {
        m_field.clear();
        AppendCsvField(m_field, formula);
        m_field += ',';
        if (ion) {
            AppendCsvField(m_field, IonText(*ion));
            m_field += ',';
        }
        for (const UnitPeak& peak : m_result.peaks) {
            m_out += m_field;
            AppendShortest(m_out, peak.mass);
            m_out += ',';
            AppendShortest(m_out, peak.intensity);
            m_out += '\n';
        }
    }

    // One object a line. For an ion: "ion" and "z" after the formula, the composition as
    // "expanded", m/z in place of masses ("monoisotopic_mz", "average_mz", peaks' "mz").
    void AppendJson(const std::string& formula, const Ion* ion) {
        const WeightFigures& weights = m_result.weights;
        m_out += "{\"formula\":";
        AppendJsonString(m_out, formula);
        if (ion) {
            m_out += ",\"ion\":";
            AppendJsonString(m_out, IonText(*ion));
            m_out += ",\"z\":";
            m_out += std::to_string(ion->charge);
        }
        m_out += ",\"expanded\":";
        AppendJsonString(m_out, m_result.formula.Expanded());
        if (ion) {
            m_out += ",\"monoisotopic_mz\":";
            AppendJsonNumber(m_out, weights.monoisotopic);
            m_out += ",\"average_mz\":";
            AppendJsonNumber(m_out, weights.average);
        } else {
            m_out += ",\"charge\":\"";
            m_out += ChargeName(m_result.charge);
            m_out += "\",\"monoisotopic\":";
            AppendJsonNumber(m_out, weights.monoisotopic);
            m_out += ",\"average\":";
            AppendJsonNumber(m_out, weights.average);
        }
        m_out += ",\"mass_percent\":[";
        const char* separator = "";
        for (const ElementPercent& p : weights.percents) {
            m_out += separator;
            m_out += "{\"element\":";
            AppendJsonString(m_out, p.symbol);
            m_out += ",\"percent\":";
            AppendJsonNumber(m_out, p.percent);
            m_out += '}';
            separator = ",";
        }
        m_out += "],\"peaks\":[";
        separator = "";
        const char* massKey = ion ? "{\"mz\":" : "{\"mass\":";
        for (const UnitPeak& peak : m_result.peaks) {
            m_out += separator;
            m_out += massKey;
            AppendJsonNumber(m_out, peak.mass);
            m_out += ",\"intensity\":";
            AppendJsonNumber(m_out, peak.intensity);
            m_out += '}';
            separator = ",";
        }
        m_out += "]}\n";
    }

    void AppendJsonError(const std::string& formula, const Ion* ion = nullptr) {
        m_out += "{\"formula\":";
        AppendJsonString(m_out, formula);
        if (ion) {
            m_out += ",\"ion\":";
            AppendJsonString(m_out, IonText(*ion));
        }
        m_out += ",\"error\":";
        AppendJsonString(m_out, m_messages.First());
        m_out += "}\n";
    }

    Format m_format;
    std::string m_strLimit;
    bool m_bQuiet;
    std::string& m_out;
    std::ostream& m_err;
    StderrMessageBoxes m_messages;

    // report and table: the whole window, with its rows and summary
    HeadlessDialog m_window;

    // csv and json: the calculation alone
    ChargeState m_nCharge;
    float m_fLimit;
    UnitCalculator m_calculator;
    UnitResult m_result;
    std::string m_field;

    std::string m_strSubject;  // of the messages of csv and json
};

Format FormatNamed(const std::string& name) {
    if (name == "table") return Format::Table;
    if (name == "csv") return Format::Csv;
    if (name == "json") return Format::Json;
    return Format::Report;
}

// --abbreviations: name, formula and description of every built-in abbreviation, in table
// order. A name that is also an element symbol is read as the element, and a name that an
// earlier row has is never reached: both are marked.
void AppendAbbreviationList(std::string& out) {
    out += "Abbreviation  Formula      Description\n";
    for (int i = 0; i < kAbbreviationCount; ++i) {
        const AbbreviationEntry& entry = kAbbreviationTable[i];
        std::string line = entry.abbreviation;
        line.resize(std::max<size_t>(line.size() + 1, 14), ' ');
        line += entry.formula;
        line.resize(std::max<size_t>(line.size() + 1, 27), ' ');
        for (const char* c = entry.description; *c != '\0'; ++c) {
            line += *c == '\xA0' ? ' ' : *c;  // the tables' non-breaking spaces
        }
        if (FindElement(entry.abbreviation) != 0) {
            line += " (unused: ";
            line += entry.abbreviation;
            line += " is the element)";
        } else if (FindAbbreviation(entry.abbreviation) != entry.formula) {
            line += " (unused: an earlier row has the name)";
        }
        out += line;
        out += '\n';
    }
}

// --elements: number, symbol, monoisotopic mass (the most abundant isotope) and average
// mass, as the weights use them.
void AppendElementList(std::string& out) {
    out += "No  Symbol  Monoisotopic (Da)  Average (Da)\n";
    for (int e = 1; e <= kElementCount; ++e) {
        const ElementEntry& element = ElementAt(e);
        std::string line = std::to_string(e);
        line.insert(0, line.size() < 2 ? 2 - line.size() : 0, ' ');
        line += "  ";
        line += element.symbol;
        line.resize(12, ' ');
        AppendShortest(line, element.mostAbundantMass);
        line.resize(std::max<size_t>(line.size() + 1, 31), ' ');
        AppendShortest(line, element.averageMass);
        out += line;
        out += '\n';
    }
}

// "Invalid drive or directory (Is a directory)": the window's text with the system's reason.
std::string FileErrorText(int error) {
    std::string text(kFileErrorText);
    if (error != 0) {
        text += " (";
        text += std::strerror(error);
        text += ')';
    }
    return text;
}

// While quarvex-cli writes a file: an interrupt (SIGINT, SIGTERM, SIGHUP) removes the
// temporary file, tells why and ends with status 1; a closed pipe and the file size limit
// (SIGPIPE, SIGXFSZ) make the write fail with EPIPE or EFBIG instead of ending the program
// silently. The previous handlers come back at the end of the run.
class OutputFileSignals {
  public:
    OutputFileSignals(const std::string& path, bool writingFile) {
        if (!writingFile) {
            Install(SIGXFSZ, SIG_IGN, 0);
            return;
        }
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            s_messages[Index(signal)] =
                path + ": " + FileErrorText(0) + " (" + strsignal(signal) + ")\n";
        }
        Install(SIGINT, &OnInterrupt, 1);
        Install(SIGTERM, &OnInterrupt, 2);
        Install(SIGHUP, &OnInterrupt, 3);
        Install(SIGPIPE, SIG_IGN, 4);
        Install(SIGXFSZ, SIG_IGN, 0);
    }
    ~OutputFileSignals() {
        for (int i = 0; i < kSignals; ++i) {
            if (m_bSaved[i]) sigaction(m_nSignal[i], &m_previous[i], nullptr);
        }
    }
    OutputFileSignals(const OutputFileSignals&) = delete;
    OutputFileSignals& operator=(const OutputFileSignals&) = delete;

  private:
    static constexpr int kSignals = 5;

    static int Index(int signal) { return signal == SIGINT ? 0 : signal == SIGTERM ? 1 : 2; }

    static void OnInterrupt(int signal) {
        RemoveTemporaryReportFile();
        const std::string& message = s_messages[Index(signal)];
        const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
        (void)written;
        _exit(1);
    }

    void Install(int signal, void (*handler)(int), int slot) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        m_nSignal[slot] = signal;
        m_bSaved[slot] = sigaction(signal, &action, &m_previous[slot]) == 0;
    }

    // Built before the handlers are installed; read only by them.
    static inline std::string s_messages[3];
    int m_nSignal[kSignals] = {};
    bool m_bSaved[kSignals] = {};
    struct sigaction m_previous[kSignals] {};
};

// Arguments for the option parser, each "[...]" replaced by a stand-in that it stores as it is;
// Restore puts the text back where it landed.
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
        for (size_t i = 0; i < m_standIns.size(); ++i) {
            if (value == m_standIns[i]) value = m_texts[i];
        }
    }
    void Restore(std::vector<std::string>& values) const {
        for (std::string& value : values) Restore(value);
    }

  private:
    static constexpr const char* kStandIn = "\x1Dquarvex-argument-";

    std::vector<std::string> m_texts;
    std::vector<std::string> m_standIns;
    std::vector<const char*> m_argv;
};

}  // namespace

int RunQuarvexCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    Options options;
    CLI::App app{
        "Isotope patterns and molecular weights of chemical formulas, as the Quarvex "
        "window calculates them.",
        kProgram};
    app.footer(kHelpFooter);
    app.get_formatter()->column_width(26);
    // A repeated option takes its last value, as in most Unix tools.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_version_flag("--version", std::string(kProgram) + " " + QUARVEX_VERSION,
                         "Print the version and exit");
    app.add_option("--limit", options.limit,
                   "Intensity limit, as typed in the window (default 0.000001: keeps peaks "
                   "above one molecule in 10^9; see below)")
        ->type_name("TEXT");
    app.add_option("--charge", options.charge,
                   "Charge state (default neutral); positive and negative are radical ions, "
                   "one electron removed or added")
        ->type_name("neutral|positive|negative")
        ->check(CLI::IsMember({"neutral", "positive", "negative"}).description(""));
    app.add_option("--format", options.format, "Output format (default report)")
        ->type_name("report|table|csv|json")
        ->check(CLI::IsMember({"report", "table", "csv", "json"}).description(""));
    app.add_option("-o,--output", options.output,
                   "Write the output to FILE instead of standard output")
        ->type_name("FILE");
    app.add_flag("-q,--quiet", options.bQuiet,
                 "No notes on standard error about dropped symbols (errors are still shown)");
    app.add_flag("--abbreviations", options.bListAbbreviations,
                 "List the built-in abbreviations with their formulas, then calculate any FORMULA");
    app.add_flag("--elements", options.bListElements,
                 "List the element symbols with their monoisotopic and average masses");
    app.add_option("--plot", options.plot.file,
                   "Draw each formula's spectrum page into FILE (.svg, .png or .pdf)")
        ->type_name("FILE");
    app.add_option("--page-size", options.plot.pageSize,
                   "Plot page: A4, Letter or WIDTHxHEIGHT in mm (default A4)")
        ->type_name("SIZE");
    app.add_option("--dpi", options.plot.dpi, "Plot resolution, 50 to 1200 (default 300)")
        ->type_name("N");
    app.add_option("--ion", options.ionList,
                   "Calculate each formula as these ions, on the m/z axis, e.g. "
                   "'[M+H]+,[M+Na]+,[M+2H]2+' (see below)")
        ->type_name("ION[,ION...]");
    app.add_option("--print-table", options.printTable,
                   "Print each formula's results table into FILE (.pdf), as Print Table does")
        ->type_name("FILE");
    AddHighResOptions(app, options.highRes);
    app.add_option("--find", options.find.mz,
                   "List the formulas whose ion (--ion; none: a neutral mass) lies within the "
                   "tolerance of each m/z; - reads them from standard input (see below)")
        ->type_name("MZ[,MZ...]|-");
    app.add_option("--ppm", options.find.ppm,
                   "--find and --compare: m/z tolerance in ppm (--find: default 5)")
        ->type_name("X");
    app.add_option("--mda", options.find.mda, "--find: tolerance in mDa")->type_name("X");
    app.add_option("--ranges", options.find.ranges, "--find: element ranges (default below)")
        ->type_name("'C0-60 H0-120 ...'");
    app.add_option("--rules", options.find.rules, "--find: rules on M (default all)")
        ->type_name("all|none|rdbe,lewis,senior,ratios");
    app.add_flag("--no-rules", options.find.bNoRules, "--find: no rules (as --rules none)");
    app.add_option("--rdbe", options.find.rdbe, "--find: RDBE range of M (default 0-40)")
        ->type_name("MIN-MAX");
    app.add_option("--top", options.find.top, "--find: the best N formulas of each m/z")
        ->type_name("N");
    CompareOptions compare;
    AddCompareOptions(app, compare);
    app.add_option("FORMULA", options.formulas, "Formulas to calculate; - reads standard input")
        ->type_name("")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

    const auto usageError = [&](std::string_view what) {
        err << kProgram << ": " << what << '\n' << kShortUsage;
        return ExitCode(Outcome::UsageError);
    };
    // The option parser reads an argument in brackets, "[a,b]", as a list of values; a formula
    // is text as typed ("[Fe(CN)6]", "[13C]6H6"), so such arguments pass it as stand-ins.
    const BracketArguments bracketed(argc, argv);
    try {
        app.parse(bracketed.Count(), bracketed.Arguments());
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        out.flush();
        return ExitCode(Outcome::Success);
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        out.flush();
        return ExitCode(Outcome::Success);
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }
    bracketed.Restore(options.formulas);
    bracketed.Restore(options.limit);
    bracketed.Restore(options.output);
    bracketed.Restore(options.plot.file);
    bracketed.Restore(options.ionList);
    bracketed.Restore(options.printTable);
    const bool listing = options.bListAbbreviations || options.bListElements;
    for (const char* name : kFindOnlyOptions) {
        if (app.count(name) > 0) options.find.given.emplace_back(name);
    }
    if (app.count("--find") == 0 && !options.find.given.empty()) {
        return usageError(options.find.given.front() + " needs --find");
    }
    if (app.count("--ppm") > 0) {
        if (app.count("--find") == 0 && app.count("--compare") == 0) {
            return usageError("--ppm needs --find or --compare");
        }
        options.find.given.emplace_back("--ppm");
    }
    if (app.count("--find") > 0) {
        // With --compare, the comparison's options apply; without it they need it.
        if (app.count("--compare") == 0) {
            for (const char* name : {"--spectrum", "--rt", "--noise"}) {
                if (app.count(name) > 0) return usageError(std::string(name) + " needs --compare");
            }
        }
        for (const char* name :
             {"--limit", "--charge", "--output", "--plot", "--page-size", "--dpi", "--print-table",
              "--abbreviations", "--elements", "--fine", "--coverage", "--threshold",
              "--resolution", "--instrument", "--profile"}) {
            if (app.count("--compare") > 0 && (std::string_view(name) == "--resolution" ||
                                               std::string_view(name) == "--instrument")) {
                continue;
            }
            if (app.count(name) > 0) {
                return usageError(std::string("--find cannot be combined with ") + name);
            }
        }
        if (!options.formulas.empty()) return usageError("--find takes no FORMULA");
    }
    if (options.formulas.empty() && !listing && app.count("--find") == 0) {
        return usageError("FORMULA is required");
    }
    if (options.limit.size() > static_cast<size_t>(kIntensityLimitMaxChars)) {
        return usageError("--limit: Enter no more than 28 characters.");
    }
    if (app.count("--ion") > 0) {
        if (app.count("--charge") > 0) {
            return usageError("--ion and --charge cannot be combined: the ion sets the charge");
        }
        std::string_view rest = options.ionList;
        while (true) {
            const size_t comma = rest.find(',');
            Ion ion;
            std::string error;
            if (!ParseIon(rest.substr(0, comma), ion, error)) return usageError("--ion: " + error);
            options.ions.push_back(std::move(ion));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }

    if (app.count("--compare") > 0 && app.count("--find") > 0) {
        if (app.count("--format") > 0) options.find.format = options.format;
        options.find.ions = options.ions;
        compare.resolution = options.highRes.resolution;
        compare.instrument = options.highRes.instrument;
        options.find.compare = compare;
        FindOptions find;
        const std::string problem = CheckFindOptions(options.find, find);
        if (!problem.empty()) return usageError(problem);
        return RunFind(find, in, out, err);
    }
    if (app.count("--compare") > 0) {
        bool other = listing || (app.count("--format") > 0 && options.format == "report");
        for (const char* option : {"--print-table", "--charge", "--limit", "--fine", "--coverage",
                                   "--threshold", "--profile"}) {
            other = other || app.count(option) > 0;
        }
        if (other) {
            return usageError(
                "--compare cannot be combined with --print-table, --charge, "
                "--limit, --fine, --coverage, --threshold, --profile, --format "
                "report, --abbreviations or --elements");
        }
        compare.ppm = options.find.ppm;
        compare.formulas = options.formulas;
        compare.ions = options.ions;
        compare.output = options.output;
        compare.resolution = options.highRes.resolution;
        compare.instrument = options.highRes.instrument;
        if (app.count("--format") > 0) compare.format = options.format;
        if (app.count("--plot") > 0) {
            // The mirror plot is a figure: A4 landscape unless a size is given.
            if (app.count("--page-size") == 0) options.plot.pageSize = "297x210";
            const std::string problem = CheckPageSetup(options.plot, compare.plotSetup);
            if (!problem.empty()) return usageError(problem);
            if (!options.output.empty() && options.output == options.plot.file) {
                return usageError("--plot and -o name the same file");
            }
            compare.plot = options.plot.file;
        } else if (app.count("--page-size") > 0 || app.count("--dpi") > 0 ||
                   app.count("--plot-all") > 0) {
            return usageError("--page-size, --dpi and --plot-all need --plot");
        }
        return RunCompare(compare, in, out, err);
    }
    for (const char* option : {"--spectrum", "--rt", "--noise", "--plot-all"}) {
        if (app.count(option) > 0) return usageError(std::string(option) + " needs --compare");
    }
    HighResRequest highRes;
    if (const std::string problem = ReadHighResOptions(app, options.highRes, highRes);
        !problem.empty()) {
        return usageError(problem);
    }

    if (app.count("--find") > 0) {
        if (app.count("--format") > 0) options.find.format = options.format;
        options.find.ions = options.ions;
        FindOptions find;
        const std::string problem = CheckFindOptions(options.find, find);
        if (!problem.empty()) return usageError(problem);
        return RunFind(find, in, out, err);
    }
    if (app.count("--print-table") > 0) {
        if (app.count("--plot") > 0 || app.count("--format") > 0 || app.count("--output") > 0 ||
            app.count("--page-size") > 0 || app.count("--dpi") > 0 || listing) {
            return usageError(
                "--print-table cannot be combined with --plot, --page-size, --dpi, "
                "--format, -o, --abbreviations or --elements");
        }
        if (!IsPdfFile(options.printTable))
            return usageError("--print-table: FILE must end in .pdf");
        PrintTableOptions table;
        table.file = options.printTable;
        table.limit = options.limit;
        table.charge = options.charge;
        table.formulas = options.formulas;
        table.ions = options.ions;
        return RunPrintTable(table, in, err);
    }
    if (app.count("--plot") > 0) {
        if (app.count("--format") > 0 || app.count("--output") > 0 || listing) {
            return usageError(
                "--plot cannot be combined with --format, -o, --abbreviations or --elements");
        }
        if (app.count("--resolution") > 0) {
            // The profile and its centroids in the workbench's style; a figure is wider than
            // tall: A4 landscape unless a size is given.
            options.plot.bProfile = true;
            options.plot.power = highRes.power;
            if (app.count("--page-size") == 0) options.plot.pageSize = "297x210";
        }
        render::PageSetup setup;
        const std::string problem = CheckPageSetup(options.plot, setup);
        if (!problem.empty()) return usageError(problem);
        options.plot.limit = options.limit;
        options.plot.charge = options.charge;
        options.plot.formulas = options.formulas;
        options.plot.ions = options.ions;
        return RunPlot(options.plot, setup, in, err);
    }
    if (app.count("--page-size") > 0 || app.count("--dpi") > 0) {
        return usageError("--page-size and --dpi need --plot");
    }

    const OutputFileSignals signals(options.output, !options.output.empty());
    OutputSink sink(out);
    StderrMessageBoxes fileMessages(err);
    fileMessages.Begin(options.output);
    const auto fileError = [&] {
        fileMessages.Show(FileErrorText(sink.FileError()), kFileErrorCaption,
                          platform::MessageIcon::Question);
        return ExitCode(Outcome::OutputFailed);
    };
    if (!options.output.empty() && !sink.OpenFile(options.output)) return fileError();

    if (options.bListAbbreviations) AppendAbbreviationList(sink.Buffer());
    if (options.bListElements) AppendElementList(sink.Buffer());
    bool allCalculated = true;
    if (!options.formulas.empty() && highRes.mode != HighResRequest::Mode::None) {
        HighResSession session(highRes, options.format, options.charge, !options.ions.empty(),
                               options.bQuiet, sink.Buffer(), err, [&] { sink.FlushIfFull(); });
        ForEachFormula(options.formulas, options.ions, in,
                       [&](const std::string& formula, const Ion* ion) {
                           allCalculated = session.Calculate(formula, ion) && allCalculated;
                           sink.FlushIfFull();
                           return true;
                       });
    } else if (!options.formulas.empty()) {
        Session session(FormatNamed(options.format), options, sink.Buffer(), err);
        ForEachFormula(options.formulas, options.ions, in,
                       [&](const std::string& formula, const Ion* ion) {
                           allCalculated = session.Calculate(formula, ion) && allCalculated;
                           sink.FlushIfFull();
                           return true;
                       });
    }

    if (!sink.Finish()) {
        if (options.output.empty()) {
            err << kProgram << ": the output could not be written\n";
            return ExitCode(Outcome::OutputFailed);
        }
        return fileError();
    }
    return ExitCode(allCalculated ? Outcome::Success : Outcome::CalculationFailed);
}

}  // namespace quarvex::cli
