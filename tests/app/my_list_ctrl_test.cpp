// SPDX-License-Identifier: MIT
// Sorting the results table in place, and the header clicks.
#include "app/my_list_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_list.h"

namespace quarvex {
namespace {

using platform::CallLog;
using platform::MemoryList;
using platform::RowAttributes;
using Row = std::vector<std::string>;

// A three-column list whose rows carry their original index as item data.
MemoryList ListOf(const std::vector<Row>& rows) {
    MemoryList list;
    for (int j = 0; j < 3; ++j) list.InsertColumn(j, "column " + std::to_string(j), 50);
    for (const Row& row : rows) {
        const int i = list.InsertItem(list.GetItemCount(), row[0]);
        for (size_t j = 1; j < row.size(); ++j) list.SetItemText(i, static_cast<int>(j), row[j]);
        list.SetItemAttributes(i, RowAttributes{0, i, i});
    }
    return list;
}

// The original indices of the rows, top to bottom.
std::vector<int> Order(const MemoryList& list) {
    std::vector<int> order;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        order.push_back(static_cast<int>(list.GetItemAttributes(i).data));
    }
    return order;
}

int Swaps(const CallLog& log) {
    int attributeWrites = 0;
    for (const std::string& line : log) attributeWrites += line.starts_with("SetItemAttributes");
    return attributeWrites / 2;
}

std::vector<Row> Column0(const std::vector<std::string>& keys) {
    std::vector<Row> rows;
    for (const std::string& key : keys) rows.push_back({key, "", ""});
    return rows;
}

TEST(MyListCtrl, Sort) {
    enum Key { Number, Text };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Key key;
        int column;
        bool ascending;
        int low;
        int high;
        bool result;
        std::vector<int> order;  // original rows, top to bottom, afterwards
        int swaps;
    };
    const Case cases[] = {
        {"already sorted",
         Column0({"1", "2", "3", "4", "5"}),
         Number,
         0,
         true,
         0,
         -1,
         true,
         {0, 1, 2, 3, 4},
         0},
        {"reversed",
         Column0({"5", "4", "3", "2", "1"}),
         Number,
         0,
         true,
         0,
         -1,
         true,
         {4, 3, 2, 1, 0},
         2},
        {"descending",
         Column0({"1", "2", "3", "4", "5"}),
         Number,
         0,
         false,
         0,
         -1,
         true,
         {4, 3, 2, 1, 0},
         2},
        {"descending, middle pivot",
         Column0({"1", "3", "2"}),
         Number,
         0,
         false,
         0,
         -1,
         true,
         {1, 2, 0},
         2},
        {"one row", Column0({"7"}), Number, 0, true, 0, -1, false, {0}, 0},
        {"empty", {}, Number, 0, true, 0, -1, false, {}, 0},
        {"empty as text", {}, Text, 0, true, 0, -1, false, {}, 0},
        {"column out of range", Column0({"2", "1"}), Number, 3, true, 0, -1, false, {0, 1}, 0},
        {"negative column", Column0({"2", "1"}), Text, -1, true, 0, -1, false, {0, 1}, 0},
        {"range beyond the rows",
         Column0({"3", "2", "1"}),
         Number,
         0,
         true,
         0,
         7,
         false,
         {0, 1, 2},
         0},
        {"equal numbers are never exchanged",
         Column0({"1", "1.0", "1.00", "01", "1e0"}),
         Number,
         0,
         true,
         0,
         -1,
         true,
         {0, 1, 2, 3, 4},
         0},
        {"equal keys among others keep their order here",
         Column0({"3", "1", "3", "2", "3"}),
         Number,
         0,
         true,
         0,
         -1,
         true,
         {1, 3, 0, 2, 4},
         3},
        {"numbers by value",
         Column0({"10", "9", "100"}),
         Number,
         0,
         true,
         0,
         -1,
         true,
         {1, 0, 2},
         1},
        {"the same texts by bytes",
         Column0({"10", "9", "100"}),
         Text,
         0,
         true,
         0,
         -1,
         true,
         {0, 2, 1},
         1},
        {"a text without a number counts as 0",
         Column0({"abc", "-1", "5"}),
         Number,
         0,
         true,
         0,
         -1,
         true,
         {1, 0, 2},
         1},
        {"shortest bars first",
         {{"1", "", "***"}, {"2", "", "*"}, {"3", "", ""}, {"4", "", "**"}},
         Text,
         2,
         true,
         0,
         -1,
         true,
         {2, 1, 3, 0},
         2},
        {"a sub-range only",
         Column0({"9", "3", "2", "1", "0"}),
         Number,
         0,
         true,
         1,
         3,
         true,
         {0, 3, 2, 1, 4},
         1},
        {"a single-row range",
         Column0({"9", "3", "2"}),
         Number,
         0,
         true,
         1,
         1,
         false,
         {0, 1, 2},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryList list = ListOf(c.rows);
        CallLog log;
        list.RecordTo(&log);
        MyListCtrl control(list, list);
        const bool result = c.key == Number
                                ? control.SortByNumber(c.column, c.ascending, c.low, c.high)
                                : control.SortByText(c.column, c.ascending, c.low, c.high);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Order(list), c.order);
        EXPECT_EQ(Swaps(log), c.swaps);
        // Texts travel with their rows.
        for (int i = 0; i < list.GetItemCount(); ++i) {
            EXPECT_EQ(list.RowTexts(i),
                      c.rows[static_cast<size_t>(c.order[static_cast<size_t>(i)])]);
        }
        if (!c.result) {
            EXPECT_TRUE(log.empty()) << "a refused sort changes nothing";
        }
        EXPECT_EQ(control.sortColumn, 0) << "only header clicks move the arrow";
        EXPECT_TRUE(control.sortAscending);
    }
}

