// SPDX-License-Identifier: MIT
// The estimate of a pattern's size that refuses hopeless formulas before the convolution:
// it must refuse no formula that the convolution completes, and refuse the hopeless ones at
// once.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/formula.h"
#include "engine/isotope_pattern.h"
#include "engine/unit_pattern.h"

namespace quarvex {
namespace {

long long Estimate(const char* formula, const char* limit) {
    std::vector<ElementCount> counts;
    EXPECT_EQ(ParseElementCounts(formula, counts), FormulaError::None) << formula;
    return EstimatePeakCount(counts, ReadIntensityLimit(limit));
}

// Formulas the convolution completes, with the number of peaks it keeps (measured with the
// convolution, which takes up to minutes for the largest; 0 where only completion was
// recorded). The single elements without a count are the largest atom counts the
// convolution completes at their limit: the last progress report before an atom step
// overflowed the list. None reaches the refusal, and where the count is known the estimate is at
// most 3 % (or two peaks) above it; it is approximate (a normal spread, see EstimatePeakCount).
// Well below it are the patterns that grow by the order of their steps rather than their
// spread (U) and those with several peaks to a whole mass (Br with Cl at -1, halogens at 0).
TEST(PeakEstimate, RefusesNoFormulaTheConvolutionCompletes) {
    struct Case {
        const char* formula;
        const char* limit;
        long long peaks;
    } cases[] = {
        {"Sn1000", "0.000001", 718},
        {"Sn10000", "0.000001", 2049},
        {"Sn30000", "0.000001", 3355},
        {"Sn73504", "0.000001", 0},
        {"Xe75104", "0.000001", 0},
        {"Te75000", "0.000001", 0},
        {"Mo62196", "0.000001", 0},
        {"Ru84083", "0.000001", 0},
        {"Cd103896", "0.000001", 0},
        {"Gd113378", "0.000001", 0},
        {"Se123826", "0.000001", 0},
        {"Hg137598", "0.000001", 0},
        {"Yb141372", "0.000001", 0},
        {"Zn141524", "0.000001", 0},
        {"Ni252040", "0.000001", 0},
        {"Ba325207", "0.000001", 0},
        {"Pb471574", "0.000001", 0},
        {"Sn15160", "1e-20", 0},
        {"Hg27508", "1e-20", 0},
        {"Cl406539", "1e-20", 0},
        {"Sn6990", "0", 0},
        {"Hg12649", "0", 0},
        {"Sn326453", "0.001", 0},
        {"Mo10000", "0.000001", 2189},
        {"Hg10000", "0.000001", 1548},
        {"Ni30000", "0.000001", 1940},
        {"Br1000000", "0.000001", 3948},
        {"Cl1000000", "0.000001", 3414},
        {"S300000", "0.000001", 1956},
        {"C1000000", "0.000001", 888},
        {"U1300", "0.000001", 4842},
        {"Sn20000H200000", "0.000001", 2764},
        {"Sn30000Cl30000", "0.000001", 3427},
        {"Sn1000", "1e-17", 1223},
        {"Sn3000", "1e-27", 2641},
        {"Hg30000", "0.001", 1347},
        {"C3333H6667", "0.000001", 64},
        {"C10000H16000N2800O3000S100", "0.000001", 137},
        {"C3333H6667", "0", 147},
        {"C2000H3000N500O600S20", "0", 144},
        {"C5000H8000N1400O1500S50", "0", 234},
        {"Sn1000", "0", 1919},
        {"Br3000", "0", 1861},
        {"Cl5000", "0", 1780},
        {"Cl4000", "-1", 4001},
        {"Br2000Cl2000", "-1", 4750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " at " + c.limit);
        const long long estimate = Estimate(c.formula, c.limit);
        EXPECT_LT(estimate, kRefusePeakEstimate);
        if (c.peaks > 0) {
            EXPECT_LE(estimate * 100, c.peaks * 103 + 200) << estimate;
        }
    }
}

// Whole spans where nothing is trimmed, and the cases without an estimate.
TEST(PeakEstimate, FollowsTheLimit) {
    struct Case {
        const char* formula;
        const char* limit;
        long long estimate;
    } cases[] = {
        {"C6000", "-1", 6001},   // 6000 atoms of 12 or 13: every whole mass
        {"Cl3000", "-5", 3001},  // 35 or 37: every other mass
        {"Sn10", "nan", 121},    // 112 .. 124
        {"Sn10", "1000", 121},   // no peak ever above 1: nothing trimmed
        {"C3333H6667", "-1", 10001},
        {"F100P20", "0.000001", 1},      // one isotope each
        {"C0", "0.000001", 0},           // no atom
        {"C1000", "500", 0},             // the tallest peak (0.12) below 0.5: no estimate
        {"Sn326453", "0.001", 0},        // 3.2e-4 against 1e-6: too near for the model
        {"Si200000", "0.000001", 0},     // abundances summing above 1 overflow the floats
        {"Sn100000", "0.000001", 5719},  // sigma 686 Da, z 4.16
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Estimate(c.formula, c.limit), c.estimate) << c.formula << " at " << c.limit;
    }
}

// Sn100000 at the default limit (5719 estimated against 5000 places) gets the message at
// once: no atom step runs, so no progress is reported; the weights are still shown. A
// formula just inside the list is calculated as before.
TEST(PeakEstimate, HopelessFormulasAreRefusedBeforeTheConvolution) {
    struct Case {
        const char* formula;
        const char* limit;
    } cases[] = {{"Sn100000", "0.000001"}, {"C6000", "-1"}, {"Hg400000", "0"}};
    UnitCalculator calculator;
    UnitResult result;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        int progressReports = 0;
        const AtomProgress count = [&progressReports](long long, long long) {
            ++progressReports;
            return true;
        };
        EXPECT_FALSE(
            calculator.Calculate(c.formula, ReadIntensityLimit(c.limit), kNeutral, result, count));
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].text, "Too many peaks for this intensity limit");
        EXPECT_EQ(result.messages[0].caption, "Formula Error");
        EXPECT_EQ(progressReports, 0);
        EXPECT_TRUE(result.peaks.empty());
        EXPECT_GT(result.weights.monoisotopic, 0) << "the weights are still given";
    }

    EXPECT_TRUE(calculator.Calculate("Sn1000", ReadIntensityLimit("0.000001"), kNeutral, result));
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.peaks.size(), 718u);
}

}  // namespace
}  // namespace quarvex
