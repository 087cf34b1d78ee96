// SPDX-License-Identifier: MIT
// quarvex-cli --find: outputs, blocks per m/z and ion, standard input, usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::RunCli;

// Small ranges keep the lists short and the searches instant.
const std::string kRanges = "C0-20 H0-40 N0-6 O0-8";

TEST(FindCli, WritesTableCsvAndJson) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"table, caffeine as [M+H]+",
         {"--find", "195.0877", "--ion", "[M+H]+", "--ranges", kRanges},
         "m/z 195.0877 as [M+H]+, within 5 ppm: 1 formula\n"
         "Formula    Ion                m/z  Error (ppm)   RDBE\n"
         "C8H10N4O2  [M+H]+      195.087652         0.25    6.0\n"},
        {"table, neutral masses in mDa, one block each, an empty one too",
         {"--find", "180.0634,1.5", "--mda", "1", "--ranges", "C0-12 H0-24 O0-8"},
         "Mass 180.0634 Da, within 1 mDa: 1 formula\n"
         "Formula  Ion       Mass (Da)  Error (ppm)   RDBE\n"
         "C6H12O6  M        180.063388         0.07    1.0\n"
         "\n"
         "Mass 1.5 Da, within 1 mDa: 0 formulas\n"},
        {"csv, every m/z as every ion, the query on every row",
         {"--find", "195.0877,217.0696", "--ion", "[M+H]+,[M+Na]+", "--format", "csv", "--ranges",
          kRanges},
         "query_mz,ion,formula,mz,error_ppm,rdbe\n"
         "195.0877,[M+H]+,C8H10N4O2,195.08765205209093,0.24577623738357185,6\n"
         "217.0696,[M+H]+,C9H12O6,217.07066455609092,-4.904191421197948,4\n"
         "217.0696,[M+Na]+,C8H10N4O2,217.06959630009092,0.017044805673973634,6\n"},
        {"json, one line per m/z and ion",
         {"--find", "195.0877", "--ion", "[M+H]+,[M-H]-", "--format", "json", "--ranges", kRanges},
         "{\"query_mz\":195.0877,\"ion\":\"[M+H]+\",\"z\":1,\"tolerance_ppm\":5,\"candidates\":"
         "[{\"query_mz\":195.0877,\"formula\":\"C8H10N4O2\",\"mz\":195.08765205209093,"
         "\"error_ppm\":0.24577623738357185,\"rdbe\":6}]}\n"
         "{\"query_mz\":195.0877,\"ion\":\"[M-H]-\",\"z\":-1,\"tolerance_ppm\":5,"
         "\"candidates\":[{\"query_mz\":195.0877,\"formula\":\"C7H16O6\","
         "\"mz\":195.08741177990905,\"error_ppm\":1.4773894857473253,\"rdbe\":0}]}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::CliRun run = RunCli(c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(FindCli, RulesTopAndRdbeChangeTheList) {
    const std::vector<std::string> base = {"--find", "195.0877", "--ion", "[M+H]+",   "--format",
                                           "csv",    "--ppm",    "20",    "--ranges", kRanges};
    const auto rows = [](const std::string& csv) {
        return static_cast<int>(std::count(csv.begin(), csv.end(), '\n')) - 1;
    };
    const testing::CliRun ruled = RunCli(base);
    std::vector<std::string> args = base;
    args.push_back("--no-rules");
    const testing::CliRun all = RunCli(args);
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_GT(rows(all.out), rows(ruled.out));
    args = base;
    args.insert(args.end(), {"--rules", "none"});
    EXPECT_EQ(RunCli(args).out, all.out);
    args = base;
    args.insert(args.end(), {"--rdbe", "6-6"});
    const testing::CliRun six = RunCli(args);
    EXPECT_NE(six.out.find("C8H10N4O2"), std::string::npos);
    EXPECT_EQ(six.out.find(",0\n"), std::string::npos) << six.out;
    args = base;
    args.insert(args.end(), {"--no-rules", "--top", "2"});
    const testing::CliRun top = RunCli(args);
    EXPECT_EQ(rows(top.out), 2);
    EXPECT_EQ(top.out, all.out.substr(0, top.out.size()));
}

