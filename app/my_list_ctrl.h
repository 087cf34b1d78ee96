// SPDX-License-Identifier: MIT
// The results table's list: sorts its rows in place, directly on the cells, by a numeric or
// a text column, and re-sorts on a header click with an arrow in the clicked header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/list_rows.h"

namespace quarvex {

class MyListCtrl {
  public:
    MyListCtrl(platform::ListRows& rows, platform::ListHeader& header)
        : m_rows(rows), m_header(header) {}

    // Registers a column that sorts by the numeric value of its texts (no checks).
    void AddNumberColumn(int column) { numberColumns.push_back(column); }
    bool IsNumberColumn(int column) const;

    // Sort rows low..high (-1: the last row) by the column's cells: SortByNumber by their
    // leading number as atof reads it (0 when there is none), SortByText by their bytes.
    // False, changing nothing, when the column does not exist, the range lies outside the
    // rows or holds fewer than two rows.
    //
    // An in-place quicksort as the list has always done it: middle row as pivot, its key
    // taken once as a value; every other key is read from the cell again at each comparison
    // (no copy of the rows); rows whose keys are equal are never exchanged; a swap rewrites
    // all cells of both rows and exchanges their state, image and item data. Not stable.
    bool SortByNumber(int column, bool ascending, int low = 0, int high = -1);
    bool SortByText(int column, bool ascending, int low = 0, int high = -1);

    // A click on header item `column`: ascending when it is not the last sorted column, else
    // the opposite of the last direction; the arrow moves to it; the notification result is 0.
    // At start (column 0, ascending, no arrow) the first click on column 0 sorts descending.
    void OnHeaderItemClick(int column, long* pResult);

    int sortColumn = 0;         // column of the last header-click sort
    bool sortAscending = true;  // direction of the last header-click sort
    std::vector<std::int32_t> numberColumns;

  private:
    template <class Keys>
    bool Sort(Keys& keys, int column, bool ascending, int low, int high);
    void SwapRows(int a, int b);

    platform::ListRows& m_rows;
    platform::ListHeader& m_header;
    std::string m_strKey;  // cell text buffers, reused from one comparison to the next
    std::string m_strOtherKey;
    std::vector<std::string> m_savedRow;
};

}  // namespace quarvex
