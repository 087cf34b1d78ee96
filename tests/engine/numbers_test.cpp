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
