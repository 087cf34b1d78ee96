// SPDX-License-Identifier: MIT
// quarvex-cli in-process: formats, errors, exit codes, standard input, -o.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"
#include "engine/numbers.h"
#include "tests/support/golden_cases.h"
#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::RunCli;

std::string Golden(const std::string& file) {
    return testing::ReadWholeFile(std::string(QUARVEX_GOLDEN_DIR) + "/" + file);
}

const std::string kUsage =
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
const std::string kCsvHeader = "formula,mass,intensity\n";
// H2: 2 x 1.007825032 = 2.015650064 Da, then one and two deuterium atoms.
const std::string kH2Csv =
    "H2,2.015650064,100\nH2,3.02192681,0.023002647\nH2,4.028203556,1.3228042e-06\n";

TEST(Cli, OutputsErrorsAndExitCodes) {
    const std::string longFormula(1025, 'C');
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"report is the default", {"C6H6"}, "", Golden("case00.report.txt"), "", 0},
        {"several formulas follow one another",
         {"--format", "table", "C6H6", "C6H6"},
         "",
         Golden("case00.table.txt") + Golden("case00.table.txt"),
         "",
         0},
        {"csv", {"--format", "csv", "H2"}, "", kCsvHeader + kH2Csv, "", 0},
        {"standard input, blank lines and CR LF ends",
         {"--format", "csv", "-"},
         "H2\n\n   \n\t\r\nH2\r\n",
         kCsvHeader + kH2Csv + kH2Csv,
         "",
         0},
        {"arguments and standard input in order",
         {"--format", "csv", "H2", "-", "Xx"},
         "H2\n",
         kCsvHeader + kH2Csv + kH2Csv,
         "Xx: Bad Formula\n",
         1},
        {"a second - finds the input used up",
         {"--format", "csv", "-", "-"},
         "H2\n",
         kCsvHeader + kH2Csv,
         "",
         0},
        {"csv quotes a formula with a comma",
         {"--format", "csv", "H,H"},
         "",
         kCsvHeader + "\"H,H\",2.015650064,100\n\"H,H\",3.02192681,0.023002647\n"
                      "\"H,H\",4.028203556,1.3228042e-06\n",
         "",
         0},
        {"a bad formula fails alone",
         {"--format", "table", "C6H6", "Xx", "C6H6"},
         "",
         Golden("case00.table.txt") + Golden("case00.table.txt"),
         "Xx: Bad Formula\n",
         1},
        {"a bad formula in the report", {"Xx"}, "", "", "Xx: Bad Formula\n", 1},
        {"json: an error object",
         {"--format", "json", "Xx"},
         "",
         "{\"formula\":\"Xx\",\"error\":\"Bad Formula\"}\n",
         "Xx: Bad Formula\n",
         1},
        {"json: the formula escaped",
         {"--format", "json", "X\"\x01"},
         "",
         "{\"formula\":\"X\\\"\\u0001\",\"error\":\"Bad Formula\"}\n",
         "X\"\x01: Bad Formula\n",
         1},
        {"an empty formula", {"--format", "csv", ""}, "", kCsvHeader, ": Bad Formula\n", 1},
        {"too many atoms",
         {"--format", "csv", "C1000001"},
         "",
         kCsvHeader,
         "C1000001: Formula too large\n",
         1},
        {"too many peaks",
         {"--format", "json", "--limit", "-1", "C6000"},
         "",
         "{\"formula\":\"C6000\",\"error\":\"Too many peaks for this intensity limit\"}\n",
         "C6000: Too many peaks for this intensity limit\n",
         1},
        {"longer than the formula entry takes",
         {"--format", "csv", longFormula},
         "",
         kCsvHeader,
         longFormula + ": Enter no more than 1024 characters.\n",
         1},
        {"unknown option",
         {"--bogus", "C6H6"},
         "",
         "",
         "quarvex-cli: The following argument was not expected: --bogus\n" + kUsage,
         2},
        {"missing option value",
         {"C6H6", "--limit"},
         "",
         "",
         "quarvex-cli: --limit: 1 required TEXT missing\n" + kUsage,
         2},
        {"bad format",
         {"--format", "xml", "C6H6"},
         "",
         "",
         "quarvex-cli: --format: xml not in {report,table,csv,json,summary,msp,mgf}\n" + kUsage,
         2},
        {"bad charge",
         {"--charge", "+", "C6H6"},
         "",
         "",
         "quarvex-cli: --charge: + not in {neutral,positive,negative}\n" + kUsage,
         2},
        {"no formula",
         {"--format", "csv"},
         "",
         "",
         "quarvex-cli: FORMULA is required\n" + kUsage,
         2},
        {"a limit longer than its entry takes",
         {"--limit", std::string(29, '1'), "C6H6"},
         "",
         "",
         "quarvex-cli: --limit: Enter no more than 28 characters.\n" + kUsage,
         2},
        {"an unwritable output file",
         {"-o", "/nonexistent-quarvex-dir/out.txt", "C6H6"},
         "",
         "",
         "/nonexistent-quarvex-dir/out.txt: Invalid drive or directory (No such file or "
         "directory)\n",
         1},
        {"a full disk",
         {"-o", "/dev/full", "C6H6"},
         "",
         "",
         "/dev/full: Invalid drive or directory (No space left on device)\n",
         1},
        {"version", {"--version"}, "", "quarvex-cli " QUARVEX_VERSION "\n", "", 0},
        {"a repeated option takes its last value",
         {"--format", "json", "--limit", "1e9", "--format", "csv", "--limit", "0.000001", "H2"},
         "",
         kCsvHeader + kH2Csv,
         "",
         0},
        // Formula text as typed: brackets and commas are no option syntax.
        {"brackets around a whole argument",
         {"--format", "csv", "[H2]"},
         "",
         kCsvHeader + "[H2],2.015650064,100\n[H2],3.02192681,0.023002647\n"
                      "[H2],4.028203556,1.3228042e-06\n",
         "",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args, c.input);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }
}

