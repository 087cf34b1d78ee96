// SPDX-License-Identifier: MIT
#include "engine/expansion.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvex {
namespace {

std::string Expand(const std::string& typed) {
    std::string working = typed;
    std::string formula = typed;
    TermList terms;
    ExpandFormula(working, terms, formula);
    return formula;
}

TEST(Expansion, ExpandedFormulas) {
    struct Case {
        const char* typed;
        const char* expanded;
    } cases[] = {
        {"CH3CH2OH", "C2H6O"},
        {"(CH3)3COH", "C4H10O"},
        {"((CH3)3C)2O", "C8H18O"},
        {"(CH3)2((CH2)2)3", "C8H18"},
        {"C6(H6", "C6H6"},
        {"(H2O)", "H2O"},
        {"(H2O)0", "H2O"},
        {"CuSO4.5H2O", "H10O9CuS"},
        {"CuSO4.H2O", "H2O5CuS"},
        {"CuSO4.0H2O", "H2O5CuS"},
        {"CuSO4.5H2O.2NH3", "H16O9N2CuS"},
        {"(CuSO4.5H2O)2", "Cu2S2O92H4"},
        {"C10H22(OH)3", "O3H25C10"},
        {"C6H5O.5HCl", "H10Cl5C6O"},
        {"AlaGly", "C5H8N2O2"},
        {"(Ala)2", "C6H10N2O2"},
        {"((Ala)2)3", "C18H30N6O6"},
        {"D2O", "D2O"},
        {"(C0)", "C0"},
        {"H)2(O", "H2O"},
        {")))C", "C"},
        {"((((", "(((("},  // nothing known: the typed text stays
        {"Xx", "Xx"},
        {"c6h6", "c6h6"},
        {"((Xx)2)3C", "C"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.typed), c.expanded) << c.typed;
}

TEST(Expansion, NestedGroupIsReplacedByItsFlatFormula) {
    std::string working = "((CH3)3C)2O";
    TermList terms;
    ExpandBracketGroup(working, terms);
    EXPECT_EQ(working, "(C3H9C)2O");
    EXPECT_TRUE(terms.Empty()) << "a nested group leaves the main term list alone";
    ExpandBracketGroup(working, terms);
    EXPECT_EQ(working, "O");
    EXPECT_EQ(terms.JoinedText(), "C8H18");
}

TEST(Expansion, PeriodPassTakesOnePartAtATime) {
    std::string working = "CuSO4.5H2O.2NH3";
    TermList terms;
    ExpandPeriodPart(working, terms);
    EXPECT_EQ(working, "CuSO4.2NH3");
    EXPECT_EQ(terms.JoinedText(), "H10O5");
    ExpandPeriodPart(working, terms);
    EXPECT_EQ(working, "CuSO4");
    EXPECT_EQ(terms.JoinedText(), "H16O5N2");
}

TEST(Expansion, EveryBracketPassShortensTheBracketCount) {
    // Deep and unbalanced texts end; a pass removes at least one bracket.
    std::string typed(500, '(');
    typed += "CH3";
    typed += std::string(700, ')');
    EXPECT_EQ(Expand(typed), "CH3");
    std::string alternating;
    for (int i = 0; i < 300; ++i) alternating += ")(";
    alternating += "H2O";
    EXPECT_EQ(Expand(alternating), "H2O");
}

TEST(Expansion, RebuildKeepsTheFormulaWhenNoTermIsKnown) {
    std::string formula = "Qq";
    RebuildFormula(TermList{}, formula);
    EXPECT_EQ(formula, "Qq");
}

}  // namespace
}  // namespace quarvex
