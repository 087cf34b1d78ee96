// SPDX-License-Identifier: MIT
#include "app/my_list_ctrl.h"

#include <algorithm>

#include "engine/numbers.h"

namespace quarvex {

namespace {

// Keys of SortByNumber: the cell text read as atof reads it. Two keys differ when the
// doubles are not equal.
class NumberKeys {
  public:
    using Value = double;
    NumberKeys(const platform::ListRows& rows, int column, std::string& a, std::string& b)
        : m_rows(rows), m_column(column), m_a(a), m_b(b) {}

    Value Read(int row) { return Read(row, m_a); }
    // < 0, 0 or > 0 as the row's key is below, equal to or above `pivot`; 0 for NaN.
    int Compare(int row, Value pivot) {
        const double key = Read(row);
        return key < pivot ? -1 : key > pivot ? 1 : 0;
    }
    bool Differ(int a, int b) { return Read(a, m_a) != Read(b, m_b); }

  private:
    double Read(int row, std::string& buffer) {
        m_rows.GetItemText(row, m_column, buffer);
        return TextToDouble(buffer.c_str());
    }
    const platform::ListRows& m_rows;
    int m_column;
    std::string& m_a;
    std::string& m_b;
};

// Keys of SortByText: the cell texts in byte order, case-sensitive.
class TextKeys {
  public:
    using Value = std::string;
    TextKeys(const platform::ListRows& rows, int column, std::string& a, std::string& b)
        : m_rows(rows), m_column(column), m_a(a), m_b(b) {}

    Value Read(int row) {
        m_rows.GetItemText(row, m_column, m_a);
        return m_a;
    }
    int Compare(int row, const Value& pivot) {
        m_rows.GetItemText(row, m_column, m_a);
        const int order = m_a.compare(pivot);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    bool Differ(int a, int b) {
        m_rows.GetItemText(a, m_column, m_a);
        m_rows.GetItemText(b, m_column, m_b);
        return m_a != m_b;
    }

  private:
    const platform::ListRows& m_rows;
    int m_column;
    std::string& m_a;
    std::string& m_b;
};

}  // namespace

bool MyListCtrl::IsNumberColumn(int column) const {
    return std::find(numberColumns.begin(), numberColumns.end(), column) != numberColumns.end();
}

bool MyListCtrl::SortByNumber(int column, bool ascending, int low, int high) {
    NumberKeys keys(m_rows, column, m_strKey, m_strOtherKey);
    return Sort(keys, column, ascending, low, high);
}

bool MyListCtrl::SortByText(int column, bool ascending, int low, int high) {
    TextKeys keys(m_rows, column, m_strKey, m_strOtherKey);
    return Sort(keys, column, ascending, low, high);
}

template <class Keys>
bool MyListCtrl::Sort(Keys& keys, int column, bool ascending, int low, int high) {
    if (column < 0 || column >= m_rows.GetColumnCount()) return false;
    const int count = m_rows.GetItemCount();
    if (high == -1) high = count - 1;
    if (low < 0 || high >= count) return false;
    int lo = low;
    int hi = high;
    if (hi <= lo) return false;

    const typename Keys::Value pivot = keys.Read(lo + (hi - lo) / 2);
    // The scans stop at this call's bounds, low and high, not at each other.
    const int below = ascending ? -1 : 1;  // the sign of a key that belongs before the pivot
    do {
        while (lo < high && keys.Compare(lo, pivot) == below) ++lo;
        while (hi > low && keys.Compare(hi, pivot) == -below) --hi;
        if (lo <= hi) {
            if (keys.Differ(lo, hi)) SwapRows(lo, hi);
            ++lo;
            --hi;
        }
    } while (lo <= hi);

    if (low < hi) Sort(keys, column, ascending, low, hi);
    if (lo < high) Sort(keys, column, ascending, lo, high);
    return true;
}

void MyListCtrl::SwapRows(int a, int b) {
    const int columns = m_rows.GetColumnCount();
    m_savedRow.resize(static_cast<size_t>(columns));
    for (int j = 0; j < columns; ++j) m_rows.GetItemText(a, j, m_savedRow[static_cast<size_t>(j)]);
    const platform::RowAttributes attributesA = m_rows.GetItemAttributes(a);
    const platform::RowAttributes attributesB = m_rows.GetItemAttributes(b);
    for (int j = 0; j < columns; ++j) {
        m_rows.GetItemText(b, j, m_strKey);
        m_rows.SetItemText(a, j, m_strKey);
    }
    m_rows.SetItemAttributes(a, attributesB);
    for (int j = 0; j < columns; ++j) m_rows.SetItemText(b, j, m_savedRow[static_cast<size_t>(j)]);
    m_rows.SetItemAttributes(b, attributesA);
}

void MyListCtrl::OnHeaderItemClick(int column, long* pResult) {
    sortAscending = column != sortColumn ? true : !sortAscending;
    m_header.SetSortArrow(
        column, sortAscending ? platform::SortArrow::Ascending : platform::SortArrow::Descending);
    if (column != sortColumn) {
        m_header.SetSortArrow(sortColumn, platform::SortArrow::None);
        sortColumn = column;
    }
    if (IsNumberColumn(sortColumn)) {
        SortByNumber(sortColumn, sortAscending);
    } else {
        SortByText(sortColumn, sortAscending);
    }
    if (pResult) *pResult = 0;
}

}  // namespace quarvex
