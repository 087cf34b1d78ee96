// SPDX-License-Identifier: MIT
// quarvex-cli --ion: every formula as every ion, on the m/z axis, in each format.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"
#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::RunCli;

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(CliIon, ReportNamesTheIonAndGivesMz) {
    const CliRun run = RunCli({"--ion", "[M+H]+", "C8H10N4O2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Caffeine [M+H]+: C8H11N4O2 less one electron, 195.087652 (worked by hand in the
    // engine's tests).
    EXPECT_NE(run.out.find("Isotope Pattern for \t C8H11N4O2 [M+H]+\n"), std::string::npos);
    EXPECT_NE(run.out.find("Monoisotopic m/z \t  195.08765"), std::string::npos);
    EXPECT_NE(run.out.find("Average m/z        \t  "), std::string::npos);
    EXPECT_NE(run.out.find("Isotope Pattern Report for   : C8H10N4O2 [M+H]+     -> C8H11N4O2\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("\n195.087652    100.000000   ****"), std::string::npos);
}

TEST(CliIon, SinglyChargedIonIsTheCompositionsPositivePattern) {
    // [M+H]+ of caffeine and C8H11N4O2 with one electron removed are the same numbers.
    const CliRun ion = RunCli({"--format", "csv", "--ion", "[M+H]+", "C8H10N4O2"});
    const CliRun radical = RunCli({"--format", "csv", "--charge", "positive", "C8H11N4O2"});
    ASSERT_EQ(ion.status, 0);
    ASSERT_EQ(radical.status, 0);
    std::vector<std::string> fromIon;
    for (const std::string& line : LinesStartingWith(ion.out, "C8H10N4O2,[M+H]+,")) {
        fromIon.push_back(line.substr(std::string("C8H10N4O2,[M+H]+,").size()));
    }
    std::vector<std::string> fromRadical;
    for (const std::string& line : LinesStartingWith(radical.out, "C8H11N4O2,")) {
        fromRadical.push_back(line.substr(std::string("C8H11N4O2,").size()));
    }
    EXPECT_EQ(fromIon, fromRadical);
    EXPECT_EQ(fromIon.size(), 9u);
    EXPECT_EQ(LinesStartingWith(ion.out, "formula,"),
              std::vector<std::string>{"formula,ion,mz,intensity"});
}

TEST(CliIon, EveryFormulaAsEveryIonInTheOrderGiven) {
    const CliRun run =
        RunCli({"--format", "csv", "--limit", "1", "--ion", "[M+H]+,[M+Na]+", "H2O", "CH4"});
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> keys;
    std::istringstream stream(run.out);
    std::string line;
    std::getline(stream, line);  // header
    while (std::getline(stream, line)) {
        const std::string key = line.substr(0, line.find(',', line.find(',') + 1));
        if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"H2O,[M+H]+", "H2O,[M+Na]+", "CH4,[M+H]+", "CH4,[M+Na]+"}));
}

TEST(CliIon, JsonCarriesIonChargeAndMz) {
    const CliRun run = RunCli({"--format", "json", "--ion", "[M+2H]2+,[M-H2O]+", "C6H6"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> objects = LinesStartingWith(run.out, "{");
    ASSERT_EQ(objects.size(), 2u);
    // (78.04695019 + 2 x 1.00782503207 - 2 x 0.00054857991) / 2 = 40.03075155
    EXPECT_EQ(objects[0].rfind("{\"formula\":\"C6H6\",\"ion\":\"[M+2H]2+\",\"z\":2,"
                               "\"expanded\":\"C6H8\",\"monoisotopic_mz\":40.0307515",
                               0),
              0u)
        << objects[0];
    EXPECT_NE(objects[0].find("\"peaks\":[{\"mz\":40.0307515"), std::string::npos);
    EXPECT_EQ(objects[1],
              "{\"formula\":\"C6H6\",\"ion\":\"[M-H2O]+\",\"error\":\"The ion loses "
              "more O than it has (-1 O left)\"}");
    EXPECT_EQ(run.err, "C6H6 [M-H2O]+: The ion loses more O than it has (-1 O left)\n");
}

TEST(CliIon, BadIonsAreUsageErrors) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* firstErrorLine;
    } cases[] = {
        {"no charge",
         {"--ion", "[M+H]", "C6H6"},
         "quarvex-cli: --ion: Ion needs a charge sign after ']', as in [M+H]+ or [M+2H]2+"},
        {"charge 0",
         {"--ion", "[M+H]0+", "C6H6"},
         "quarvex-cli: --ion: Ion charge 0: an ion needs a charge"},
        {"second of two",
         {"--ion", "[M+H]+,M+Na", "C6H6"},
         "quarvex-cli: --ion: Ion must start with '[', as in [M+H]+"},
        {"empty",
         {"--ion", "", "C6H6"},
         "quarvex-cli: --ion: Ion must start with '[', as in [M+H]+"},
        {"with a charge state",
         {"--charge", "negative", "--ion", "[M-H]-", "C6H6"},
         "quarvex-cli: --ion cannot be combined with --charge: the ion sets the charge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstErrorLine);
    }
}

TEST(CliIon, AMoleculeWithDroppedSymbolsIsNoted) {
    const CliRun run = RunCli({"--format", "csv", "--ion", "[M+H]+", "DMSO"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "DMSO: note: dropped \"M\" (read as the unknown symbol M, 1 atom)\n");
}

}  // namespace
}  // namespace quarvex::cli
