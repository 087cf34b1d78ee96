// SPDX-License-Identifier: MIT
#include "printing/table_listing.h"

namespace quarvex {

TableListing CopyListing(const platform::ListRows& rows, const platform::ListHeader& header,
                         const platform::ListBoxLines& summary) {
    TableListing listing;
    const int columns = rows.GetColumnCount();
    listing.header.resize(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        header.GetHeaderItem(i, listing.header[static_cast<size_t>(i)]);
    listing.rows.resize(static_cast<size_t>(rows.GetItemCount()));
    for (size_t r = 0; r < listing.rows.size(); ++r) {
        auto& cells = listing.rows[r];
        cells.resize(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            rows.GetItemText(static_cast<int>(r), i, cells[static_cast<size_t>(i)]);
        }
    }
    listing.summary.resize(static_cast<size_t>(summary.GetCount()));
    for (size_t i = 0; i < listing.summary.size(); ++i) {
        summary.GetText(static_cast<int>(i), listing.summary[i]);
    }
    return listing;
}

void FillListing(const TableListing& listing, platform::MemoryList& list,
                 platform::MemoryListBox& summary) {
    for (size_t i = 0; i < listing.header.size(); ++i) {
        const platform::HeaderItem& item = listing.header[i];
        list.InsertColumn(static_cast<int>(i), item.text, item.width);
        list.SetColumnFormat(static_cast<int>(i), item.format);
    }
    for (size_t r = 0; r < listing.rows.size(); ++r) {
        const auto& cells = listing.rows[r];
        list.InsertItem(static_cast<int>(r), cells.empty() ? std::string() : cells[0]);
        for (size_t i = 1; i < cells.size(); ++i) {
            list.SetItemText(static_cast<int>(r), static_cast<int>(i), cells[i]);
        }
    }
    for (const std::string& line : listing.summary) summary.AddString(line);
}

}  // namespace quarvex
