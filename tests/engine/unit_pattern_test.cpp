// SPDX-License-Identifier: MIT
// The engine's unit-resolution calculation: a typed formula read into counts, the pattern
// and weights of a molecule, a radical ion or an ion, and every failure with its text.
#include "engine/unit_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/formula.h"
#include "engine/numbers.h"

namespace quarvex {
namespace {

// 41 distinct two-character elements; with the nine symbols after it, 50.
const std::string kFortyOne =
    "HeLiBeNeNaMgAlSiClArCaScTiCrMnFeCoNiCuZnGaGeAsSeBrKrRbSrZrNbMoTcRuRhPdAgCdInSnSbTe";
const std::string kFifty = kFortyOne + "IXeCsBaLaCePrNdPm";

std::vector<std::string> Texts(const UnitResult& result) {
    std::vector<std::string> texts;
    for (const UnitMessage& m : result.messages) texts.push_back(m.text);
    return texts;
}

TEST(Formula, StrictParserCases) {
    struct Case {
        const char* buffer;
        bool ok;
        std::vector<std::pair<int, int>> counts;
        const char* message;
    } cases[] = {
        {"C0", true, {{7, 0}}, nullptr},
        {"C012", true, {{7, 12}}, nullptr},
        {"ClNa", true, {{18, 1}, {12, 1}}, nullptr},
        {"HeH2", true, {{3, 1}, {1, 2}}, nullptr},
        {"HH", true, {{1, 1}, {1, 1}}, nullptr},
        {"C2147483647", true, {{7, 2147483647}}, nullptr},
        {"", false, {}, "Bad Formula"},
        {"C6h", false, {}, "Bad Formula"},
        {"CaH2h", false, {{21, 1}}, "Bad Formula"},
        {"Abc", false, {}, "Bad Formula"},
        {"6C", false, {}, "Bad Formula"},
        {"Xx", false, {}, "Bad Formula"},
        {"C-", false, {}, "Bad Formula"},
        {"C2147483648", false, {}, "Formula too large"},
        {"H99999999999999999999", false, {}, "Formula too large"},
    };
    std::vector<ElementCount> read;
    for (const auto& c : cases) {
        const FormulaError error = ParseElementCounts(c.buffer, read);
        EXPECT_EQ(error == FormulaError::None, c.ok) << c.buffer;
        std::vector<std::pair<int, int>> counts;
        for (const ElementCount& e : read) counts.emplace_back(e.element, e.count);
        EXPECT_EQ(counts, c.counts) << c.buffer;
        EXPECT_EQ(FormulaErrorText(error), c.message ? c.message : "") << c.buffer;
    }
}

TEST(Formula, ReadsAsACalculationReads) {
    const struct {
        std::string typed;
        const char* expanded;
        const char* parsed;
        std::vector<std::string> dropped;
        FormulaError error;
        size_t counts;
        bool tooLong;
    } cases[] = {
        {"CH3CH2OH", "C2H6O", "C2H6O", {}, FormulaError::None, 3, false},
        {"CuSO4.5H2O", "H10O9CuS", "H10O9CuS", {}, FormulaError::None, 4, false},
        {"(CH3)3COH", "C4H10O", "C4H10O", {}, FormulaError::None, 3, false},
        {"DMSO", nullptr, nullptr, {"M"}, FormulaError::None, 3, false},
        {"c6h6", "c6h6", "c6h6", {"ch"}, FormulaError::Bad, 0, false},
        {"   ", "   ", "", {}, FormulaError::Bad, 0, false},
        {"C1000001", "C1000001", "C1000001", {}, FormulaError::None, 1, false},
        // 50 counts or more: read, with the first 50 for the calculation.
        {kFifty + "Sm", nullptr, nullptr, {}, FormulaError::None, 50, true},
        {kFifty + "Pb99999999999", nullptr, nullptr, {}, FormulaError::TooLarge, 50, true},
    };
    Formula formula;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        formula.Read(c.typed);
        EXPECT_EQ(formula.Typed(), c.typed);
        if (c.expanded) {
            EXPECT_EQ(formula.Expanded(), c.expanded);
        }
        if (c.parsed) {
            EXPECT_EQ(formula.ParsedText(), c.parsed);
        }
        EXPECT_EQ(formula.Dropped(), c.dropped);
        EXPECT_EQ(formula.Error(), c.error);
        EXPECT_EQ(formula.Counts().size(), c.counts);
        EXPECT_EQ(formula.TooLong(), c.tooLong);
    }
}

TEST(UnitCalculator, MoleculeAndRadicalIons) {
    UnitCalculator calculator;
    UnitResult result;
    const float limit = ReadIntensityLimit("0.000001");
    const struct {
        ChargeState charge;
        const char* firstMass;
        const char* monoisotopic;
    } cases[] = {
        {kNeutral, "78.046950", "78.04695019"},
        {kPositive, "78.046402", "78.04640161"},
        {kNegative, "78.047499", "78.04749877"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charge);
        ASSERT_TRUE(calculator.Calculate("C6H6", limit, c.charge, result));
        EXPECT_EQ(result.charge, c.charge);
        EXPECT_EQ(result.z, 0);
        EXPECT_EQ(result.formula.Expanded(), "C6H6");
        ASSERT_EQ(result.peaks.size(), 7u);
        EXPECT_EQ(FormatNumber("%.6f", result.peaks[0].mass), c.firstMass);
        EXPECT_EQ(result.peaks[0].intensity, 100.0f);
        for (size_t i = 1; i < result.peaks.size(); ++i)
            EXPECT_GT(result.peaks[i].mass, result.peaks[i - 1].mass);
        EXPECT_EQ(FormatNumber("%.8f", result.weights.monoisotopic), c.monoisotopic);
        EXPECT_EQ(FormatNumber("%.4f", result.weights.average), "78.1118");
        ASSERT_EQ(result.weights.percents.size(), 2u);
        EXPECT_EQ(result.weights.percents[0].symbol, "C");
        EXPECT_EQ(FormatNumber("%.2f", result.weights.percents[0].percent), "92.26");
    }
}

// The peaks by mass even where the convolution leaves them otherwise: a merge moves a mass.
TEST(UnitCalculator, PeaksComeByMass) {
    UnitCalculator calculator;
    UnitResult result;
    for (const char* formula : {"He9", "C30", "SnCl4", "HgBr2"}) {
        ASSERT_TRUE(calculator.Calculate(formula, ReadIntensityLimit("0"), kNeutral, result));
        ASSERT_FALSE(result.peaks.empty()) << formula;
        for (size_t i = 1; i < result.peaks.size(); ++i)
            EXPECT_LT(result.peaks[i - 1].mass, result.peaks[i].mass) << formula;
    }
}

TEST(UnitCalculator, IonIsItsCompositionAtMz) {
    UnitCalculator calculator;
    UnitResult result;
    const float limit = ReadIntensityLimit("0.000001");
    Ion ion;
    std::string error;
    ASSERT_TRUE(ParseIon("[M+H]+", ion, error));
    ASSERT_TRUE(calculator.Calculate("C8H10N4O2", ion, limit, result));
    EXPECT_EQ(result.formula.Expanded(), "C8H11N4O2");
    EXPECT_EQ(result.z, 1);
    EXPECT_EQ(result.charge, kNeutral);
    EXPECT_EQ(FormatNumber("%.6f", result.weights.monoisotopic), "195.087652");
    ASSERT_FALSE(result.peaks.empty());
    EXPECT_EQ(FormatNumber("%.6f", result.peaks[0].mass), "195.087652");

    // [M+2H]2+ of the same: half-unit spacing, each m/z that of the composition's mass.
    UnitResult neutral;
    ASSERT_TRUE(calculator.Calculate("C8H12N4O2", limit, kNeutral, neutral));
    ASSERT_TRUE(ParseIon("[M+2H]2+", ion, error));
    ASSERT_TRUE(calculator.Calculate("C8H10N4O2", ion, limit, result));
    EXPECT_EQ(result.z, 2);
    ASSERT_EQ(result.peaks.size(), neutral.peaks.size());
    for (size_t i = 0; i < result.peaks.size(); ++i) {
        EXPECT_EQ(result.peaks[i].mass, MassToCharge(neutral.peaks[i].mass, 2));
        EXPECT_EQ(result.peaks[i].intensity, neutral.peaks[i].intensity);
    }
    EXPECT_EQ(result.weights.average, MassToCharge(neutral.weights.average, 2));

    // Dropped symbols of the molecule; an ion that cannot be made has its own message.
    ASSERT_TRUE(ParseIon("[M-H2O]+", ion, error));
    EXPECT_FALSE(calculator.Calculate("CH4M", ion, limit, result));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].text, "The ion loses more O than it has (-1 O left)");
    EXPECT_EQ(result.messages[0].caption, "Ion Error");
    EXPECT_EQ(result.dropped, std::vector<std::string>{"M"});
    EXPECT_TRUE(result.peaks.empty());
}

