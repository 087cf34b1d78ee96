// SPDX-License-Identifier: MIT
// quarvex-cli --fine, --resolution and --profile: formats, ions, batches and bad options.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"
#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::Lines;
using testing::RunCli;

TEST(CliHighRes, FineCsvListsTheIsotopologuesByMass) {
    // caffeine at 1 % of the most probable: the monoisotopic one, 15N and 13C (their last
    // digits depend on the order the sums are formed in)
    const CliRun run = RunCli({"--fine", "--threshold", "0.01", "--format", "csv", "C8H10N4O2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "formula,mass,probability,composition");
    struct Row {
        double mass;
        double probability;
        const char* composition;
    };
    const Row rows[] = {{194.0803756, 0.8986834786285222, ""},
                        {195.07741049, 0.01327748211054678, "15N"},
                        {195.08373044, 0.07775933288900952, "13C"}};
    for (size_t i = 0; i < 3; ++i) {
        std::istringstream fields(lines[i + 1]);
        std::string formula, mass, probability, composition;
        std::getline(fields, formula, ',');
        std::getline(fields, mass, ',');
        std::getline(fields, probability, ',');
        std::getline(fields, composition);
        EXPECT_EQ(formula, "C8H10N4O2");
        EXPECT_NEAR(std::stod(mass), rows[i].mass, 1e-10);
        EXPECT_NEAR(std::stod(probability) / rows[i].probability, 1.0, 1e-12);
        EXPECT_EQ(composition, rows[i].composition);
    }
}

TEST(CliHighRes, IonsAndChargesMoveToMz) {
    // [M+2H]2+ of caffeine: (M + 2 x 1.007825032 - 2 x 0.000548579909067) / 2
    const CliRun ion = RunCli(
        {"--fine", "--threshold", "0.5", "--format", "csv", "--ion", "[M+2H]2+", "C8H10N4O2"});
    ASSERT_EQ(ion.status, 0) << ion.err;
    const std::vector<std::string> lines = Lines(ion.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "formula,ion,mz,probability,composition");
    const double mz = std::stod(lines[1].substr(lines[1].find("2+,") + 3));
    EXPECT_NEAR(mz, (194.0803756 + 2 * 1.007825032 - 2 * 0.000548579909067) / 2, 1e-9);
    // --charge positive: the radical cation, one electron mass below
    const CliRun radical =
        RunCli({"--resolution", "1e7", "--format", "json", "--charge", "positive", "C8H10N4O2"});
    ASSERT_EQ(radical.status, 0) << radical.err;
    EXPECT_NE(radical.out.find("\"charge\":\"positive\""), std::string::npos);
    EXPECT_NE(radical.out.find("\"centroids\":[{\"mz\":194.0798"), std::string::npos);
}

TEST(CliHighRes, EveryFormatAndBatchesFromStandardInput) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expect;  // substrings of the output
    };
    const Case cases[] = {
        {{"--resolution", "60000", "-"},
         {"Centroids of C8H10N4O2", "Resolving power: 60000 (tof)", "13C (", "Centroids of CH4"}},
        {{"--resolution", "60000", "--format", "table", "-"},
         {"Mass\tIntensity\tComposition\n194.080376\t100.0000\tmonoisotopic (100%)\n"}},
        {{"--resolution", "60000", "--format", "csv", "-"},
         {"formula,mass,intensity,composition\nC8H10N4O2,", "\nCH4,16.0313"}},
        {{"--resolution", "500000@200", "--instrument", "orbitrap", "--format", "json", "-"},
         {"{\"formula\":\"C8H10N4O2\",\"charge\":\"neutral\",\"expanded\":\"C8H10N4O2\","
          "\"resolution\":{\"r\":5e+05,\"reference_mz\":200,\"instrument\":\"orbitrap\"},"
          "\"method\":\"isotopologues\",\"centroids\":[",
          "{\"composition\":\"13C\",\"share\":", "\n{\"formula\":\"CH4\""}},
        {{"--resolution", "30000", "--profile", "--format", "csv", "-"},
         {"formula,mass,intensity\nC8H10N4O2,", ",100\n"}},
        {{"--resolution", "30000", "--profile", "--format", "json", "-"},
         {"\"profile\":[[", "\"centroids\":["}},
        {{"--fine", "-"},
         {"Fine structure of C8H10N4O2", "Isotopologues: 15, total probability 0.99992",
          "Fine structure of CH4"}},
        {{"--fine", "--format", "table", "-"},
         {"Mass\tProbability\tComposition\n194.080376\t0.898683\t\n"}},
        {{"--fine", "--format", "json", "-"},
         {"\"limit\":{\"coverage\":0.9999},\"total_probability\":0.99992",
          "{\"mass\":194.0803756"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[c.args.size() - 2]);
        const CliRun run = RunCli(c.args, "C8H10N4O2\n\nCH4\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const std::string& text : c.expect)
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n"
                                                             << run.out.substr(0, 600);
    }
}

TEST(CliHighRes, BadOptionsAreUsageErrorsNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* option;
    };
    const Case cases[] = {
        {{"--resolution", "0"}, "--resolution"},
        {{"--resolution", "-60000"}, "--resolution"},
        {{"--resolution", "nan"}, "--resolution"},
        {{"--resolution", "1.1e8"}, "--resolution"},
        {{"--resolution", "60000@x"}, "--resolution"},
        {{"--resolution", "60000", "--instrument", "quadrupole"}, "--instrument"},
        {{"--fine", "--coverage", "1"}, "--coverage"},
        {{"--fine", "--coverage", "0"}, "--coverage"},
        {{"--fine", "--coverage", "nan"}, "--coverage"},
        {{"--fine", "--threshold", "0"}, "--threshold"},
        {{"--fine", "--threshold", "1.01"}, "--threshold"},
        {{"--fine", "--limit", "0.01"}, "--fine cannot be combined with --limit"},
        {{"--resolution", "60000", "--limit", "0.01"},
         "--resolution cannot be combined with --limit"},
        {{"--resolution", "60000", "--profile", "--limit", "0.01"},
         "--resolution cannot be combined with --limit"},
        {{"--profile"}, "--profile"},
        {{"--instrument", "orbitrap"}, "--instrument"},
        {{"--coverage", "0.9"}, "--coverage"},
        {{"--fine", "--coverage", "0.9", "--threshold", "0.1"}, "--coverage"},
        {{"--fine", "--resolution", "60000"}, "--fine"},
        {{"--fine", "--print-table", "x.pdf"}, "--print-table"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("C6H6");
        const CliRun run = RunCli(args);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string("quarvex-cli: ") + c.option, 0), 0u);
    }
}