// Brackets and commas are formula text: each argument is one formula, as typed, and the
// report's title line shows it so.
TEST(Cli, ArgumentsAreFormulaTextAsTyped) {
    const struct {
        const char* formula;
        const char* title;
    } cases[] = {
        {"[13C]6H6", "[13C]6H6     -> C136H6"},
        {"[Fe(CN)6]", "[Fe(CN)6]     -> C6N6Fe"},
        {"C6H6,CH4", "C6H6,CH4     -> C7H10"},
        {"[C6H6,CH4]", "[C6H6,CH4]     -> C7H10"},
        {"[,]C", "[,]C     -> C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        const CliRun run = RunCli({c.formula});
        EXPECT_EQ(run.status, 0);
        // The brackets of [13C]6H6 join 13 and 6 into one count: the result stays, with a note.
        EXPECT_EQ(run.err.rfind(std::string(c.formula) + ": note: \"[13C]6\" read as C136", 0),
                  std::string(c.formula) == "[13C]6H6" ? 0u : std::string::npos)
            << run.err;
        if (std::string(c.formula) != "[13C]6H6") {
            EXPECT_EQ(run.err, "");
        }
        const std::string title = std::string("Isotope Pattern Report for   : ") + c.title + "\n";
        EXPECT_NE(run.out.find(title), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Isotope Pattern Report", run.out.find(title) + 1),
                  std::string::npos)
            << "one formula, one report";
    }
}

// A symbol that is neither element nor abbreviation is dropped, as the window drops it; a
// note on standard error names it, and the result is that of the rest.
TEST(Cli, NotesNameDroppedSymbols) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* same;  // a formula with the same result
        std::string err;
    } cases[] = {
        {"a letter",
         {"DMSO"},
         "DSO",
         "DMSO: note: dropped \"M\" (read as the unknown symbol M, 1 atom)\n"},
        {"a ligand in a group",
         {"Ru(bpy)3Cl2"},
         "RuCl2",
         "Ru(bpy)3Cl2: note: dropped \"bpy\" (read as the unknown symbol bpy)\n"},
        {"a word after the formula",
         {"C6H6 benzene"},
         "C6",
         "C6H6 benzene: note: dropped \"H6 benzene\" (read as the unknown symbol Hbenzene, 6 "
         "atoms)\n"},
        {"several, each once",
         {"MQCMQ"},
         "C",
         "MQCMQ: note: dropped \"M\" (read as the unknown symbol M, 1 atom)\n"
         "MQCMQ: note: dropped \"Q\" (read as the unknown symbol Q, 1 atom)\n"},
        {"a nested group",
         {"((Xy)2C)2"},
         "C2",
         "((Xy)2C)2: note: dropped \"Xy\" (read as the unknown symbol Xy, 2 atoms)\n"},
        {"digits without a symbol",
         {"C(2)3"},
         "C",
         "C(2)3: note: dropped \"2\" (digits without an element symbol)\n"},
        {"--quiet", {"--quiet", "DMSO"}, "DSO", ""},
        {"-q", {"-q", "DMSO"}, "DSO", ""},
        {"no note when the formula fails", {"Mx"}, nullptr, "Mx: Bad Formula\n"},
        {"skipped characters are no symbols", {"C-6 H+6"}, "C6H6", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string format : {"table", "json"}) {
            std::vector<std::string> args = {"--format", format};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.err, c.err);
            if (c.same == nullptr) {
                EXPECT_EQ(run.status, 1);
                continue;
            }
            EXPECT_EQ(run.status, 0);
            const CliRun same = RunCli({"--format", format, c.same});
            if (format == "table") {
                EXPECT_EQ(run.out, same.out);
            } else {
                // The same object from "expanded" on, with the notes as a field of their own.
                const auto expanded = [](const std::string& json) {
                    const size_t from = json.find(",\"expanded\"");
                    const size_t notes = json.find(",\"notes\"");
                    const size_t end = notes != std::string::npos ? notes : json.rfind('}');
                    return json.substr(from, end - from);
                };
                EXPECT_EQ(expanded(run.out), expanded(same.out));
                // json keeps the notes under -q, which silences standard error only.
                if (!c.args.front().starts_with("-")) {
                    EXPECT_EQ(run.out.find(",\"notes\":[\"") != std::string::npos, !c.err.empty())
                        << run.out;
                }
            }
        }
    }
}

