// SPDX-License-Identifier: MIT
// The results table rows, the bars and the peak lines.
#include "app/peak_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/my_list_ctrl.h"
#include "app/results_columns.h"
#include "platform/memory/memory_list.h"

namespace quarvex {
namespace {

TEST(PeakTable, BarLength) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float intensity;
        float scale;
        int stars;
    } cases[] = {
        {"the scale gives a full bar", 100, 100, 60},
        {"half the scale", 50, 100, 30},
        {"0.84 rounds up to one star", 0.84f, 100, 1},
        {"0.8 rounds down to none", 0.8f, 100, 0},
        {"just above 1/120 of the scale", 0.834f, 100, 1},
        {"zero", 0, 100, 0},
        {"another scale", 5, 10, 30},
        {"computed in double: 0.8333333f x 60 / 100 + 0.5 stays below 1", 0.8333333f, 100, 0},
        {"a scale of 0 does not run away", 1, 0, kMaxBarLength},
        {"NaN gives no bar", nan, 100, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(BarLength(c.intensity, c.scale), c.stars) << c.name;
}

TEST(PeakTable, RowTextsAndPeakLines) {
    const struct {
        const char* name;
        IsotopePeak peak;
        std::vector<std::string> row;
        std::string line;
    } cases[] = {
        {"mass 12.0, full bar",
         {12.0, 100},
         {"12.000000", "100.000000", std::string(60, '*')},
         "    12.000000      100.000000   |" + std::string(60, '*')},
        {"a single-precision 6.6 shows as 6.600000",
         {13.003355, 6.6f},
         {"13.003355", "6.600000", "****"},
         "    13.003355        6.600000   |****"},
        {"no bar",
         {80.0537332234, 0.179968f},
         {"80.053733", "0.179968", ""},
         "    80.053733        0.179968   |"},
        {"a wide mass widens the line",
         {1234567.25, 0.0000004f},
         {"1234567.250000", "0.000000", ""},
         " 1234567.250000        0.000000   |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryList list;
        MyListCtrl control(list, list);
        SetUpResultColumns(list, control);
        std::vector<std::string> lines{"stale"};
        FillPeakTable(list, &lines, &c.peak, 1, 100);
        ASSERT_EQ(list.GetItemCount(), 1);
        EXPECT_EQ(list.RowTexts(0), c.row);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
    EXPECT_EQ(cases[0].line.size(), 93u);
}

TEST(PeakTable, FillAppendsRowsInListOrderAndReplacesThePeakLines) {
    platform::MemoryList list;
    MyListCtrl control(list, list);
    SetUpResultColumns(list, control);
    list.InsertItem(0, "kept");
    const IsotopePeak peaks[] = {{2.0, 100}, {1.0, 50}};
    std::vector<std::string> lines{"old line"};
    platform::CallLog log;
    list.RecordTo(&log);
    FillPeakTable(list, &lines, peaks, 2, 100);
    EXPECT_EQ(log, (platform::CallLog{
                       "InsertItem 1 2.000000",
                       "SetItemText 1 1 100.000000",
                       "SetItemText 1 2 " + std::string(60, '*'),
                       "InsertItem 2 1.000000",
                       "SetItemText 2 1 50.000000",
                       "SetItemText 2 2 " + std::string(30, '*'),
                   }));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "     1.000000       50.000000   |" + std::string(30, '*'));

    FillPeakTable(list, &lines, peaks, 0, 100);  // no peaks: no rows, no lines
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_TRUE(lines.empty());
}

// A header that measures "12345678" as 57 and "133333" as 41 pixels.
class OddWidthHeader final : public platform::ListHeader {
  public:
    int GetStringWidth(std::string_view text) const override {
        return text == "12345678" ? 57 : text == "133333" ? 41 : 0;
    }
    int InsertColumn(int column, std::string_view title, int width) override {
        log.push_back(std::to_string(column) + " \"" + std::string(title) + "\" " +
                      std::to_string(width));
        return column;
    }
    void SetSortArrow(int, platform::SortArrow) override {}
    bool GetHeaderItem(int, platform::HeaderItem&) const override { return false; }
    void AutoSizeColumnUseHeader(int) override {}
    std::vector<std::string> log;
};

TEST(PeakTable, ColumnSetUp) {
    platform::MemoryList list;
    OddWidthHeader header;
    MyListCtrl control(list, header);
    SetUpResultColumns(header, control);
    // 57 x 15 / 10 = 85.5 truncates to 85; the bar column is 41 x 15.
    EXPECT_EQ(header.log, (std::vector<std::string>{"0 \"Mass:  \" 85", "1 \"Intensity\" 85",
                                                    "2 \"Isotope Pattern\" 615"}));
    EXPECT_EQ(control.numberColumns, (std::vector<std::int32_t>{0, 1}));
}

}  // namespace
}  // namespace quarvex