TEST(CliHighRes, FailuresAndTheMemoryBoundAreReportedPerFormula) {
    // a bad formula and an impossible coverage fail with status 1; the good one is written
    const CliRun run = RunCli({"--fine", "--coverage", "0.999", "--format", "json", "Xx",
                               "C50000H80000N14000O15000S400", "CH4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Xx: Bad Formula"), std::string::npos);
    EXPECT_NE(run.err.find("C50000H80000N14000O15000S400: About "), std::string::npos);
    EXPECT_NE(run.err.find("fit in memory"), std::string::npos);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"formula\":\"Xx\",\"error\":\"Bad Formula\"}");
    EXPECT_EQ(lines[1].rfind("{\"formula\":\"C50000H80000N14000O15000S400\",\"error\":\"About ", 0),
              0u);
    EXPECT_EQ(lines[2].rfind("{\"formula\":\"CH4\",\"charge\":\"neutral\"", 0), 0u);
}

TEST(CliHighRes, DroppedSymbolsAreNotedUnlessQuiet) {
    const CliRun noted = RunCli({"--resolution", "60000", "--format", "csv", "DMSO"});
    EXPECT_EQ(noted.status, 0);
    EXPECT_EQ(noted.err, "DMSO: note: dropped \"M\" (read as the unknown symbol M, 1 atom)\n");
    const CliRun quiet = RunCli({"-q", "--fine", "--format", "csv", "DMSO"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace quarvex::cli