// Subscript digits and the dots of hydrates, as documents write them, in UTF-8.
TEST(Cli, TextPastedFromDocuments) {
    const struct {
        const char* typed;
        const char* same;
    } cases[] = {
        {"C\u2086H\u2081\u2082O\u2086", "C6H12O6"},
        {"CuSO\u2084\u00b75H\u2082O", "CuSO4.5H2O"},
        {"CuSO4\u20225H2O", "CuSO4.5H2O"},
        {"CuSO4\u22195H2O", "CuSO4.5H2O"},
        {"H\u2080C\u2081\u2082N\u2083\u2084O\u2085\u2086S\u2087\u2088\u2089", "H0C12N34O56S789"},
        {"C\u00e96H\u20ac6", "C6H6"},  // other characters are skipped, as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.same);
        const CliRun run = RunCli({"--format", "table", c.typed});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, RunCli({"--format", "table", c.same}).out);
        const CliRun fromInput = RunCli({"--format", "csv", "-"}, std::string(c.typed) + "\n");
        EXPECT_EQ(fromInput.status, 0);
        EXPECT_NE(fromInput.out.find(std::string("\n") + c.typed + ","), std::string::npos)
            << "csv keeps the formula as given";
    }
    EXPECT_EQ(RunCli({"\u00b7\u2082"}).err, "\u00b7\u2082: Bad Formula\n");
}

TEST(Cli, ListsOfAbbreviationsAndElements) {
    CliRun run = RunCli({"--abbreviations"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
              "Abbreviation  Formula      Description\n"
              "Ala           C3H5NO       Alainine diradical\n");
    EXPECT_NE(run.out.find("\nAcet          C2H3O        Acetyl\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nD             [2H]         Deuterium (unused: D is the element)\n"),
              std::string::npos);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 109);
    EXPECT_EQ(run.out.find('\xA0'), std::string::npos);

    run = RunCli({"--elements"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
              "No  Symbol  Monoisotopic (Da)  Average (Da)\n"
              " 1  H       1.007825032        1.00794\n");
    EXPECT_NE(run.out.find("\n 7  C       12                 12.0107\n"), std::string::npos);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 96);

    // Both lists, then the formulas.
    run = RunCli({"--elements", "--abbreviations", "--format", "csv", "H2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Abbreviation"), 0u);
    EXPECT_NE(run.out.find("\nNo  Symbol"), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - kH2Csv.size() - kCsvHeader.size()),
              kCsvHeader + kH2Csv);
}

TEST(Cli, ExitCodesComeFromOnePlace) {
    EXPECT_EQ(ExitCode(Outcome::Success), 0);
    EXPECT_EQ(ExitCode(Outcome::CalculationFailed), 1);
    EXPECT_EQ(ExitCode(Outcome::OutputFailed), 1);
    EXPECT_EQ(ExitCode(Outcome::UsageError), 2);
}

