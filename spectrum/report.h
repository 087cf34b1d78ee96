// SPDX-License-Identifier: MIT
// The text report (SaveAs) and the table copy (Copy table), built from what the main dialog
// shows: the summary list box lines and the results rows in their current order.
#pragma once

#include <string>
#include <string_view>

#include "platform/list_box_lines.h"
#include "platform/list_rows.h"

namespace quarvex {

// Appends the summary lines as both texts carry them: every ':' becomes a TAB, and each line
// ends with a line feed except the "Mass Percent" caption, which joins the percentages line:
//   "Monoisotopic Mwt :  78.04695019" -> "Monoisotopic Mwt \t  78.04695019\n"
// A ':' byte is never the second byte of a double-byte character in the code pages the
// program runs with (nor part of a UTF-8 sequence), so bytes are replaced one by one.
void AppendSummaryLines(std::string& out, const platform::ListBoxLines& summary);

// The report file's bytes: summary, empty line, title with the typed and the expanded
// formula, column header, rule, then one line per row: mass, four blanks, intensity padded
// to 13 characters, bar.
void AppendReportText(std::string& out, const platform::ListBoxLines& summary,
                      const platform::ListRows& rows, std::string_view typedFormula,
                      std::string_view expandedFormula);

// The clipboard text without its terminating NUL: summary, empty line, then one line per
// row, the three cells joined by TABs.
void AppendTableText(std::string& out, const platform::ListBoxLines& summary,
                     const platform::ListRows& rows);

inline constexpr int kReportIntensityWidth = 13;  // the intensity column's minimum width

}  // namespace quarvex