TEST(MyListCtrl, SelectionFocusImageAndDataTravelWithTheirRows) {
    MemoryList list = ListOf(Column0({"3", "1", "2"}));
    list.SetItemAttributes(0,
                           RowAttributes{platform::kRowSelected | platform::kRowFocused, 5, 100});
    list.SetItemAttributes(2, RowAttributes{platform::kRowCut | 0x2000u, 7, 102});
    list.SetFullState(0, list.FullState(0) | 0x0010u);  // outside the mask: stays in place
    MyListCtrl control(list, list);
    ASSERT_TRUE(control.SortByNumber(0, true));
    EXPECT_EQ(list.RowTexts(2)[0], "3");
    EXPECT_EQ(list.GetItemAttributes(2),
              (RowAttributes{platform::kRowSelected | platform::kRowFocused, 5, 100}));
    EXPECT_EQ(list.RowTexts(1)[0], "2");
    EXPECT_EQ(list.GetItemAttributes(1), (RowAttributes{platform::kRowCut | 0x2000u, 7, 102}));
    EXPECT_EQ(list.RowTexts(0)[0], "1");
    EXPECT_EQ(list.GetItemAttributes(0), (RowAttributes{0, 1, 1}));
    EXPECT_EQ(list.FullState(0) & 0x00F0u, 0x0010u);
}

TEST(MyListCtrl, HeaderClicks) {
    const std::vector<Row> rows = {
        {"78.046950", "100.000000", std::string(60, '*')},
        {"79.050336", "6.558444", "****"},
        {"80.053733", "0.179968", ""},
    };
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int sortColumn;
        bool sortAscending;
        std::vector<int> order;
        CallLog arrows;
    };
    const Case cases[] = {
        {"the first click on the mass sorts descending",
         {0},
         0,
         false,
         {2, 1, 0},
         {"SetSortArrow 0 descending"}},
        {"a second click on the same column turns back",
         {0, 0},
         0,
         true,
         {0, 1, 2},
         {"SetSortArrow 0 descending", "SetSortArrow 0 ascending"}},
        {"a third click alternates again",
         {0, 0, 0},
         0,
         false,
         {2, 1, 0},
         {"SetSortArrow 0 descending", "SetSortArrow 0 ascending", "SetSortArrow 0 descending"}},
        {"the first click on another column sorts ascending",
         {1},
         1,
         true,
         {2, 1, 0},
         {"SetSortArrow 1 ascending", "SetSortArrow 0 none"}},
        {"and then descending",
         {1, 1},
         1,
         false,
         {0, 1, 2},
         {"SetSortArrow 1 ascending", "SetSortArrow 0 none", "SetSortArrow 1 descending"}},
        {"back to the mass: ascending, the arrow moves",
         {1, 0},
         0,
         true,
         {0, 1, 2},
         {"SetSortArrow 1 ascending", "SetSortArrow 0 none", "SetSortArrow 0 ascending",
          "SetSortArrow 1 none"}},
        {"the bar column sorts as text, shortest first",
         {2},
         2,
         true,
         {2, 1, 0},
         {"SetSortArrow 2 ascending", "SetSortArrow 0 none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryList list = ListOf(rows);
        MyListCtrl control(list, list);
        control.AddNumberColumn(0);
        control.AddNumberColumn(1);
        CallLog log;
        list.RecordTo(&log);
        for (const int column : c.clicks) {
            long result = 42;
            control.OnHeaderItemClick(column, &result);
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(control.sortColumn, c.sortColumn);
        EXPECT_EQ(control.sortAscending, c.sortAscending);
        EXPECT_EQ(Order(list), c.order);
        CallLog arrows;
        for (const std::string& line : log) {
            if (line.starts_with("SetSortArrow")) arrows.push_back(line);
        }
        EXPECT_EQ(arrows, c.arrows);
    }
}

}  // namespace
}  // namespace quarvex