TEST(FindCli, ReadsMzValuesFromStandardInput) {
    const testing::CliRun run =
        RunCli({"--find", "-", "--ion", "[M+H]+", "--format", "csv", "--ranges", kRanges},
               "195.0877\n\n  abc \r\n195.0877\r\n");
    EXPECT_EQ(run.out,
              "query_mz,ion,formula,mz,error_ppm,rdbe\n"
              "195.0877,[M+H]+,C8H10N4O2,195.08765205209093,0.24577623738357185,6\n"
              "195.0877,[M+H]+,C8H10N4O2,195.08765205209093,0.24577623738357185,6\n");
    EXPECT_EQ(run.err, "quarvex-cli: --find: line 3: 'abc' is not a number\n");
    EXPECT_EQ(run.status, 2);
}

TEST(FindCli, BadOptionsAreUsageErrorsThatNameTheProblem) {
    const struct {
        std::vector<std::string> args;
        const char* message;  // the first line of standard error
    } cases[] = {
        {{"--find", "abc"}, "--find: 'abc' is not a number"},
        {{"--find", "195,-5"}, "--find: '-5' is not positive"},
        {{"--find", "0"}, "--find: '0' is not positive"},
        {{"--find", "inf"}, "--find: 'inf' is not a number"},
        {{"--find", "195,"}, "--find: '' is not a number"},
        {{"--find", "195", "--ranges", "C5-2 H0-4"}, "--ranges: 'C5-2' is empty: 5 is above 2"},
        {{"--find", "195", "--ranges", "C0-5 Xx0-2"}, "--ranges: 'Xx' is not an element"},
        {{"--find", "195", "--ranges", ""},
         "--ranges: no element ranges (for example 'C0-60 H0-120')"},
        {{"--find", "195", "--ppm", "-1"}, "--ppm: '-1' is negative"},
        {{"--find", "195", "--ppm", "1e9"}, "--ppm: '1e9' is above 1000 ppm"},
        {{"--find", "195", "--mda", "nan"}, "--mda: 'nan' is not a number"},
        {{"--find", "195", "--ppm", "5", "--mda", "2"},
         "--ppm cannot be combined with --mda: give the tolerance one way"},
        {{"--find", "195", "--rules", "bogus"},
         "--rules: unknown rule 'bogus' (all, none, or a list of rdbe, lewis, senior, ratios)"},
        {{"--find", "195", "--rules", "all", "--no-rules"},
         "--rules cannot be combined with --no-rules: --no-rules is --rules none"},
        {{"--find", "195", "--rdbe", "10-2"}, "--rdbe: '10-2' is empty: MIN is above MAX"},
        {{"--find", "195", "--top", "0"},
         "--top: '0' is not a number of formulas from 1 to 1000000"},
        {{"--find", "195", "--format", "report"},
         "--find writes table, csv or json, not --format report"},
        {{"--find", "195", "C6H6"}, "--find takes no FORMULA"},
        {{"--find", "195", "--charge", "positive"},
         "--find cannot be combined with --charge: give the ion with --ion"},
        {{"--find", "195", "-o", "out.txt"}, "--find cannot be combined with -o"},
        {{"--find", "195", "--resolution", "60000"},
         "--resolution needs --compare when used with --find"},
        {{"--find", "195", "--fine"}, "--find cannot be combined with --fine"},
        {{"--find", "195", "--ion", "[M+Xx]+"}, "--ion: 'Xx' in the ion is not an element"},
        {{"--ppm", "5", "C6H6"}, "--ppm needs --compare"},
        {{"--find", "195", "--rt", "1-2"}, "--rt needs --compare when used with --find"},
        {{"--no-rules", "C6H6"}, "--no-rules needs --find"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const testing::CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("quarvex-cli: ") + c.message);
    }
}

}  // namespace
}  // namespace quarvex::cli
