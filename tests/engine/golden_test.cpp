// SPDX-License-Identifier: MIT
// Independently computed reference cases through the engine's calculation: the peak lines in
// list order, the weights as the summary shows them, and the peaks by mass as the table rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/numbers.h"
#include "engine/unit_pattern.h"
#include "tests/support/golden_cases.h"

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

// The summary lines of the report, from the weights: title, monoisotopic and average weight,
// the mass percents.
std::vector<std::string> SummaryLines(const UnitResult& result) {
    std::string title = "Isotope Pattern for : " + result.formula.ParsedText();
    if (result.charge == kNegative) title += " -";
    if (result.charge == kPositive) title += " +";
    std::string percents;
    for (const ElementPercent& p : result.weights.percents) {
        if (!percents.empty()) percents += ",  ";
        percents += std::string(p.symbol) + FormatNumber(" %5.2f", p.percent) + "%";
    }
    return {title, "Monoisotopic Mwt : " + FormatNumber(" %9.8f", result.weights.monoisotopic),
            "Average Mwt        : " + FormatNumber(" %5.4f", result.weights.average),
            "Mass Percent      : ", percents};
}

// The mass and intensity columns of the table rows after the summary.
std::string TableColumns(const std::string& table) {
    std::string out;
    const size_t rows = table.find("\n\n");
    if (rows == std::string::npos) return out;
    size_t at = rows + 2;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos) end = table.size();
        const std::string line = table.substr(at, end - at);
        const size_t second = line.find('\t', line.find('\t') + 1);
        out += line.substr(0, second) + "\n";
        at = end + 1;
    }
    return out;
}

TEST(Golden, PeakListsAndWeightsMatchTheReferenceCases) {
    const auto cases = ReadGoldenCases(QUARVEX_GOLDEN_DIR);
    ASSERT_EQ(cases.size(), 42u);
    UnitCalculator calculator;
    UnitResult result;
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name + " " + c.formula);
        const ChargeState charge = c.charge == "positive"   ? kPositive
                                   : c.charge == "negative" ? kNegative
                                                            : kNeutral;
        const float limit = ReadIntensityLimit(c.limit.c_str());
        ASSERT_TRUE(calculator.Calculate(c.formula, limit, charge, result));

        PeakList peaks;
        PeakList scratch;
        int nPeaks = 0;
        ASSERT_EQ(ComputeUnitPattern(result.formula.Counts(), limit, peaks, scratch, nPeaks),
                  PatternOutcome::Done);
        ApplyCharge(peaks.get(), nPeaks, charge);
        EXPECT_EQ(PeakLines(std::vector<IsotopePeak>(peaks.get(), peaks.get() + nPeaks)),
                  ReadWholeFile(QUARVEX_GOLDEN_DIR "/" + c.name + ".peaklines.txt"));

        // The report starts with the summary lines, ':' turned into TAB.
        std::string summary;
        for (const std::string& line : SummaryLines(result)) {
            std::string t = line;
            for (char& ch : t)
                if (ch == ':') ch = '\t';
            summary += t;
            if (t.rfind("Mass Percent", 0) != 0) summary += '\n';
        }
        EXPECT_EQ(ReadWholeFile(QUARVEX_GOLDEN_DIR "/" + c.name + ".report.txt")
                      .substr(0, summary.size()),
                  summary);

        std::string rows;
        for (const UnitPeak& p : result.peaks) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.6f\t%.6f\n", p.mass,
                          static_cast<double>(p.intensity));
            rows += buffer;
        }
        EXPECT_EQ(rows,
                  TableColumns(ReadWholeFile(QUARVEX_GOLDEN_DIR "/" + c.name + ".table.txt")));
    }
}

}  // namespace
}  // namespace quarvex
