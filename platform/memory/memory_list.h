// SPDX-License-Identifier: MIT
// A list view held in memory: columns, rows of cell texts and row attributes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/list_rows.h"
#include "platform/memory/call_log.h"

namespace quarvex::platform {

class MemoryList final : public ListRows, public ListHeader, public RecordsCalls {
  public:
    struct Column {
        std::string title;
        int width = 0;
        SortArrow arrow = SortArrow::None;
        unsigned format = kHdfLeft;
    };

    // Every character of a measured text is `charWidth` pixels wide.
    explicit MemoryList(int charWidth = 7) : m_nCharWidth(charWidth) {}

    // ListRows
    int GetColumnCount() const override { return static_cast<int>(m_columns.size()); }
    int GetItemCount() const override { return static_cast<int>(m_rows.size()); }
    int InsertItem(int index, std::string_view text) override;
    void DeleteAllItems() override;
    void GetItemText(int row, int column, std::string& text) const override;
    bool SetItemText(int row, int column, std::string_view text) override;
    RowAttributes GetItemAttributes(int row) const override;
    void SetItemAttributes(int row, const RowAttributes& attributes) override;

    // ListHeader
    int GetStringWidth(std::string_view text) const override;
    int InsertColumn(int column, std::string_view title, int width) override;
    void SetSortArrow(int column, SortArrow arrow) override;
    bool GetHeaderItem(int column, HeaderItem& item) const override;
    // The column becomes as wide as its widest text (title or cell) plus kAutoSizePadding.
    void AutoSizeColumnUseHeader(int column) override;
    static constexpr int kAutoSizePadding = 12;

    // What the user does on screen: a width of 0 hides a column.
    void SetColumnWidth(int column, int width);
    void SetColumnFormat(int column, unsigned format);

    const std::vector<Column>& Columns() const { return m_columns; }
    // The cell texts of a row, one per column ("" where unset).
    std::vector<std::string> RowTexts(int row) const;
    // All state bits of a row, also those outside kRowStateMask.
    unsigned FullState(int row) const;
    void SetFullState(int row, unsigned state);

  private:
    struct Row {
        std::vector<std::string> cells;  // grows on demand up to the column count
        RowAttributes attributes;
    };
    bool HasRow(int row) const { return row >= 0 && row < GetItemCount(); }

    int m_nCharWidth;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
};

}  // namespace quarvex::platform
