// SPDX-License-Identifier: MIT
// The rows and the header of a report-view list (the results table), as the window layer
// provides them: platform/qt on a QTableWidget, platform/memory for the CLI and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvex::platform {

// Row state bits, with the values the list view uses.
inline constexpr unsigned kRowFocused = 0x0001;
inline constexpr unsigned kRowSelected = 0x0002;
inline constexpr unsigned kRowCut = 0x0004;
inline constexpr unsigned kRowDropHighlighted = 0x0008;
inline constexpr unsigned kRowOverlayMask = 0x0F00;
inline constexpr unsigned kRowStateImageMask = 0xF000;
// The state bits that the attribute calls read and write; other bits stay with their row.
inline constexpr unsigned kRowStateMask = 0xFF0F;

// What travels with a row besides its cell texts.
struct RowAttributes {
    unsigned state = 0;      // kRow* bits, within kRowStateMask
    int image = 0;           // image-list index
    std::intptr_t data = 0;  // item data
    friend bool operator==(const RowAttributes&, const RowAttributes&) = default;
};

class ListRows {
  public:
    virtual ~ListRows() = default;

    virtual int GetColumnCount() const = 0;
    virtual int GetItemCount() const = 0;
    // Inserts a row before `index` (the count or more appends) with `text` in column 0 and
    // empty cells elsewhere; no state, image or data. Returns the new row's index, -1 on failure.
    virtual int InsertItem(int index, std::string_view text) = 0;
    virtual void DeleteAllItems() = 0;

    // The cell's text into `text` (the buffer is reused); empty for a cell that does not exist.
    virtual void GetItemText(int row, int column, std::string& text) const = 0;
    // False, changing nothing, for a cell that does not exist.
    virtual bool SetItemText(int row, int column, std::string_view text) = 0;

    // State bits outside kRowStateMask are neither read nor written. A row that does not
    // exist reads as all zero and ignores the write.
    virtual RowAttributes GetItemAttributes(int row) const = 0;
    virtual void SetItemAttributes(int row, const RowAttributes& attributes) = 0;
};

// Alignment bits of a header item's format, with the values the header control uses.
inline constexpr unsigned kHdfLeft = 0x0000;
inline constexpr unsigned kHdfRight = 0x0001;
inline constexpr unsigned kHdfCenter = 0x0002;
inline constexpr unsigned kHdfJustifyMask = 0x0003;

// What a header item holds for the list printer: its on-screen width in pixels (0 for a
// column hidden on screen), its title and its format (kHdf* bits).
struct HeaderItem {
    int width = 0;
    std::string text;
    unsigned format = kHdfLeft;
};

// The small arrow in a header item that shows the direction of the last header-click sort.
enum class SortArrow {
    None,
    Ascending,   // apex up (bitmap 135)
    Descending,  // apex down (bitmap 136)
};

class ListHeader {
  public:
    virtual ~ListHeader() = default;

    // Width in pixels of `text` in the list's font.
    virtual int GetStringWidth(std::string_view text) const = 0;
    // Inserts a left-aligned column at `column` that shows sub-item `column`; returns its
    // index, -1 on failure.
    virtual int InsertColumn(int column, std::string_view title, int width) = 0;
    // Replaces the arrow of header item `column` (its old bitmap is released).
    virtual void SetSortArrow(int column, SortArrow arrow) = 0;

    // Header item `column` (columns in index order, whatever order the user dragged them
    // into on screen) into `item`; false, leaving `item` alone, when there is no such item.
    virtual bool GetHeaderItem(int column, HeaderItem& item) const = 0;
    // Sizes column `column` on screen to fit its title and its widest cell.
    virtual void AutoSizeColumnUseHeader(int column) = 0;
};

}  // namespace quarvex::platform
