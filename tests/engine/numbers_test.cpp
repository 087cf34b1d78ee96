// SPDX-License-Identifier: MIT
#include "engine/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace quarvex {
namespace {

std::string Printf(const char* format, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Every format the program writes numbers with.
const char* const kFormats[] = {" %9.8f", " %5.4f", " %5.2f", "%1.6f", " %12.6f", " %15.6f"};

TEST(Numbers, FormatNumberWritesWhatPrintfWrites) {
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            12.0,
                            78.04695019,
                            0.5,
                            2.5,
                            0.0078125,
                            0.000000005,
                            0.000000015,
                            0.00000000500000001,
                            1.005,
                            99.995,
                            100.0,
                            6.6f,
                            1e-300,
                            5e-324,
                            1e15,
                            1e17,
                            1.8e19,
                            1e22,
                            1e300,
                            -78.0469,
                            -0.0000001,
                            123456789.123456789,
                            9.999999995,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (const char* format : kFormats) {
        for (const double value : cases) {
            EXPECT_EQ(FormatNumber(format, value), Printf(format, value)) << format << " " << value;
        }
    }
}

// Ties at the last written place round to even, as printf does: k / 2^n values with exactly
// one more decimal than written.
TEST(Numbers, FormatNumberRoundsExactTiesLikePrintf) {
    for (int k = 0; k < 4096; ++k) {
        const double tie6 = k / 128.0;  // 7 decimals: ties at "%1.6f"
        EXPECT_EQ(FormatNumber("%1.6f", tie6), Printf("%1.6f", tie6)) << tie6;
        const double tie2 = k / 8.0;  // 3 decimals: ties at " %5.2f"
        EXPECT_EQ(FormatNumber(" %5.2f", tie2), Printf(" %5.2f", tie2)) << tie2;
        const double tie8 = k / 512.0;  // 9 decimals: ties at " %9.8f"
        EXPECT_EQ(FormatNumber(" %9.8f", tie8), Printf(" %9.8f", tie8)) << tie8;
    }
}

TEST(Numbers, FormatNumberMatchesPrintfOnRandomValues) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mass(0.0, 200000.0);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0);
    for (int i = 0; i < 200000; ++i) {
        const double values[] = {mass(rng), std::pow(10.0, exponent(rng)),
                                 static_cast<double>(static_cast<float>(mass(rng) / 2000.0))};
        for (const double value : values) {
            const char* format = kFormats[i % std::size(kFormats)];
            ASSERT_EQ(FormatNumber(format, value), Printf(format, value)) << format << " " << value;
        }
    }
}

TEST(Numbers, FormatNumberIgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
        EXPECT_EQ(FormatNumber(" %5.4f", 78.1118), " 78.1118") << name;
        EXPECT_EQ(TextToDouble("0.5"), 0.5) << name;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Numbers, TextToDoubleReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"0.000001", 0.000001},
                 {"  5 ppm", 5.0},
                 {"abc", 0.0},
                 {"", 0.0},
                 {"-1", -1.0},
                 {"+2.5e3x", 2500.0},
                 {"0x10", 16.0},
                 {"1e-300", 1e-300},
                 {".5", 0.5},
                 {"1e999", std::numeric_limits<double>::infinity()}};
    for (const Case& c : cases) EXPECT_EQ(TextToDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isnan(TextToDouble("nan")));
}

// The one rule for numbers typed as options and fields: sign '+' or '-', blanks around,
// exponents; nothing else around the number and nothing that is not finite.
TEST(Numbers, ReadDecimalFollowsTheOneRule) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"5", true, 5},     {"+5", true, 5},      {"-0.25", true, -0.25},  {".5", true, 0.5},
        {"5.", true, 5},    {"1e-3", true, 1e-3}, {"2.5E+4", true, 25000}, {" \t5\r\n", true, 5},
        {"+.5", true, 0.5}, {"", false, 0},       {"  ", false, 0},        {"+", false, 0},
        {"-", false, 0},    {"++5", false, 0},    {"+-5", false, 0},       {"5 ppm", false, 0},
        {"5,0", false, 0},  {"1 000", false, 0},  {"inf", false, 0},       {"-inf", false, 0},
        {"nan", false, 0},  {"1e999", false, 0},  {"0x10", false, 0},      {"1e", false, 0},
    };
    for (const Case& c : cases) {
        double value = -7;
        EXPECT_EQ(ReadDecimal(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : -7) << '"' << c.text << '"';
    }
}

