// SPDX-License-Identifier: MIT
// Texts a user can type that the engine must answer with a result or a clear message:
// never a crash, a hang or a half-filled table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/calculation_state.h"
#include "tests/support/recording_display.h"

namespace quarvex {
namespace {

using testing::RecordingDisplay;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct BadInputCase {
    const char* name;
    std::string formula;
    std::string limit;
    const char* message;   // nullptr: calculated
    const char* expanded;  // m_strFormula afterwards; nullptr: not checked
};

TEST(BadInput, EveryTextIsAnsweredWithAResultOrAMessage) {
    const std::string allElements =
        "HHeLiBeBCNOFNeNaMgAlSiPSClArKCaScTiVCrMnFeCoNiCuZnGaGeAsSeBrKrRbSrYZrNbMoTcRuRhPdAg";
    const BadInputCase cases[] = {
        {"empty formula", "", "0.000001", "Bad Formula", ""},
        {"blanks only", "   ", "0.000001", "Bad Formula", ""},
        {"unknown symbol", "Xx", "0.000001", "Bad Formula", ""},
        {"lowercase", "c6h6", "0.000001", "Bad Formula", ""},
        {"punctuation only", "()..[]", "0.000001", "Bad Formula", ""},
        {"non-ASCII bytes", "\xC3\xA9\xFF", "0.000001", "Bad Formula", ""},
        {"count beyond 32 bits", "C99999999999999999999", "0.000001", "Formula too large", ""},
        {"two saturated counts", "C2147483647H2147483647", "0.000001", "Formula too large", ""},
        {"over a million atoms", "C600000H600000", "0.000001", "Formula too large", ""},
        {"doubling nested 100 deep", Repeat("(", 100) + "C" + Repeat(")2", 100), "0.000001",
         "Formula too large", ""},
        {"zero atoms", "(C0)", "0.000001", nullptr, "C0"},
        {"brackets in reverse", "H)2(O", "0.000001", nullptr, "H2O"},
        {"500 unmatched brackets", Repeat("(", 500) + "CH4", "0.000001", nullptr, "CH4"},
        {"200 groups", Repeat("(CH3)", 200), "0.000001", nullptr, "C200H600"},
        {"200 period parts", "C" + Repeat(".2H2O", 200), "0.000001", nullptr, "H800O400C"},
        {"many distinct elements, cut at 80", allElements, "0", nullptr, nullptr},
        {"limit is text", "C6H6", "abc", nullptr, "C6H6"},
        {"limit nan", "C60", "nan", nullptr, "C60"},
        {"limit inf", "C60", "inf", nullptr, "C60"},
        {"limit negative", "C60", "-5", nullptr, "C60"},
        {"limit tiny", "C60", "1e-300", nullptr, "C60"},
        {"limit 28 digits", "C60", "1234567890123456789012345678", nullptr, "C60"},
        {"too many peaks", "C6000", "-1", "Too many peaks for this intensity limit", "C6000"},
    };
    for (const BadInputCase& c : cases) {
        RecordingDisplay display;
        display.formulaEdit = c.formula;
        display.limitEdit = c.limit;
        CalculationState state;
        state.OnCalculate(display);
        if (c.message) {
            ASSERT_EQ(display.messages.size(), 1u) << c.name;
            EXPECT_EQ(display.messages[0], std::string("Formula Error: ") + c.message) << c.name;
        } else {
            EXPECT_TRUE(display.messages.empty()) << c.name << ": " << display.messages[0];
        }
        if (c.expanded) {
            EXPECT_EQ(state.m_strFormula, c.expanded) << c.name;
        }
        for (const IsotopePeak& p : display.peaks) {
            ASSERT_TRUE(p.mass == p.mass && p.intensity >= 0 && p.intensity <= 100) << c.name;
        }
        // The charge buttons work on whatever the run left.
        state.OnNegative(display);
        state.OnPositive(display);
    }
}

}  // namespace
}  // namespace quarvex