// Each failure with the window's texts in the window's order; the weights go on where the
// window goes on with them (the pattern failed), not where the formula was refused.
TEST(UnitCalculator, FailuresComeWithTheWindowsTexts) {
    const struct {
        std::string formula;
        const char* limit;
        std::vector<std::string> messages;
        bool weights;
    } cases[] = {
        {"Xx", "0.000001", {"Bad Formula"}, false},
        {"", "0.000001", {"Bad Formula"}, false},
        {"C2147483648", "0.000001", {"Formula too large"}, false},
        {"C1000001", "0.000001", {"Formula too large"}, false},
        {"C5000", "-1", {"Too many peaks for this intensity limit"}, true},
        {kFifty + "Sm", "0.000001", {"Formula too long"}, true},
        {kFifty + "Pb99999999999", "0.000001", {"Formula too long", "Formula too large"}, false},
        {kFifty + "Sn400000",
         "0",
         {"Formula too long", "Too many peaks for this intensity limit"},
         true},
    };
    UnitCalculator calculator;
    UnitResult result;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula + " at " + c.limit);
        EXPECT_FALSE(
            calculator.Calculate(c.formula, ReadIntensityLimit(c.limit), kNeutral, result));
        EXPECT_EQ(Texts(result), c.messages);
        EXPECT_FALSE(result.bCancelled);
        EXPECT_EQ(!result.weights.percents.empty(), c.weights);
        if (c.messages.back() != "Formula too long") {
            EXPECT_TRUE(result.peaks.empty());
        }
    }
    EXPECT_EQ(calculator.Calculate("C5000", ReadIntensityLimit("-1"), kNeutral, result), false);
    EXPECT_EQ(FormatNumber("%.8f", result.weights.monoisotopic), "60000.00000000");

    // The calculator is fresh for the next formula.
    EXPECT_TRUE(calculator.Calculate("Cl2", ReadIntensityLimit("0.000001"), kNeutral, result));
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.peaks.size(), 3u);
}

