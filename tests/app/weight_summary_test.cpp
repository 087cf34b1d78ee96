// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/calculation_state.h"
#include "tests/support/recording_display.h"

namespace quarvex {
namespace {

using testing::RecordingDisplay;

std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

struct SummaryCase {
    const char* name;
    const char* typed;
    ChargeState charge;
    std::vector<std::string> lines;
};

TEST(WeightSummary, LinesAndLabels) {
    const double c6h6Mono = 6.0 * 12.0 + 6.0 * 1.007825032;
    const double c6h6Avg =
        static_cast<double>(6.0f * 12.0107f) + static_cast<double>(6.0f * 1.00794f);
    const SummaryCase cases[] = {
        {"C6H6 neutral",
         "C6H6",
         kNeutral,
         {"Isotope Pattern for : C6H6", "Monoisotopic Mwt :  78.04695019",
          "Average Mwt        :  78.1118", "Mass Percent      : ", "C 92.26%,  H  7.74%"}},
        {"C6H6 positive",
         "C6H6",
         kPositive,
         {"Isotope Pattern for : C6H6 +",
          "Monoisotopic Mwt : " + Printf(" %9.8f", c6h6Mono - 0.000548579909067),
          "Average Mwt        : " + Printf(" %5.4f", c6h6Avg),
          "Mass Percent      : ", "C 92.26%,  H  7.74%"}},
        {"C6H6 negative",
         "C6H6",
         kNegative,
         {"Isotope Pattern for : C6H6 -", "Monoisotopic Mwt :  78.04749877",
          "Average Mwt        :  78.1118", "Mass Percent      : ", "C 92.26%,  H  7.74%"}},
        {"hydrate in term order H O Cu S",
         "CuSO4.5H2O",
         kNeutral,
         {"Isotope Pattern for : H10O9CuS",
          "Monoisotopic Mwt : " +
              Printf(" %9.8f", 10 * 1.007825032 + 9 * 15.99491462 + 62.9296011 + 31.97207069),
          "Average Mwt        :  249.6850",
          "Mass Percent      : ", "H  4.04%,  O 57.67%,  Cu 25.45%,  S 12.84%"}},
        {"a written 0 is no atom",
         "H0",
         kNeutral,
         {"Isotope Pattern for : H0", "Monoisotopic Mwt :  0.00000000",
          "Average Mwt        :  0.0000", "Mass Percent      : ", "H  0.00%"}},
        {"zero average weight reads 0.00",
         "(C0)",
         kNeutral,
         {"Isotope Pattern for : C0", "Monoisotopic Mwt :  0.00000000",
          "Average Mwt        :  0.0000", "Mass Percent      : ", "C  0.00%"}},
    };
    EXPECT_EQ(Printf(" %9.8f", c6h6Mono), " 78.04695019");
    for (const SummaryCase& c : cases) {
        RecordingDisplay display;
        display.formulaEdit = c.typed;
        CalculationState state;
        state.m_nCharge = c.charge;
        state.OnCalculate(display);
        EXPECT_EQ(display.summary, c.lines) << c.name;
        EXPECT_EQ(display.labels[IDC_MONOISOTOPIC], c.lines[1]) << c.name;
        EXPECT_EQ(display.labels[IDC_AVERAGE], c.lines[2]) << c.name;
        EXPECT_EQ(display.labels[IDC_MASS_PERCENT], c.lines[4]) << c.name;
    }
}

TEST(WeightSummary, AverageProductsAreFormedInSinglePrecision) {
    // 7 x 1.00794 differs between float and double products in the last shown digit for
    // large counts; the summary must use the float product.
    RecordingDisplay display;
    display.formulaEdit = "H99999";
    CalculationState state;
    state.m_strIntensityLimit = "1";
    state.m_terms.BuildTerms("H99999");
    state.m_szWorking = "H99999";
    state.ComputeWeightSummary(display);
    const double expected = static_cast<double>(99999.0f * 1.00794f);
    EXPECT_EQ(display.summary[2], "Average Mwt        : " + Printf(" %5.4f", expected));
    EXPECT_NE(Printf(" %5.4f", expected),
              Printf(" %5.4f", 99999.0 * static_cast<double>(1.00794f)));
}

}  // namespace
}  // namespace quarvex
