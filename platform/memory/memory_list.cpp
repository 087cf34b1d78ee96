// SPDX-License-Identifier: MIT
#include "platform/memory/memory_list.h"

#include <algorithm>
#include <cstdio>

namespace quarvex::platform {

namespace {

const char* ArrowName(SortArrow arrow) {
    switch (arrow) {
        case SortArrow::Ascending:
            return "ascending";
        case SortArrow::Descending:
            return "descending";
        case SortArrow::None:
            break;
    }
    return "none";
}

}  // namespace

int MemoryList::InsertItem(int index, std::string_view text) {
    if (index < 0) return -1;
    index = std::min(index, GetItemCount());
    Row row;
    row.cells.emplace_back(text);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    if (Recording()) Record("InsertItem " + std::to_string(index) + " " + std::string(text));
    return index;
}

void MemoryList::DeleteAllItems() {
    m_rows.clear();
    Record("DeleteAllItems");
}

void MemoryList::GetItemText(int row, int column, std::string& text) const {
    text.clear();
    if (!HasRow(row) || column < 0) return;
    const auto& cells = m_rows[static_cast<size_t>(row)].cells;
    if (static_cast<size_t>(column) < cells.size()) text = cells[static_cast<size_t>(column)];
}

bool MemoryList::SetItemText(int row, int column, std::string_view text) {
    // Column 0 exists even in a list without columns: it is the row's label.
    if (!HasRow(row) || column < 0 || (column > 0 && column >= GetColumnCount())) return false;
    auto& cells = m_rows[static_cast<size_t>(row)].cells;
    if (static_cast<size_t>(column) >= cells.size()) cells.resize(static_cast<size_t>(column) + 1);
    cells[static_cast<size_t>(column)] = text;
    if (Recording()) {
        Record("SetItemText " + std::to_string(row) + " " + std::to_string(column) + " " +
               std::string(text));
    }
    return true;
}

RowAttributes MemoryList::GetItemAttributes(int row) const {
    if (!HasRow(row)) return {};
    RowAttributes attributes = m_rows[static_cast<size_t>(row)].attributes;
    attributes.state &= kRowStateMask;
    return attributes;
}

void MemoryList::SetItemAttributes(int row, const RowAttributes& attributes) {
    if (!HasRow(row)) return;
    RowAttributes& stored = m_rows[static_cast<size_t>(row)].attributes;
    stored.state = (stored.state & ~kRowStateMask) | (attributes.state & kRowStateMask);
    stored.image = attributes.image;
    stored.data = attributes.data;
    if (Recording()) {
        char line[96];
        std::snprintf(line, sizeof line, "SetItemAttributes %d state=0x%04X image=%d data=%lld",
                      row, attributes.state & kRowStateMask, attributes.image,
                      static_cast<long long>(attributes.data));
        Record(line);
    }
}

int MemoryList::GetStringWidth(std::string_view text) const {
    return static_cast<int>(text.size()) * m_nCharWidth;
}

int MemoryList::InsertColumn(int column, std::string_view title, int width) {
    if (column < 0) return -1;
    column = std::min(column, GetColumnCount());
    m_columns.insert(m_columns.begin() + column,
                     Column{std::string(title), width, SortArrow::None});
    if (Recording()) {
        Record("InsertColumn " + std::to_string(column) + " \"" + std::string(title) + "\" " +
               std::to_string(width));
    }
    return column;
}

void MemoryList::SetSortArrow(int column, SortArrow arrow) {
    if (column < 0 || column >= GetColumnCount()) return;
    m_columns[static_cast<size_t>(column)].arrow = arrow;
    if (Recording()) Record("SetSortArrow " + std::to_string(column) + " " + ArrowName(arrow));
}

bool MemoryList::GetHeaderItem(int column, HeaderItem& item) const {
    if (column < 0 || column >= GetColumnCount()) return false;
    const Column& stored = m_columns[static_cast<size_t>(column)];
    item.width = stored.width;
    item.text = stored.title;
    item.format = stored.format;
    return true;
}

void MemoryList::AutoSizeColumnUseHeader(int column) {
    if (column < 0 || column >= GetColumnCount()) return;
    Column& stored = m_columns[static_cast<size_t>(column)];
    int widest = GetStringWidth(stored.title);
    std::string text;
    for (int row = 0; row < GetItemCount(); ++row) {
        GetItemText(row, column, text);
        widest = std::max(widest, GetStringWidth(text));
    }
    stored.width = widest + kAutoSizePadding;
    if (Recording()) {
        Record("AutoSizeColumn " + std::to_string(column) + " " + std::to_string(stored.width));
    }
}

void MemoryList::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < GetColumnCount())
        m_columns[static_cast<size_t>(column)].width = width;
}

void MemoryList::SetColumnFormat(int column, unsigned format) {
    if (column >= 0 && column < GetColumnCount()) {
        m_columns[static_cast<size_t>(column)].format = format;
    }
}

std::vector<std::string> MemoryList::RowTexts(int row) const {
    std::vector<std::string> texts(static_cast<size_t>(std::max(GetColumnCount(), 1)));
    for (size_t j = 0; j < texts.size(); ++j) GetItemText(row, static_cast<int>(j), texts[j]);
    return texts;
}

unsigned MemoryList::FullState(int row) const {
    return HasRow(row) ? m_rows[static_cast<size_t>(row)].attributes.state : 0;
}

void MemoryList::SetFullState(int row, unsigned state) {
    if (HasRow(row)) m_rows[static_cast<size_t>(row)].attributes.state = state;
}

}  // namespace quarvex::platform