TEST(UnitCalculator, ProgressIsReportedAndCancelLeavesNoPeaks) {
    UnitCalculator calculator;
    UnitResult result;
    const float limit = ReadIntensityLimit("0.000001");
    int reports = 0;
    const AtomProgress cancel = [&reports](long long done, long long total) {
        ++reports;
        EXPECT_LT(done, total);
        return false;
    };
    EXPECT_FALSE(calculator.Calculate("C50000H80000", limit, kNeutral, result, cancel));
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(result.bCancelled);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(result.peaks.empty());
    EXPECT_FALSE(result.weights.percents.empty()) << "the weights are still given";

    // Reports follow the work, not the atoms: few heavy atoms with a wide pattern report
    // often, a small molecule never.
    const struct {
        const char* formula;
        const char* limit;
        bool reported;
    } cases[] = {
        {"C50000H80000", "0.000001", true}, {"U800", "0", true}, {"C6H6", "0.000001", false}};
    for (const auto& c : cases) {
        reports = 0;
        const AtomProgress count = [&reports](long long, long long) {
            ++reports;
            return true;
        };
        EXPECT_TRUE(
            calculator.Calculate(c.formula, ReadIntensityLimit(c.limit), kNeutral, result, count))
            << c.formula;
        EXPECT_FALSE(result.peaks.empty()) << c.formula;
        EXPECT_EQ(reports > 0, c.reported) << c.formula;
    }
}

}  // namespace
}  // namespace quarvex
