// SPDX-License-Identifier: MIT
// Independently computed reference cases: the peak lines of each calculation, in list order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/calculation.h"
#include "tests/support/golden_cases.h"
#include "tests/support/recording_display.h"

namespace quarvex {
namespace {

using testing::GoldenCase;
using testing::ReadGoldenCases;
using testing::ReadWholeFile;

// The line format of the table's peak lines, with the bar: " %12.6f %15.6f   |%s".
std::string PeakLines(const std::vector<IsotopePeak>& peaks) {
    std::string out;
    for (const IsotopePeak& p : peaks) {
        const double intensity = p.intensity;
        const int stars = static_cast<int>(intensity * 60 / 100.0 + 0.5);
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, " %12.6f %15.6f   |", p.mass, intensity);
        out += buffer;
        out += std::string(stars > 0 ? static_cast<size_t>(stars) : 0u, '*');
        out += '\n';
    }
    return out;
}

TEST(Golden, PeakListsAndWeightsMatchTheReferenceCases) {
    const auto cases = ReadGoldenCases(QUARVEX_GOLDEN_DIR);
    ASSERT_EQ(cases.size(), 42u);
    for (const GoldenCase& c : cases) {
        testing::RecordingDisplay display;
        display.formulaEdit = c.formula;
        display.limitEdit = c.limit;
        CalculationState state;
        state.m_nCharge = c.charge == "positive"   ? kPositive
                          : c.charge == "negative" ? kNegative
                                                   : kNeutral;
        state.OnCalculate(display);
        EXPECT_EQ(PeakLines(display.peaks),
                  ReadWholeFile(QUARVEX_GOLDEN_DIR "/" + c.name + ".peaklines.txt"))
            << c.name << " " << c.formula;
        // The report starts with the summary lines, ':' turned into TAB.
        std::string summary;
        for (const std::string& line : display.summary) {
            std::string t = line;
            for (char& ch : t)
                if (ch == ':') ch = '\t';
            summary += t;
            if (t.rfind("Mass Percent", 0) != 0) summary += '\n';
        }
        EXPECT_EQ(ReadWholeFile(QUARVEX_GOLDEN_DIR "/" + c.name + ".report.txt")
                      .substr(0, summary.size()),
                  summary)
            << c.name;
    }
}

}  // namespace
}  // namespace quarvex
