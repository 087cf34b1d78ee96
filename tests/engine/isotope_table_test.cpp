// SPDX-License-Identifier: MIT
// Isotope tables: the built-in table printed and read back, a custom table's rows replacing an
// element's isotopes in every calculation, and the refusals of bad tables.
#include "engine/isotope_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fine_structure.h"
#include "engine/unit_pattern.h"

namespace quarvex {
namespace {

TEST(IsotopeTable, BuiltInPrintsAndReadsBackAsItself) {
    const std::string text = IsotopeTableText(IsotopeTable::BuiltIn());
    // every isotope a line, in the fewest digits that read back to the same numbers
    EXPECT_NE(text.find("\nC    12  12              0.9893\nC    13  13.00335484     0.0107\n"),
              std::string::npos)
        << text.substr(0, 600);
    EXPECT_NE(text.find("\nSi   28  27.97692653     0.92297\n"), std::string::npos);
    size_t rows = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] != '#') ++rows;
    }
    EXPECT_EQ(rows, static_cast<size_t>(kIsotopeCount));

    IsotopeTable table;
    std::string error;
    ASSERT_TRUE(table.Read(text, error)) << error;
    EXPECT_TRUE(table.Replaced().empty());
    EXPECT_TRUE(table.IsBuiltIn());  // nothing differed: still the built-in rows themselves
    EXPECT_EQ(IsotopeTableText(table), text);
}

// Chlorine at 50 % 35Cl and 50 % 37Cl: Cl2 is 35Cl2, 35Cl 37Cl and 37Cl2 in 1 : 2 : 1, so
// the unit pattern stands at 50, 100 and 50 % (0.5 x 0.5, 2 x 0.5 x 0.5, 0.5 x 0.5; 0.5 is
// exact in single precision), at 2 x 34.96885271 = 69.93770542, 34.96885271 + 36.9659026 =
// 71.93475531 and 2 x 36.9659026 = 73.9318052 Da. The average mass of such chlorine is
// 0.5 x 34.96885271 + 0.5 x 36.9659026 = 35.96737766 Da; the other elements keep theirs.
TEST(IsotopeTable, ReplacedElementChangesEveryCalculationAsAHandConvolutionSays) {
    IsotopeTable table;
    std::string error;
    ASSERT_TRUE(
        table.Read("# chlorine, half and half\n"
                   "Cl 35 34.96885271 0.5   # the lighter\n"
                   "\n"
                   "Cl,37,36.9659026,0.5\n",
                   error))
        << error;
    EXPECT_FALSE(table.IsBuiltIn());
    EXPECT_EQ(table.Replaced(), std::vector<int>{FindElement("Cl")});
    const ElementEntry& cl = table.Row(FindElement("Cl"));
    EXPECT_EQ(cl.isotopeCount, 2);
    EXPECT_EQ(cl.averageMass, static_cast<float>(35.96737766));
    EXPECT_EQ(table.Row(FindElement("C")).averageMass, 12.0107f);

    UnitCalculator calculator;
    calculator.SetIsotopes(table, Labelling{});
    UnitResult result;
    ASSERT_TRUE(calculator.Calculate("Cl2", ReadIntensityLimit("0.000001"), kNeutral, result));
    ASSERT_EQ(result.peaks.size(), 3u);
    const double masses[] = {69.93770542, 71.93475531, 73.9318052};
    const float intensities[] = {50, 100, 50};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(result.peaks[i].mass, masses[i], 1e-9) << i;
        EXPECT_EQ(result.peaks[i].intensity, intensities[i]) << i;
    }
    EXPECT_EQ(result.weights.average, 2.0 * static_cast<float>(35.96737766));
    EXPECT_NEAR(result.weights.monoisotopic, 69.93770542, 1e-9);  // the lighter wins the tie

    // the fine structure: 0.25, 0.5, 0.25
    FineStructure fine;
    ASSERT_EQ(
        ComputeFineStructure(result.PatternCounts(), FineLimit{FineLimitKind::Coverage, 0.9999},
                             fine, error, {}, result.PatternTable()),
        HighResOutcome::Done)
        << error;
    ASSERT_EQ(fine.Peaks().size(), 3u);
    EXPECT_NEAR(fine.Peaks()[0].probability, 0.25, 1e-12);
    EXPECT_NEAR(fine.Peaks()[1].probability, 0.5, 1e-12);

    // the built-in table is untouched
    ASSERT_TRUE(
        UnitCalculator{}.Calculate("Cl2", ReadIntensityLimit("0.000001"), kNeutral, result));
    EXPECT_NEAR(result.peaks[1].intensity, 2 * 0.2422f / 0.7578f * 100, 1e-3);
}

