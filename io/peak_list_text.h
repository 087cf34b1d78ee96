// SPDX-License-Identifier: MIT
// Peak lists as text: what a user copies out of vendor software or a spreadsheet, from a file
// or pasted. Rules (docs/formats.md):
// - one peak a line: m/z, then intensity; more columns are ignored;
// - columns separated by tabs, semicolons, commas or blanks;
// - a line that does not start with a number (a digit, sign or point) is a header or a
//   comment and is skipped ("m/z,intensity", "# centroids", "Scan 17");
// - decimal commas: "195,0877;1234" and "195,0877<TAB>1234" read 195.0877 (a comma inside a
//   column that tabs, semicolons or blanks separate); "195.0877,1234" reads two columns (the
//   text uses decimal points elsewhere); "195,0877,1234" or "195,0877" alone in a text without
//   decimal points could be either and is refused with a message, never guessed.
#pragma once

#include <string>
#include <string_view>

#include "io/measured_spectrum.h"

namespace quarvex::io {

// Reads `text`; `source` names it in messages ("peaks.csv", "pasted text"). False, with
// "SOURCE: line N: what is wrong" in `error`, for a line that starts with a number but is not
// a peak (one column, a non-numeric or negative value, a zero or non-finite m/z), for an
// ambiguous comma, and for a text without any peak; `out` is then left empty.
bool ReadPeakListText(std::string_view text, std::string_view source, MeasuredSpectrum& out,
                      std::string& error);

}  // namespace quarvex::io
