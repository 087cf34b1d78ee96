// SPDX-License-Identifier: MIT
// A results table as plain data, to be printed away from its window (quarvex-cli's
// --print-table): the header items, the rows' cell texts and the summary lines.
#pragma once

#include <string>
#include <vector>

#include "platform/list_box_lines.h"
#include "platform/list_rows.h"
#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"

namespace quarvex {

struct TableListing {
    std::vector<platform::HeaderItem> header;    // columns in index order
    std::vector<std::vector<std::string>> rows;  // cell texts, rows in the list's order
    std::vector<std::string> summary;            // lines of the summary list box
};

// The list and its summary list box as they stand.
TableListing CopyListing(const platform::ListRows& rows, const platform::ListHeader& header,
                         const platform::ListBoxLines& summary);
// Puts a listing into an empty in-memory list and list box.
void FillListing(const TableListing& listing, platform::MemoryList& list,
                 platform::MemoryListBox& summary);

}  // namespace quarvex
