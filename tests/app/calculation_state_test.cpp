// SPDX-License-Identifier: MIT
#include "app/calculation_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/recording_display.h"

namespace quarvex {
namespace {

using testing::RecordingDisplay;

TEST(Calculation, RunsItsStepsInOrder) {
    RecordingDisplay display;
    display.formulaEdit = "CH3CH2OH";
    CalculationState state;
    state.OnCalculate(display);
    const std::vector<std::string> head(display.calls.begin(), display.calls.begin() + 6);
    EXPECT_EQ(head,
              (std::vector<std::string>{"GetEditTexts", "ClearPeakLines", "SetLabelText 1004 C2H6O",
                                        "DeleteAllRows", "FillPeakTable 5 100.000000", "Repaint"}));
    EXPECT_EQ(display.calls[6], "ClearSummary");
    EXPECT_EQ(display.calls.back(), "SortByNumber 0 up");
    EXPECT_EQ(state.m_strFormula, "C2H6O");
    EXPECT_EQ(state.m_strTypedFormula, "CH3CH2OH");
    EXPECT_EQ(state.m_szWorking, "C2H6O");
    ASSERT_EQ(state.m_nCounts, 3);
    EXPECT_EQ(state.m_counts[0].element, 7);
    EXPECT_EQ(state.m_counts[1].count, 6);
    EXPECT_EQ(state.m_fMaxIntensity, 100.0f);
}

TEST(Calculation, BadFormulaLeavesTheOldWeightsAndAnInvalidRow) {
    RecordingDisplay display;
    CalculationState state;
    state.OnCalculate(display);  // C6H6 first, as at start-up
    const auto summary = display.summary;
    const auto labels = display.labels;

    display.formulaEdit = "Xx";
    display.calls.clear();
    state.OnCalculate(display);
    EXPECT_EQ(display.messages, std::vector<std::string>{"Formula Error: Bad Formula"});
    EXPECT_EQ(display.rows, std::vector<std::string>{"Invalid Formula"});
    EXPECT_EQ(state.m_strFormula, "");
    EXPECT_FALSE(state.m_bInvalidFormula);
    EXPECT_EQ(state.m_nPeaks, 0);
    EXPECT_EQ(display.summary, summary);
    EXPECT_EQ(display.labels[IDC_MONOISOTOPIC], labels.at(IDC_MONOISOTOPIC));
    EXPECT_EQ(display.labels[IDC_FORMULA_EXPANDED], "Xx");
    for (const std::string& call : display.calls) EXPECT_NE(call, "Repaint");

    // A charge button afterwards fills no rows and writes the summary of what the run built.
    display.calls.clear();
    state.OnPositive(display);
    EXPECT_TRUE(display.rows.empty());
    EXPECT_EQ(display.summary[0], "Isotope Pattern for : Xx +");
}

TEST(Calculation, FiftiethEntryWarnsAndLaterOnesAreNotStored) {
    RecordingDisplay display;
    CalculationState state;
    const std::string sixty(60, 'H');
    state.m_szWorking = sixty;
    EXPECT_TRUE(state.ParseElementCounts(display));
    EXPECT_EQ(state.m_nCounts, kMaxElementCounts);
    EXPECT_EQ(display.messages, std::vector<std::string>{"Formula Error: Formula too long"});
}

TEST(Calculation, LowercaseFormulaFailsOnTheTypedText) {
    RecordingDisplay display;
    display.formulaEdit = "c6h6";
    CalculationState state;
    state.OnCalculate(display);
    EXPECT_EQ(display.labels[IDC_FORMULA_EXPANDED], "c6h6");
    EXPECT_EQ(display.messages, std::vector<std::string>{"Formula Error: Bad Formula"});
}

// The pattern is that of the whole expanded formula, however long, so that it always
// describes the molecule that the weights describe.
TEST(Calculation, TheWholeExpandedFormulaIsParsed) {
    // 41 distinct two-character elements: 82 characters.
    const std::string fortyOne =
        "HeLiBeNeNaMgAlSiClArCaScTiCrMnFeCoNiCuZnGaGeAsSeBrKrRbSrZrNbMoTcRuRhPdAgCdInSnSbTe";
    const struct {
        const char* name;
        std::string formula;
        int counts;
        std::string last;  // element number and count of the last entry
        std::vector<std::string> messages;
    } cases[] = {
        {"every element of a long formula", fortyOne, 41, "53 1", {}},
        {"a symbol across the 80th character", fortyOne.substr(0, 78) + "OCs2", 41, "56 2", {}},
        {"a count beyond 32 bits after the 80th character",
         fortyOne + "Pb99999999999",
         41,
         "",
         {"Formula Error: Formula too large"}},
        {"more than 50 entries: the first 50",
         fortyOne + "IXeCsBaLaCePrNdPmSmEuGdTb",
         50,
         "62 1",
         {"Formula Error: Formula too long"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDisplay display;
        display.formulaEdit = c.formula;
        CalculationState state;
        state.OnCalculate(display);
        EXPECT_EQ(display.messages, c.messages);
        EXPECT_EQ(state.m_nCounts, c.counts);
        if (c.last.empty()) continue;
        EXPECT_EQ(state.m_szWorking, state.m_strFormula);
        EXPECT_EQ(display.summary[0], "Isotope Pattern for : " + state.m_strFormula);
        const ElementCount& last = state.m_counts[static_cast<size_t>(state.m_nCounts - 1)];
        EXPECT_EQ(std::to_string(last.element) + " " + std::to_string(last.count), c.last);
    }
}

TEST(Calculation, SpacesAreRemovedFromTheWorkingBuffer) {
    CalculationState spaced;
    spaced.m_szWorking = "C 6 H 6";
    spaced.m_strIntensityLimit = "0.000001";
    RecordingDisplay display;
    spaced.ComputeIsotopePattern(display);
    EXPECT_EQ(spaced.m_szWorking, "C6H6");
    EXPECT_EQ(spaced.m_nPeaks, 7);
}

// A written count of 0 is no atom of that element, in the weights as in the pattern: CH4C0
// is methane (six peaks, as CH4), and C0 a molecule of nothing, without peaks.
TEST(Calculation, AWrittenZeroIsZeroAtoms) {
    const struct {
        const char* formula;
        std::vector<std::string> summary;
        int peaks;
    } cases[] = {
        {"C0H4",
         {"Isotope Pattern for : C0H4", "Monoisotopic Mwt :  4.03130013",
          "Average Mwt        :  4.0318", "Mass Percent      : ", "C  0.00%,  H 100.00%"},
         5},
        {"CH4C0",
         {"Isotope Pattern for : C1H4", "Monoisotopic Mwt :  16.03130013",
          "Average Mwt        :  16.0425", "Mass Percent      : ", "C 74.87%,  H 25.13%"},
         6},
        {"C0",
         {"Isotope Pattern for : C0", "Monoisotopic Mwt :  0.00000000",
          "Average Mwt        :  0.0000", "Mass Percent      : ", "C  0.00%"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        RecordingDisplay display;
        display.formulaEdit = c.formula;
        CalculationState state;
        state.OnCalculate(display);
        EXPECT_TRUE(display.messages.empty());
        EXPECT_EQ(display.summary, c.summary);
        EXPECT_EQ(state.m_nPeaks, c.peaks);
    }
}

TEST(Calculation, ChargeButtonsMoveThePatternWithoutRecalculating) {
    RecordingDisplay display;
    CalculationState state;
    state.OnCalculate(display);
    const std::vector<IsotopePeak> neutral = display.peaks;

    state.OnPositive(display);
    display.calls.clear();
    state.OnNegative(display);
    EXPECT_EQ(display.calls[0], "DeleteAllRows");
    EXPECT_EQ(display.calls[1], "FillPeakTable 7 100.000000");
    EXPECT_EQ(display.calls.back(), "Repaint");
    for (const std::string& call : display.calls) {
        EXPECT_EQ(call.find("SortByNumber"), std::string::npos) << "rows stay in list order";
    }
    ASSERT_EQ(display.peaks.size(), neutral.size());
    for (size_t i = 0; i < neutral.size(); ++i) {
        EXPECT_EQ(display.peaks[i].mass,
                  neutral[i].mass - kElectronMass + kElectronMass + kElectronMass);
    }
    EXPECT_EQ(display.summary[0], "Isotope Pattern for : C6H6 -");
    EXPECT_EQ(display.summary[1], "Monoisotopic Mwt :  78.04749877");
    EXPECT_EQ(display.summary[2], "Average Mwt        :  78.1118");

    display.calls.clear();
    state.OnNegative(display);  // already selected: nothing at all
    EXPECT_TRUE(display.calls.empty());

    state.OnNeutral(display);
    for (size_t i = 0; i < neutral.size(); ++i) {
        EXPECT_NEAR(display.peaks[i].mass, neutral[i].mass, 1e-12);
    }
}

TEST(Calculation, PatternSurvivesAFailedParseUnusedAndIsReusedByTheNextRun) {
    RecordingDisplay display;
    CalculationState state;
    state.OnCalculate(display);
    display.formulaEdit = "Q";
    state.OnCalculate(display);
    EXPECT_EQ(state.m_nPeaks, 0);
    display.formulaEdit = "Cl2";
    state.OnCalculate(display);
    EXPECT_EQ(state.m_nPeaks, 3);
}

// Runs one calculation of `typed` and returns the peaks it hands to the table, in list order.
std::vector<IsotopePeak> Pattern(const char* typed, const char* limit, ChargeState charge,
                                 RecordingDisplay* out) {
    RecordingDisplay& display = *out;
    display.formulaEdit = typed;
    display.limitEdit = limit;
    CalculationState state;
    state.m_nCharge = charge;
    state.OnCalculate(display);
    return display.peaks;
}

TEST(IsotopePattern, ZeroCountsGiveNoPeaksButFullScale) {
    RecordingDisplay display;
    EXPECT_TRUE(Pattern("(C0)", "0.000001", kNeutral, &display).empty());
    EXPECT_EQ(display.calls.back(), "SortByNumber 0 up");
    EXPECT_NE(std::find(display.calls.begin(), display.calls.end(), "FillPeakTable 0 100.000000"),
              display.calls.end());
}

TEST(IsotopePattern, TooManyPeaksStopsThePatternButNotTheRun) {
    RecordingDisplay display;
    const auto peaks = Pattern("C5000", "-1", kNeutral, &display);
    EXPECT_TRUE(peaks.empty());
    EXPECT_EQ(display.messages,
              std::vector<std::string>{"Formula Error: Too many peaks for this intensity limit"});
    EXPECT_EQ(display.summary.size(), 5u) << "the weights are still shown";
    EXPECT_EQ(display.summary[1], "Monoisotopic Mwt :  60000.00000000");
}

TEST(IsotopePattern, MoreThanAMillionAtomsIsRefused) {
    RecordingDisplay display;
    display.formulaEdit = "C1000001";
    CalculationState state;
    state.OnCalculate(display);
    EXPECT_EQ(display.messages, std::vector<std::string>{"Formula Error: Formula too large"});
    EXPECT_EQ(display.rows, std::vector<std::string>{"Invalid Formula"});
    EXPECT_EQ(state.m_strFormula, "");
}

TEST(IsotopePattern, ProgressIsReportedAndCancelLeavesNoPeaks) {
    RecordingDisplay display;
    display.cancelAfterFirstReport = true;
    EXPECT_TRUE(Pattern("C50000H80000", "0.000001", kNeutral, &display).empty());
    EXPECT_EQ(display.progressReports, 1);
    EXPECT_TRUE(display.messages.empty());
    EXPECT_EQ(display.summary.size(), 5u) << "the weights are still shown";

    RecordingDisplay full;
    EXPECT_FALSE(Pattern("C50000H80000", "0.000001", kNeutral, &full).empty());
    EXPECT_GT(full.progressReports, 0);

    // Reports follow the work, not the atoms: few heavy atoms with a wide pattern report
    // often, a small molecule never.
    RecordingDisplay heavy;
    Pattern("U800", "0", kNeutral, &heavy);
    EXPECT_GE(heavy.progressReports, 1);
    RecordingDisplay small;
    Pattern("C6H6", "0.000001", kNeutral, &small);
    EXPECT_EQ(small.progressReports, 0);
}

}  // namespace
}  // namespace quarvex
