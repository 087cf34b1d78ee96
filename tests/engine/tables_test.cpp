// SPDX-License-Identifier: MIT
#include "engine/tables.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvex {
namespace {

TEST(Tables, RowCountsAndIsotopeRunsCoverTheTableInOrder) {
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 95u);
    int isotopes = 0;
    for (const ElementEntry& e : elements) {
        EXPECT_GE(e.isotopeCount, 1) << e.symbol;
        EXPECT_LE(e.isotopeCount, 10) << e.symbol;
        EXPECT_EQ(e.isotopes, kIsotopeTable + isotopes) << e.symbol << ": runs are contiguous";
        for (int i = 1; i < e.isotopeCount; ++i) {
            EXPECT_LT(e.isotopes[i - 1].mass, e.isotopes[i].mass) << e.symbol << " ascending";
        }
        isotopes += e.isotopeCount;
    }
    EXPECT_EQ(isotopes, 299);
    EXPECT_EQ(std::size(kAbbreviationTable), 108u);
}

TEST(Tables, LinkingWalksACursorPastTheLastIsotope) {
    ElementEntry rows[kElementCount];
    std::copy(std::begin(kElementTable), std::end(kElementTable), rows);
    for (const ElementEntry& row : rows) EXPECT_EQ(row.isotopes, nullptr);
    EXPECT_EQ(LinkElementIsotopes(rows, kIsotopeTable), kIsotopeTable + kIsotopeCount);
    EXPECT_EQ(rows[0].isotopes, kIsotopeTable);
    EXPECT_EQ(rows[94].isotopes, kIsotopeTable + kIsotopeCount - 1);  // Pu, one isotope
}

TEST(Tables, MostAbundantMassIsThatOfTheMostAbundantIsotope) {
    for (const ElementEntry& e : Elements()) {
        int best = 0;
        for (int i = 1; i < e.isotopeCount; ++i) {
            if (e.isotopes[i].abundance > e.isotopes[best].abundance) best = i;
        }
        EXPECT_EQ(e.mostAbundantMass, e.isotopes[best].mass) << e.symbol;
    }
    EXPECT_EQ(ElementAt(FindElement("B")).mostAbundantMass, 11.0093055);
    EXPECT_EQ(ElementAt(FindElement("Sn")).mostAbundantMass, 119.9021966);
}

TEST(Tables, AbundancesAreStoredInSinglePrecisionWithoutNormalising) {
    for (const ElementEntry& e : Elements()) {
        float sum = 0;
        for (int i = 0; i < e.isotopeCount; ++i) sum += e.isotopes[i].abundance;
        if (std::string(e.symbol) == "Si") {
            EXPECT_GT(sum, 1.0f);
            EXPECT_LT(sum, 1.001f);
        } else {
            EXPECT_NEAR(sum, 1.0f, 2e-6f) << e.symbol;
        }
    }
    const ElementEntry& si = ElementAt(FindElement("Si"));
    EXPECT_EQ(si.isotopes[0].abundance, 0.92297f);
    EXPECT_EQ(si.isotopes[1].abundance, 0.046832f);
    EXPECT_EQ(si.isotopes[2].abundance, 0.030872f);
}

TEST(Tables, DeuteriumIsAnElementOfItsOwn) {
    const ElementEntry& d = ElementAt(2);
    EXPECT_STREQ(d.symbol, "D");
    EXPECT_EQ(d.isotopeCount, 1);
    EXPECT_EQ(d.isotopes[0].mass, 2.014101778);
    EXPECT_EQ(d.isotopes[0].abundance, 1.0f);
    EXPECT_EQ(d.averageMass, 2.014f);
    EXPECT_EQ(ElementAt(1).isotopes[1].mass, 2.014101778);  // hydrogen keeps both isotopes
}

TEST(Tables, FindElementIsExactAndCaseSensitive) {
    struct Case {
        const char* symbol;
        int number;
    } cases[] = {{"H", 1},   {"D", 2},   {"He", 3}, {"C", 7},  {"Al", 14},
                 {"Cl", 18}, {"Pu", 95}, {"AL", 0}, {"al", 0}, {"Ala", 0},
                 {"X", 0},   {"Cl2", 0}, {"", 0},   {"h", 0},  {"C ", 0}};
    for (const Case& c : cases) EXPECT_EQ(FindElement(c.symbol), c.number) << c.symbol;
}

// The lookup grid must agree with a plain search of the rows for every one- and two-letter text.
TEST(Tables, FindElementAgreesWithARowSearchForEveryShortText) {
    const auto search = [](const std::string& s) {
        for (int i = 0; i < kElementCount; ++i) {
            if (s == Elements()[i].symbol) return i + 1;
        }
        return 0;
    };
    for (int a = 1; a < 256; ++a) {
        const std::string one(1, static_cast<char>(a));
        ASSERT_EQ(FindElement(one), search(one)) << a;
        for (int b = 1; b < 256; ++b) {
            const std::string two = one + static_cast<char>(b);
            ASSERT_EQ(FindElement(two), search(two)) << a << " " << b;
        }
    }
}

TEST(Tables, AbbreviationsAreDistinctAndOnlyDClashesWithAnElement) {
    for (int i = 0; i < kAbbreviationCount; ++i) {
        for (int j = i + 1; j < kAbbreviationCount; ++j) {
            EXPECT_STRNE(kAbbreviationTable[i].abbreviation, kAbbreviationTable[j].abbreviation);
        }
        if (FindElement(kAbbreviationTable[i].abbreviation) != 0) {
            EXPECT_STREQ(kAbbreviationTable[i].abbreviation, "D");
        }
    }
    EXPECT_STREQ(FindAbbreviation("Ala"), "C3H5NO");
    EXPECT_STREQ(FindAbbreviation("Cp"), "C5H5");
    EXPECT_STREQ(FindAbbreviation("D"), "[2H]");
    EXPECT_EQ(FindAbbreviation("ala"), nullptr);
}

}  // namespace
}  // namespace quarvex