TEST(Cli, HelpDocumentsFormatsAndExitCodes) {
    const CliRun run = RunCli({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* text :
         {"--limit TEXT", "--charge neutral|positive|negative", "--format report|table|csv|json",
          "-o,--output FILE", "FORMULA", "standard input", "Exit status", "2  usage error",
          "--version", "-q,--quiet", "--abbreviations", "--elements", "one molecule in 10^9",
          "after each atom", "lowers the intensities", "radical ion",
          "H(GlyGlyGly)OH or HGlyGlyGlyOH", "[13C] means 13 carbon atoms",
          "repeated option takes its"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    }
}

TEST(Cli, ReferenceCasesReportAndTable) {
    for (const testing::GoldenCase& c : testing::ReadGoldenCases(QUARVEX_GOLDEN_DIR)) {
        for (const std::string format : {"report", "table"}) {
            SCOPED_TRACE(c.name + " " + c.formula + " " + format);
            const CliRun run = RunCli({"--format", format, "--limit", c.limit, "--charge", c.charge,
                                       "-q", "--", c.formula});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, Golden(c.name + "." + format + ".txt"));
        }
    }
}

// The numbers in csv and json, rounded as the window rounds them, give the table's rows and
// the summary lines of the reference cases.
TEST(Cli, CsvAndJsonNumbersRoundToTheReferenceTexts) {
    const auto numberAfter = [](const std::string& text, const std::string& key, size_t& at) {
        at = text.find("\"" + key + "\":", at);
        if (at == std::string::npos) return 0.0;
        at += key.size() + 3;
        return std::strtod(text.c_str() + at, nullptr);
    };
    for (const testing::GoldenCase& c : testing::ReadGoldenCases(QUARVEX_GOLDEN_DIR)) {
        SCOPED_TRACE(c.name + " " + c.formula);
        const std::vector<std::string> options = {"--limit", c.limit, "--charge", c.charge};
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--format", "csv", "--", c.formula});
        const CliRun csv = RunCli(args);
        args = options;
        args.insert(args.end(), {"--format", "json", "--", c.formula});
        const CliRun json = RunCli(args);
        ASSERT_EQ(csv.status, 0);
        ASSERT_EQ(json.status, 0);

        // Table rows: mass TAB intensity TAB bar; csv lines: formula,mass,intensity.
        const std::string table = Golden(c.name + ".table.txt");
        std::string expectedRows;
        std::istringstream tableLines(table.substr(table.find("\n\n") + 2));
        for (std::string line; std::getline(tableLines, line);) {
            expectedRows += line.substr(0, line.rfind('\t')) + "\n";
        }
        std::string csvRows;
        std::string jsonRows;
        std::istringstream csvLines(csv.out);
        std::string line;
        std::getline(csvLines, line);
        EXPECT_EQ(line, "formula,mass,intensity");
        while (std::getline(csvLines, line)) {
            const size_t massAt = line.rfind(',', line.rfind(',') - 1) + 1;
            EXPECT_EQ(line.substr(0, massAt), c.formula + ",");
            const double mass = std::strtod(line.c_str() + massAt, nullptr);
            const float intensity = std::strtof(line.c_str() + line.rfind(',') + 1, nullptr);
            csvRows += FormatNumber("%1.6f", mass) + "\t" +
                       FormatNumber("%1.6f", static_cast<double>(intensity)) + "\n";
        }
        for (size_t at = 0;;) {
            const double mass = numberAfter(json.out, "mass", at);
            if (at == std::string::npos) break;
            const auto intensity = static_cast<float>(numberAfter(json.out, "intensity", at));
            jsonRows += FormatNumber("%1.6f", mass) + "\t" +
                        FormatNumber("%1.6f", static_cast<double>(intensity)) + "\n";
        }
        EXPECT_EQ(csvRows, expectedRows);
        EXPECT_EQ(jsonRows, expectedRows);

        // Weights as the summary lines print them.
        size_t at = 0;
        const double monoisotopic = numberAfter(json.out, "monoisotopic", at);
        const double average = numberAfter(json.out, "average", at);
        const std::string summary = "Monoisotopic Mwt \t " + FormatNumber(" %9.8f", monoisotopic) +
                                    "\nAverage Mwt        \t " + FormatNumber(" %5.4f", average) +
                                    "\n";
        EXPECT_NE(table.find(summary), std::string::npos) << summary;
        std::string percents;
        for (size_t p = 0;;) {
            p = json.out.find("{\"element\":\"", p);
            if (p == std::string::npos) break;
            p += 12;
            percents += json.out.substr(p, json.out.find('"', p) - p);
            percents += FormatNumber(" %5.2f", numberAfter(json.out, "percent", p)) + "%,  ";
        }
        percents.erase(percents.find_last_not_of(", ") + 1);
        EXPECT_NE(table.find("Mass Percent      \t " + percents + "\n"), std::string::npos)
            << percents;
        EXPECT_NE(json.out.find("\"charge\":\"" + c.charge + "\""), std::string::npos);
    }
}

TEST(Cli, OutputFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quarvex-cli-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "out.txt").string();

    // The file holds what standard output would.
    CliRun run = RunCli({"-o", path, "--format", "table", "C6H6", "-"}, "C6H6\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(testing::ReadWholeFile(path),
              Golden("case00.table.txt") + Golden("case00.table.txt"));

    // A failed formula: the others are still written, the status says it.
    run = RunCli({"-o", path, "--format", "csv", "Xx", "H2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Xx: Bad Formula\n");
    EXPECT_EQ(testing::ReadWholeFile(path), kCsvHeader + kH2Csv);

    // A directory is not a file; the old file is untouched and nothing else appears.
    run = RunCli({"-o", dir.string(), "C6H6"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, dir.string() + ": Invalid drive or directory (Is a directory)\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quarvex::cli
