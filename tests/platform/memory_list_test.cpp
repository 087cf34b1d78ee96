// SPDX-License-Identifier: MIT
// The in-memory list: the edges that the sort and the table fill rely on.
#include "platform/memory/memory_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarvex::platform {
namespace {

// Two columns, rows "a" and "b".
MemoryList TwoByTwo() {
    MemoryList list;
    list.InsertColumn(0, "first", 10);
    list.InsertColumn(1, "second", 10);
    list.InsertItem(0, "a");
    list.InsertItem(1, "b");
    return list;
}

TEST(MemoryList, EdgesOfTheRowCalls) {
    struct Case {
        const char* name;
        std::function<void(MemoryList&)> act;
        std::vector<std::vector<std::string>> rows;  // texts after the call
        CallLog log;                                 // what the call recorded
    };
    const Case cases[] = {
        {"insert beyond the end appends",
         [](MemoryList& l) { EXPECT_EQ(l.InsertItem(9, "c"), 2); },
         {{"a", ""}, {"b", ""}, {"c", ""}},
         {"InsertItem 2 c"}},
        {"insert before the first row",
         [](MemoryList& l) { EXPECT_EQ(l.InsertItem(0, "c"), 0); },
         {{"c", ""}, {"a", ""}, {"b", ""}},
         {"InsertItem 0 c"}},
        {"negative insert index fails",
         [](MemoryList& l) { EXPECT_EQ(l.InsertItem(-1, "c"), -1); },
         {{"a", ""}, {"b", ""}},
         {}},
        {"set a cell",
         [](MemoryList& l) { EXPECT_TRUE(l.SetItemText(1, 1, "x")); },
         {{"a", ""}, {"b", "x"}},
         {"SetItemText 1 1 x"}},
        {"cells outside the list are not set",
         [](MemoryList& l) {
             EXPECT_FALSE(l.SetItemText(2, 0, "x"));
             EXPECT_FALSE(l.SetItemText(0, 2, "x"));
             EXPECT_FALSE(l.SetItemText(-1, 0, "x"));
             EXPECT_FALSE(l.SetItemText(0, -1, "x"));
         },
         {{"a", ""}, {"b", ""}},
         {}},
        {"cells outside the list read empty",
         [](MemoryList& l) {
             std::string text = "stale";
             l.GetItemText(5, 0, text);
             EXPECT_EQ(text, "");
             text = "stale";
             l.GetItemText(0, 7, text);
             EXPECT_EQ(text, "");
         },
         {{"a", ""}, {"b", ""}},
         {}},
        {"delete all", [](MemoryList& l) { l.DeleteAllItems(); }, {}, {"DeleteAllItems"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryList list = TwoByTwo();
        CallLog log;
        list.RecordTo(&log);
        c.act(list);
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.RowTexts(i));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(log, c.log);
    }
}

TEST(MemoryList, AttributesCoverOnlyTheMaskedStateBits) {
    MemoryList list = TwoByTwo();
    list.SetFullState(0, 0x00F0 | kRowSelected);
    EXPECT_EQ(list.GetItemAttributes(0).state, kRowSelected);

    list.SetItemAttributes(0, RowAttributes{kRowFocused | 0x00F0u | 0x0300u, 4, 77});
    EXPECT_EQ(list.FullState(0), 0x00F0u | kRowFocused | 0x0300u)
        << "0x00F0 stays, the rest is set";
    EXPECT_EQ(list.GetItemAttributes(0), (RowAttributes{kRowFocused | 0x0300u, 4, 77}));

    list.SetItemAttributes(9, RowAttributes{kRowSelected, 1, 1});  // no such row: ignored
    EXPECT_EQ(list.GetItemAttributes(9), RowAttributes{});
}

// Header items as the list printer reads them, and the auto-size that "Resize columns" asks
// for: the widest of title and cells (7 pixels a character) plus the padding.
TEST(MemoryList, HeaderItemsAndAutoSize) {
    MemoryList list = TwoByTwo();
    list.SetItemText(1, 1, "a longer cell");
    list.SetColumnFormat(1, kHdfRight);
    list.SetColumnWidth(0, 0);  // hidden on screen
    HeaderItem item;
    ASSERT_TRUE(list.GetHeaderItem(0, item));
    EXPECT_EQ(item.width, 0);
    EXPECT_EQ(item.text, "first");
    EXPECT_EQ(item.format, kHdfLeft);
    ASSERT_TRUE(list.GetHeaderItem(1, item));
    EXPECT_EQ(item.format, kHdfRight);
    item.text = "kept";
    EXPECT_FALSE(list.GetHeaderItem(2, item));
    EXPECT_FALSE(list.GetHeaderItem(-1, item));
    EXPECT_EQ(item.text, "kept");

    CallLog log;
    list.RecordTo(&log);
    list.AutoSizeColumnUseHeader(0);  // "first" is wider than "a" and "b"
    list.AutoSizeColumnUseHeader(1);  // "a longer cell" is wider than "second"
    list.AutoSizeColumnUseHeader(5);  // no such column: nothing
    EXPECT_EQ(log, (CallLog{"AutoSizeColumn 0 47", "AutoSizeColumn 1 103"}));
    EXPECT_EQ(list.Columns()[0].width, 5 * 7 + MemoryList::kAutoSizePadding);
}

}  // namespace
}  // namespace quarvex::platform
