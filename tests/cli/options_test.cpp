// SPDX-License-Identifier: MIT
// quarvex-cli's options: one number rule, enumerated values in any case, the modes' usage
// errors saying what would work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::RunCli;

const std::string kRanges = "C0-20 H0-40 N0-6 O0-8";

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every numeric option reads its number the same way: a sign '+' or '-' and blanks around
// are taken, anything but a finite decimal number is a usage error naming the option.
TEST(CliOptions, EveryNumberFollowsOneRule) {
    const std::vector<std::string> find = {"--find",   "195.0877", "--ion",    "[M+H]+",
                                           "--ranges", kRanges,    "--format", "csv"};
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* refused;  // nullptr: taken; else the start of the usage error
    } cases[] = {
        {"--find with a sign and blanks", with(find, {"--find", " +195.0877 "}), nullptr},
        {"--ppm with a sign", with(find, {"--ppm", "+5"}), nullptr},
        {"--mda with an exponent", with(find, {"--mda", "1e0"}), nullptr},
        {"--top with a sign", with(find, {"--top", "+1"}), nullptr},
        {"--top with blanks", with(find, {"--top", " 1 "}), nullptr},
        {"--rdbe with signs and an exponent", with(find, {"--rdbe", "+0-4e1"}), nullptr},
        {"--coverage with a sign", {"--fine", "--coverage", "+0.99", "C2H6"}, nullptr},
        {"--threshold with blanks", {"--fine", "--threshold", " 0.01 ", "C2H6"}, nullptr},
        {"--resolution with signs", {"--resolution", "+60000@+200", "C2H6"}, nullptr},
        {"--find not finite", with(find, {"--find", "inf"}), "--find: "},
        {"--ppm hexadecimal", with(find, {"--ppm", "0x5"}), "--ppm: "},
        {"--top with a fraction", with(find, {"--top", "1.0"}), "--top: "},
        {"--top with two signs", with(find, {"--top", "+-1"}), "--top: "},
        {"--rdbe with a word", with(find, {"--rdbe", "0-forty"}), "--rdbe: "},
        {"--coverage with a unit", {"--fine", "--coverage", "0.9 P", "C2H6"}, "--coverage: "},
        {"--resolution not finite", {"--resolution", "1e999", "C2H6"}, "--resolution: "},
        {"--dpi hexadecimal", {"--plot", "p.svg", "--dpi", "0x12c", "C2H6"}, "--dpi: "},
        {"--dpi with a fraction", {"--plot", "p.svg", "--dpi", "300.0", "C2H6"}, "--dpi: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        if (c.refused == nullptr) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind(std::string("quarvex-cli: ") + c.refused, 0), 0u) << run.err;
        }
    }
}

// The same number written two ways gives the same output, byte for byte.
TEST(CliOptions, ANumberWithASignGivesTheSameOutput) {
    const std::vector<std::string> base = {"--find", "195.0877", "--ion",
                                           "[M+H]+", "--ranges", kRanges};
    std::vector<std::string> plain = base;
    plain.insert(plain.end(), {"--ppm", "5", "--top", "3"});
    std::vector<std::string> signed_ = base;
    signed_.insert(signed_.end(), {"--ppm", "+5.0", "--top", " +3"});
    const CliRun a = RunCli(plain);
    const CliRun b = RunCli(signed_);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.status, 0);
}

