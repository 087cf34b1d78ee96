// SPDX-License-Identifier: MIT
#include "engine/formula_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvex {
namespace {

TEST(FormulaText, SubscriptsAndHydrateDotsBecomeAscii) {
    const struct {
        const char* name;
        const char* utf8;
        const char* ascii;
    } cases[] = {
        {"subscript digits", "C\u2086H\u2081\u2082O\u2086", "C6H12O6"},
        {"all ten", "\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089", "0123456789"},
        {"middle dot", "CuSO\u2084\u00b75H\u2082O", "CuSO4.5H2O"},
        {"bullet", "CuSO4\u20225H2O", "CuSO4.5H2O"},
        {"bullet operator", "CuSO4\u22195H2O", "CuSO4.5H2O"},
        {"ASCII unchanged", "C6H6 (CH3)2.H2O", "C6H6 (CH3)2.H2O"},
        {"superscripts and other characters kept for the builder to skip", "C\u00b2\u00e9\u208a",
         "C\u00b2\u00e9\u208a"},
        {"cut sequences kept as they are", "C\xE2\x82", "C\xE2\x82"},
        {"a lone continuation byte", "\x82\x80H", "\x82\x80H"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeFormulaText(c.utf8), c.ascii) << c.name;
    }
}

}  // namespace
}  // namespace quarvex
