// SPDX-License-Identifier: MIT
// The reference cases through the dialog core: report, table copy and peak lines, byte for
// byte, after a fresh start, the charge radio, the typed formula and limit, and Calculate.
#include <gtest/gtest.h>

#include "tests/app/window_fixture.h"
#include "tests/support/golden_cases.h"

namespace quarvex {
namespace {

TEST(GoldenResults, ReportTableAndPeakLinesOfEveryReferenceCase) {
    const auto cases = testing::ReadGoldenCases(QUARVEX_GOLDEN_DIR);
    ASSERT_EQ(cases.size(), 42u);
    for (const testing::GoldenCase& c : cases) {
        SCOPED_TRACE(c.name + " " + c.formula);
        const std::string base = std::string(QUARVEX_GOLDEN_DIR) + "/" + c.name;
        testing::Window window;
        window.ChooseCharge(c.charge);
        window.Calculate(c.formula, c.limit);
        EXPECT_TRUE(window.messages.Messages().empty());
        EXPECT_EQ(window.dlg.ReportText(), testing::ReadWholeFile(base + ".report.txt"));
        EXPECT_EQ(window.dlg.CopyTableText(), testing::ReadWholeFile(base + ".table.txt"));
        EXPECT_EQ(window.PeakLinesText(), testing::ReadWholeFile(base + ".peaklines.txt"));
    }
}

}  // namespace
}  // namespace quarvex