// --format, --charge, --instrument and --rules take their values in any case; formulas and
// ions keep theirs.
TEST(CliOptions, EnumeratedValuesIgnoreCase) {
    const struct {
        const char* name;
        std::vector<std::string> lower;
        std::vector<std::string> mixed;
    } cases[] = {
        {"--format and --charge",
         {"--format", "csv", "--charge", "positive", "C6H6"},
         {"--format", "CSV", "--charge", "Positive", "C6H6"}},
        {"--instrument",
         {"--resolution", "60000", "--instrument", "orbitrap", "--format", "json", "C6H6"},
         {"--resolution", "60000", "--instrument", "Orbitrap", "--format", "Json", "C6H6"}},
        {"--rules",
         {"--find", "195.0877", "--ranges", kRanges, "--rules", "rdbe,lewis"},
         {"--find", "195.0877", "--ranges", kRanges, "--rules", "RDBE,Lewis"}},
        {"--rules all",
         {"--find", "180.0634", "--rules", "all", "--ranges", kRanges},
         {"--find", "180.0634", "--rules", "ALL", "--ranges", kRanges}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun lower = RunCli(c.lower);
        const CliRun mixed = RunCli(c.mixed);
        ASSERT_EQ(lower.status, 0) << lower.err;
        EXPECT_EQ(mixed.status, 0) << mixed.err;
        EXPECT_EQ(mixed.out, lower.out);
    }
    // A formula's case is its meaning: co is not Co.
    EXPECT_EQ(RunCli({"--format", "csv", "co"}).status, 1);
    EXPECT_EQ(RunCli({"--ion", "[m+h]+", "C6H6"}).status, 2);
}

// An option the run's mode does not take names the option that would choose a mode taking
// it, or the mode that refuses it.
TEST(CliOptions, UsageErrorsSayWhatWouldWork) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--coverage", "0.9", "C6H6"}, "--coverage needs --fine"},
        {{"--profile", "C6H6"}, "--profile needs --resolution"},
        {{"--instrument", "orbitrap", "C6H6"}, "--instrument needs --resolution or --compare"},
        {{"--page-size", "A4", "C6H6"}, "--page-size needs --plot"},
        {{"--mda", "1", "C6H6"}, "--mda needs --find"},
        {{"--plot", "p.svg", "--ppm", "3", "C6H6"}, "--ppm needs --compare"},
        {{"--fine", "--resolution", "60000", "C6H6"},
         "--fine cannot be combined with --resolution"},
        {{"--plot", "p.svg", "--fine", "C6H6"}, "--plot cannot be combined with --fine"},
        {{"--plot", "p.svg", "--resolution", "6e4", "--profile", "C6H6"},
         "--plot cannot be combined with --profile"},
        {{"--plot", "p.svg", "--resolution", "6e4", "--limit", "0", "C6H6"},
         "--limit cannot be combined with --resolution: a profile has no intensity limit"},
        {{"--plot", "p.svg", "--instrument", "fticr", "C6H6"},
         "--instrument needs --resolution when used with --plot"},
        {{"--print-table", "t.pdf", "--abbreviations", "C6H6"},
         "--print-table cannot be combined with --abbreviations"},
        {{"--compare", "x.csv", "--format", "report", "C6H6"},
         "--compare writes table, csv or json, not --format report"},
        {{"--compare", "x.csv", "--mda", "1", "C6H6"}, "--compare cannot be combined with --mda"},
        {{"--fine", "--threshold", "0.1", "--coverage", "0.9", "C6H6"},
         "--coverage cannot be combined with --threshold: the fine structure has one bound"},
        {{"--find", "195", "C6H6"}, "--find takes no FORMULA"},
        {{"--print-table", "t.pdf"}, "FORMULA is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FirstLine(run.err), std::string("quarvex-cli: ") + c.message);
        EXPECT_NE(run.err.find("Run 'quarvex-cli --help' for more."), std::string::npos);
    }
}

// Listings need no FORMULA in the text modes; what they list comes before the formulas.
TEST(CliOptions, ListingsWorkInEveryTextMode) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--elements"},
                                                 {"--elements", "--fine"},
                                                 {"--elements", "--resolution", "60000"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FirstLine(run.out), "No  Symbol  Monoisotopic (Da)  Average (Da)");
    }
}

// A bracketed argument is text as typed wherever it is given, not a list.
TEST(CliOptions, BracketedArgumentsAreTakenAsTyped) {
    const CliRun run = RunCli({"--find", "[195]"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(FirstLine(run.err), "quarvex-cli: --find: '[195]' is not a number");
}

}  // namespace
}  // namespace quarvex::cli
