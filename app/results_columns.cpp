// SPDX-License-Identifier: MIT
#include "app/results_columns.h"

namespace quarvex {

void SetUpResultColumns(platform::ListHeader& header, MyListCtrl& list) {
    int column = 0;
    for (const ResultColumn& c : kResultColumns) {
        const int width = header.GetStringWidth(c.measuredText) * c.numerator / c.denominator;
        header.InsertColumn(column, c.title, width);
        ++column;
    }
    column = 0;
    for (const ResultColumn& c : kResultColumns) {
        if (c.numeric) list.AddNumberColumn(column);
        ++column;
    }
}

}  // namespace quarvex