// An isotope a custom table adds at abundance 0 takes no part in the natural pattern, but a
// label can name it: 14C (14.003241989 Da).
TEST(IsotopeTable, IsotopeOfNoAbundanceIsListedForLabelsOnly) {
    IsotopeTable table;
    std::string error;
    ASSERT_TRUE(table.Read("C 12 12 0.9893\nC 13 13.00335484 0.0107\nC 14 14.003241989 0\n", error))
        << error;
    EXPECT_EQ(table.Row(FindElement("C")).isotopeCount, 2);
    EXPECT_EQ(table.Listed(FindElement("C")).size(), 3u);
    UnitCalculator calculator;
    UnitResult natural;
    calculator.SetIsotopes(table, Labelling{});
    ASSERT_TRUE(calculator.Calculate("CH4", ReadIntensityLimit("0.000001"), kNeutral, natural));
    UnitResult builtIn;
    ASSERT_TRUE(
        UnitCalculator{}.Calculate("CH4", ReadIntensityLimit("0.000001"), kNeutral, builtIn));
    ASSERT_EQ(natural.peaks.size(), builtIn.peaks.size());
    for (size_t i = 0; i < natural.peaks.size(); ++i) {
        EXPECT_EQ(natural.peaks[i].mass, builtIn.peaks[i].mass);
        EXPECT_EQ(natural.peaks[i].intensity, builtIn.peaks[i].intensity);
    }
    Labelling labelling;
    ASSERT_TRUE(ParseLabelling("14C", labelling, error));
    calculator.SetIsotopes(table, labelling);
    UnitResult labelled;
    ASSERT_TRUE(calculator.Calculate("CH4", ReadIntensityLimit("0.000001"), kNeutral, labelled));
    // 14.003241989 + 4 x 1.007825032
    EXPECT_NEAR(labelled.weights.monoisotopic, 18.034542117, 1e-9);
}

TEST(IsotopeTable, BadTablesAreRefusedWithTheLineAndLeaveTheTableAsItWas) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "no isotope rows"},
        {"# only a comment\n", "no isotope rows"},
        {"C 12 12\n", "line 1: four fields are needed"},
        {"C 12 12 0.5 0.5\n", "line 1: four fields are needed"},
        {"\nXy 12 12 1\n", "line 2: 'Xy' is no element symbol"},
        {"c 12 12 1\n", "'c' is no element symbol"},
        {"C twelve 12 1\n", "the mass number of C must be a whole number from 1 to 999"},
        {"C 0 0.1 1\n", "from 1 to 999"},
        {"C 12 13.1 1\n", "the mass of 12C must be a number in Da within 0.5 of 12"},
        {"C 12 nan 1\n", "the mass of 12C"},
        {"C 12 12 -0.1\n", "the abundance of 12C must be a fraction from 0 to 1"},
        {"C 12 12 98.93\n", "the abundance of 12C must be a fraction from 0 to 1"},
        {"C 12 12 0.5\nC 12 12 0.5\n", "line 2: 12C is given twice (also on line 1)"},
        {"C 12 12 0.9893\nC 13 13.00335484 1.07\n", "the abundance of 13C"},
        {"C 12 12 0.5\n", "C: the abundances sum to 0.5; they are fractions of 1"},
        {"Sn 110 110 0.1\nSn 111 111 0.1\nSn 112 112 0.1\nSn 113 113 0.1\nSn 114 114 0.1\n"
         "Sn 115 115 0.1\nSn 116 116 0.1\nSn 117 117 0.1\nSn 118 118 0.1\nSn 119 119 0.05\n"
         "Sn 120 120 0.05\n",
         "Sn: more than 10 isotopes"},
    };
    for (const auto& c : cases) {
        IsotopeTable table;
        std::string error;
        EXPECT_FALSE(table.Read(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        EXPECT_TRUE(table.IsBuiltIn()) << c.text;
    }
    // a good element before a bad one changes nothing either
    IsotopeTable table;
    std::string error;
    EXPECT_FALSE(table.Read("Cl 35 34.96885271 0.5\nCl 37 36.9659026 0.5\nC 12 12 2\n", error));
    EXPECT_TRUE(table.IsBuiltIn());
}

// Copies share their rows until one of them changes: a calculator's copy is not changed by
// a later change of the table it was given.
TEST(IsotopeTable, CopiesAreIndependent) {
    IsotopeTable first;
    std::string error;
    ASSERT_TRUE(first.Read("Cl 35 34.96885271 0.5\nCl 37 36.9659026 0.5\n", error));
    IsotopeTable second = first;
    const int row = second.AddRow(FindElement("C"), std::vector<IsotopeEntry>{{13.00335484, 1}});
    EXPECT_EQ(row, kElementCount + 1);
    EXPECT_EQ(second.Count(), kElementCount + 1);
    EXPECT_EQ(first.Count(), kElementCount);
    EXPECT_EQ(second.ElementOf(row), FindElement("C"));
    EXPECT_EQ(second.Row(row).mostAbundantMass, 13.00335484);
    EXPECT_EQ(second.Row(FindElement("Cl")).isotopes[0].abundance, 0.5f);
    IsotopeTable third = std::move(second);
    EXPECT_EQ(third.Row(row).isotopes[0].mass, 13.00335484);
    EXPECT_STREQ(third.Row(row).symbol, "C");
}

}  // namespace
}  // namespace quarvex
