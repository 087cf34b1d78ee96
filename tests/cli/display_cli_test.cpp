// SPDX-License-Identifier: MIT
// quarvex-cli's display options: --min-intensity hides rows without changing the calculation,
// and --limit says that it is not a cutoff.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::Lines;
using testing::RunCli;

// The rows left are exactly the rows of the full output at or above the cutoff, with the
// same text: the intensities of the peaks shown do not change (benzene's M+2 stays 0.180 %).
TEST(MinIntensity, HidesRowsAndKeepsTheirValues) {
    const CliRun all = RunCli({"--format", "csv", "C6H6", "CH4"});
    const CliRun cut = RunCli({"--format", "csv", "--min-intensity", "0.1", "C6H6", "CH4"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.err, "");
    EXPECT_EQ(cut.out,
              "formula,mass,intensity\n"
              "C6H6,78.046950192,100\n"
              "C6H6,79.05033577629015,6.5584445\n"
              "C6H6,80.05373322340037,0.17996806\n"
              "CH4,16.031300127999998,100\n"
              "CH4,17.034774182036525,1.127578\n");
    for (const std::string& row : Lines(cut.out)) {
        EXPECT_NE(all.out.find(row + '\n'), std::string::npos) << row;
    }

    // report and table: the summary as it is, the rows cut.
    const CliRun table = RunCli({"--format", "table", "--min-intensity", "1", "C6H6"});
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_EQ(lines.size(), 7u) << table.out;
    EXPECT_EQ(lines[5],
              "78.046950\t100.000000\t************************************************"
              "************");
    EXPECT_EQ(lines[6], "79.050336\t6.558444\t****");
    const CliRun report = RunCli({"--min-intensity", "1", "C6H6"});
    EXPECT_EQ(Lines(report.out).size(), 10u) << report.out;
    EXPECT_EQ(Lines(report.out).back().rfind("79.050336    6.558444 ", 0), 0u);

    // json: the peaks cut, the weights as they are.
    const CliRun json =
        RunCli({"--format", "json", "--min-intensity", "5", "--ion", "[M+H]+", "C6H6"});
    EXPECT_NE(json.out.find("\"peaks\":[{\"mz\":79.05422664409093,\"intensity\":100},{\"mz\":"
                            "80.05761728963805,\"intensity\":6.569946}]}"),
              std::string::npos)
        << json.out;

    // 0 hides nothing; 100 keeps the tallest only.
    EXPECT_EQ(RunCli({"--format", "csv", "--min-intensity", "0", "C6H6", "CH4"}).out, all.out);
    EXPECT_EQ(Lines(RunCli({"--format", "csv", "--min-intensity", "100", "C6H6"}).out).size(), 2u);
}

TEST(MinIntensity, CentroidsAreCutToo) {
    const CliRun run =
        RunCli({"--resolution", "60000", "--min-intensity", "2", "--format", "csv", "C8H10N4O2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;  // the monoisotopic peak and 13C; 15N is 1.47 %
    EXPECT_EQ(lines[1], "C8H10N4O2,194.08037559999997,100,monoisotopic (100%)");
    EXPECT_EQ(lines[2].rfind("C8H10N4O2,195.08374098787868,8.68290237226071,13C", 0), 0u);
}

// Refused where rows are not the unit pattern's: the fine structure (pointing to --threshold),
// profiles, the finder and the comparison; and values outside 0..100.
TEST(MinIntensity, RefusedWhereItHasNoMeaning) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--fine", "--min-intensity", "1", "C6H6"},
         "quarvex-cli: --fine cannot be combined with --min-intensity: the isotopologues have "
         "their own cutoff: --threshold T keeps those at least T times the most probable"},
        {{"--resolution", "6000", "--profile", "--min-intensity", "1", "C6H6"},
         "quarvex-cli: --min-intensity cannot be combined with --profile"},
        {{"--find", "78", "--min-intensity", "1"},
         "quarvex-cli: --find cannot be combined with --min-intensity"},
        {{"--compare", "x.csv", "--min-intensity", "1", "C6H6"},
         "quarvex-cli: --compare cannot be combined with --min-intensity"},
        {{"--plot", "p.svg", "--resolution", "6000", "--min-intensity", "1", "C6H6"},
         "quarvex-cli: --min-intensity cannot be combined with --plot --resolution"},
        {{"--min-intensity", "101", "C6H6"},
         "quarvex-cli: --min-intensity: \"101\" is not a level in % of the tallest peak, from 0 "
         "to 100"},
        {{"--min-intensity", "-1", "C6H6"}, "quarvex-cli: --min-intensity: \"-1\""},
        {{"--min-intensity", "1 %", "C6H6"}, "quarvex-cli: --min-intensity: \"1 %\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    }
}

// A --limit of 0.01 or more changes the intensities of the peaks it keeps: one note says so
// (once per run), -q leaves it out, smaller limits and the default say nothing.
TEST(LimitNote, SaysThatLimitIsNotACutoff) {
    const std::string note =
        "quarvex-cli: note: --limit 5 trims the pattern after every atom, so the kept peaks' "
        "intensities change too; for a display cutoff use --min-intensity\n";
    const CliRun run = RunCli({"--limit", "5", "--format", "csv", "C6H6", "CH4"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, note);
    EXPECT_EQ(RunCli({"--limit", "5", "-q", "C6H6"}).err, "");
    EXPECT_EQ(RunCli({"--limit", "0.009", "C6H6"}).err, "");
    EXPECT_EQ(RunCli({"C6H6"}).err, "");
    EXPECT_NE(RunCli({"--limit", "0.01", "C6H6"}).err, "");
}

// --format summary: a row per formula and ion with the weights, the tallest peak's m/z and the
// notes; a formula that fails has no row.
TEST(SummaryFormat, OneRowPerFormulaAndIon) {
    const CliRun run = RunCli({"--format", "Summary", "C6H6", "DMSO", "Xx"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "formula,expanded,ion,monoisotopic,average,most_abundant,notes\n"
              "C6H6,C6H6,,78.046950192,78.11184167861938,78.046950192,\n"
              "DMSO,DSO,,49.981087087999995,50.07839870452881,49.981087087999995,"
              "\"dropped \"\"M\"\" (read as the unknown symbol M, 1 atom)\"\n");
    EXPECT_NE(run.err.find("Xx: Bad Formula"), std::string::npos) << run.err;

    const CliRun ions =
        RunCli({"--format", "summary", "--ion", "[M+H]+,[M+Na]+", "--", "C8H10N4O2"});
    EXPECT_EQ(Lines(ions.out).at(1),
              "C8H10N4O2,C8H11N4O2,[M+H]+,195.08765205209093,"
              "195.19799210765197,195.08765205209096,");
    EXPECT_EQ(Lines(ions.out).at(2).rfind("C8H10N4O2,C8H10N4O2Na,[M+Na]+,217.0695963000909", 0),
              0u);
    EXPECT_EQ(Lines(RunCli({"--format", "summary", "--charge", "positive", "C6H6"}).out).at(1),
              "C6H6,C6H6,M+.,78.04640161209093,78.11184167861938,78.04640161209093,");
}

// At --resolution the most abundant m/z is the tallest centroid's: for insulin's [M+5H]5+ it
// lies above the monoisotopic m/z, where the unit pattern's would be a nominal-mass peak.
TEST(SummaryFormat, TheTallestCentroidAtAResolvingPower) {
    const CliRun run = RunCli(
        {"--format", "summary", "--resolution", "60000", "--ion", "[M+5H]5+", "C257H383N65O77S6"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(1),
              "C257H383N65O77S6,C257H388N65O77S6,[M+5H]5+,"
              "1161.7348060092909,1162.5214668009503,1162.33623834534,");
}

TEST(SummaryFormat, RefusedByTheOtherModes) {
    for (const auto& [args, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--fine", "--format", "summary", "C6H6"},
              "quarvex-cli: --format summary needs the calculation or --resolution, not --fine"},
             {{"--resolution", "6000", "--profile", "--format", "summary", "C6H6"},
              "quarvex-cli: --format summary needs the calculation or --resolution, not "
              "--profile"},
             {{"--find", "78", "--format", "summary"},
              "quarvex-cli: --find writes table, csv or json, not --format summary"},
             {{"--compare", "x.csv", "--format", "summary", "C6H6"},
              "quarvex-cli: --compare writes table, csv or json, not --format summary"},
             {{"--list-spectra", "x.csv", "--format", "summary"},
              "quarvex-cli: --list-spectra writes table, csv or json, not --format summary"},
             {{"--plot", "p.svg", "--format", "summary", "C6H6"},
              "quarvex-cli: --plot cannot be combined with --format"},
         }) {
        SCOPED_TRACE(message);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, message.size()), message) << run.err;
    }
}

// Standard input that checks, before giving its second line, that the first formula's row
// has been written: the summary streams.
class CheckingInput final : public std::streambuf {
  public:
    explicit CheckingInput(const std::ostringstream& out) : m_out(out) {}
    bool m_bRowBeforeSecondLine = false;

  protected:
    int_type underflow() override {
        if (m_nLine == 2) return traits_type::eof();
        if (m_nLine == 1) {
            m_bRowBeforeSecondLine = m_out.str().find("\nC6H6,C6H6,,") != std::string::npos;
        }
        m_strLine = m_nLine == 0 ? "C6H6\n" : "CH4\n";
        ++m_nLine;
        setg(m_strLine.data(), m_strLine.data(), m_strLine.data() + m_strLine.size());
        return traits_type::to_int_type(m_strLine[0]);
    }

  private:
    const std::ostringstream& m_out;
    std::string m_strLine;
    int m_nLine = 0;
};

TEST(SummaryFormat, RowsAreWrittenAsFormulasCome) {
    std::ostringstream out;
    std::ostringstream err;
    CheckingInput buffer(out);
    std::istream in(&buffer);
    // One thread: it reads the next line only after the formula's row is written (with
    // several, binary_checks.sh jobs_streaming waits for each row while the input is open).
    const char* argv[] = {"quarvex-cli", "--jobs", "1", "--format", "summary", "-"};
    EXPECT_EQ(cli::RunQuarvexCli(6, argv, in, out, err), 0) << err.str();
    EXPECT_TRUE(buffer.m_bRowBeforeSecondLine);
    EXPECT_EQ(Lines(out.str()).size(), 3u);
}

// --strict: a formula with a dropped term or joined digits fails -- its notes as errors on
// standard error, no csv row, a json error object in its place, status 1 -- and the others
// go on; formulas that read as meant pass. -q does not silence the errors.
TEST(Strict, FormulasWithNotesFail) {
    const CliRun csv = RunCli({"--strict", "-q", "--format", "csv", "[13C]6H6", "CH4", "2H2O",
                               "K4[Fe(CN)6]", "CH3-CH3", "C6 H6", "[C20H18NO4]+"});
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.out.find("[13C]6H6"), std::string::npos);
    EXPECT_EQ(csv.out.find("2H2O"), std::string::npos);
    for (const char* good : {"CH4,", "K4[Fe(CN)6],", "CH3-CH3,", "C6 H6,", "[C20H18NO4]+,"}) {
        EXPECT_NE(csv.out.find(std::string("\n") + good), std::string::npos) << good;
    }
    EXPECT_EQ(csv.err,
              "[13C]6H6: error: \"[13C]6\" read as C136: the brackets are skipped and 13 "
              "and 6 were read as one count; an isotope label is not formula text (give "
              "it with --label, e.g. --label 13C6) (--strict)\n"
              "2H2O: error: \"2H2\" read as H22: 2 and 2 were read as one count "
              "(--strict)\n");

    const CliRun json = RunCli({"--strict", "--format", "json", "C6H12O6x", "CH4"});
    EXPECT_EQ(json.status, 1);
    ASSERT_EQ(Lines(json.out).size(), 2u);
    EXPECT_EQ(Lines(json.out)[0],
              "{\"formula\":\"C6H12O6x\",\"error\":\"dropped \\\"O6x\\\" (read as the unknown "
              "symbol Ox, 6 atoms) (--strict)\"}");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--strict", "--resolution", "30000", "--format", "csv"},
          std::vector<std::string>{"--strict", "--fine", "--format", "csv"},
          std::vector<std::string>{"--strict", "--format", "summary"}}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"DMSO", "CH4"});
        const CliRun run = RunCli(all);
        SCOPED_TRACE(args[1]);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.find("DMSO"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("CH4,"), std::string::npos);
        EXPECT_EQ(run.err,
                  "DMSO: error: dropped \"M\" (read as the unknown symbol M, 1 atom) "
                  "(--strict)\n");
    }
    EXPECT_EQ(RunCli({"--strict", "--find", "78"}).status, 2);
}

// Without --strict the notes go to standard error and, in json, into the formula's object;
// formulas without notes have no "notes" field.
TEST(Strict, NotesInJsonOnlyWhereThereAreAny) {
    const CliRun run = RunCli({"--format", "json", "2H2O", "H2O"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("}],\"notes\":[\"\\\"2H2\\\" read as H22: 2 and 2 were read as one "
                            "count\"]}"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1].find("notes"), std::string::npos);
    EXPECT_EQ(run.err, "2H2O: note: \"2H2\" read as H22: 2 and 2 were read as one count\n");
    // -q silences standard error; the json field is the output's.
    const CliRun quiet = RunCli({"-q", "--format", "json", "2H2O"});
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, run.out.substr(0, run.out.find('\n') + 1));
}

}  // namespace
}  // namespace quarvex::cli
