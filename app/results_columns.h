// SPDX-License-Identifier: MIT
// The three columns of the results table.
#pragma once

#include "app/my_list_ctrl.h"
#include "platform/list_rows.h"

namespace quarvex {

struct ResultColumn {
    const char* title;
    const char* measuredText;  // the width is this text's width x numerator / denominator
    int numerator;
    int denominator;
    bool numeric;  // sorts by number on a header click
};

// Column 2's factor is 15, not 15 / 10: the bar needs up to 60 asterisks.
inline constexpr ResultColumn kResultColumns[] = {
    {"Mass:  ", "12345678", 15, 10, true},
    {"Intensity", "12345678", 15, 10, true},
    {"Isotope Pattern", "133333", 15, 1, false},
};

// Inserts the columns in order, each measured just before it is inserted (integer
// arithmetic, truncating), and registers the numeric ones with `list`. The window layer
// also puts the list in report view with grid lines, header drag-and-drop and full-row
// select, and no other extended style.
void SetUpResultColumns(platform::ListHeader& header, MyListCtrl& list);

}  // namespace quarvex