TEST(Numbers, ReadWholeNumberIsTheSameRuleWithoutFractions) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
    } cases[] = {
        {"300", true, 300},
        {"+300", true, 300},
        {" 7 ", true, 7},
        {"-2", true, -2},
        {"0300", true, 300},
        {"3e2", false, 0},
        {"300.0", false, 0},
        {"0x12c", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"+-1", false, 0},
        {"12a", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        long long value = -7;
        EXPECT_EQ(ReadWholeNumber(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : -7) << '"' << c.text << '"';
    }
}

TEST(Numbers, SplitNumberRangeSkipsSignsAndExponents) {
    struct Case {
        const char* text;
        const char* first;  // nullptr: no split
        const char* second;
    } cases[] = {
        {"0-40", "0", "40"},      {"-0.5-40", "-0.5", "40"}, {"1e-3-2", "1e-3", "2"},
        {"-2--1", "-2", "-1"},    {" 1 - 2 ", "1 ", " 2"},   {"2E-1-3", "2E-1", "3"},
        {"40", nullptr, nullptr}, {"-40", nullptr, nullptr}, {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string_view first;
        std::string_view second;
        ASSERT_EQ(SplitNumberRange(c.text, first, second), c.first != nullptr) << c.text;
        if (c.first == nullptr) continue;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

// FixedText is printf's "%.Nf", the one fixed-decimal writer of the program's texts.
TEST(Numbers, FixedTextWritesWhatFormatNumberWrites) {
    const double specials[] = {0.0,
                               -0.0,
                               -0.001,
                               0.125,
                               2.5,
                               1e300,
                               -1e-300,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> exponent(-8.0, 8.0);
    for (int decimals = 0; decimals <= 6; ++decimals) {
        const std::string format = "%." + std::to_string(decimals) + "f";
        for (const double value : specials) {
            EXPECT_EQ(FixedText(value, decimals), Printf(format.c_str(), value)) << value;
        }
        for (int i = 0; i < 20000; ++i) {
            const double value = (i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng));
            ASSERT_EQ(FixedText(value, decimals), FormatNumber(format.c_str(), value)) << value;
        }
    }
}

TEST(Numbers, GroupedTextGroupsThousands) {
    EXPECT_EQ(GroupedText(30000), "30,000");
    EXPECT_EQ(GroupedText(500000), "500,000");
    EXPECT_EQ(GroupedText(1234567.6), "1,234,568");
    EXPECT_EQ(GroupedText(999), "999");
    EXPECT_EQ(GroupedText(-1500), "-1,500");
    EXPECT_EQ(GroupedText(-100), "-100");
}

TEST(Numbers, CountsSaturateAt32Bits) {
    EXPECT_EQ(DigitsToInt("12a"), 12);
    EXPECT_EQ(DigitsToInt(""), 0);
    EXPECT_EQ(DigitsToInt("2147483647"), 2147483647);
    EXPECT_EQ(DigitsToInt("2147483648"), 2147483647);
    EXPECT_EQ(DigitsToInt(std::string(500, '9')), 2147483647);
    EXPECT_EQ(SaturatingMultiply(65536, 65536), 2147483647);
    EXPECT_EQ(SaturatingMultiply(3, 7), 21);
    EXPECT_EQ(SaturatingAdd(2147483647, 1), 2147483647);
}

}  // namespace
}  // namespace quarvex
