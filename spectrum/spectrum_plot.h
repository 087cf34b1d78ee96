// SPDX-License-Identifier: MIT
// The stick spectrum of the last calculation, drawn from what the main dialog shows: the
// results rows in their current order (column 0 the mass, column 1 the relative intensity,
// both "%1.6f") and the summary list-box lines. Two layouts share the tick and label rules:
// the on-screen plot inside the dialog's plot area, and the page plot over a whole device
// (a printed page, the clipboard picture, quarvex-cli --plot). Nothing is kept between
// drawings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing_device.h"
#include "platform/list_box_lines.h"
#include "platform/list_rows.h"

namespace quarvex {

// What a drawing reads from the main dialog.
struct SpectrumSource {
    const platform::ListRows& rows;         // the results table, in display order
    const platform::ListBoxLines& summary;  // the five summary lines
    int nPeakLines = 0;                     // the number of peak lines (one per listed peak)
    int nCharge = 0;                        // 0 neutral, 1 positive ion, -1 negative ion
    std::string_view working;               // the expanded formula without blanks (screen label)
    std::string_view typedFormula;          // the formula as typed (page title)
};

// The on-screen plot, drawn into `plotArea` (client pixels). False, drawing nothing, when
// the table holds only the row "Invalid Formula" of a failed calculation: the window then
// does its default painting only.
bool DrawScreenPlot(platform::DrawingDevice& dc, const platform::Rect& plotArea,
                    const SpectrumSource& source);

// The on-screen axes and the intensity scale 0..100 (part of DrawScreenPlot).
void DrawIntensityAxis(platform::DrawingDevice& dc, const platform::Rect& plotArea);

// The page plot over the device's whole drawable area (HORZRES x VERTRES device units):
// title, summary block, axes, ticks at the whole masses of the peaks, sticks and base-peak
// labels. Draws nothing when the table has no rows. A title or summary line too long for
// the page is broken into further lines and the plot starts below them (see BreakTextLine).
void DrawSpectrum(platform::DrawingDevice& dc, const SpectrumSource& source);

// `text` as lines no wider than `maxWidth` in the device's font, broken where a reader
// expects it: after the commas of the mass-percent line ("C 60.00%,  H  5.03%" ->
// "C 60.00%," "H  5.03%"), else at blanks and between the element symbols of a formula
// ("C257H383N65" -> "C257H383" "N65"), else between characters; the blanks at a break are
// dropped. A text that fits is one line, unchanged.
std::vector<std::string> BreakTextLine(const platform::DrawingDevice& dc, std::string_view text,
                                       int maxWidth);

// " +" for a positive ion, " -" for a negative one, "" for a neutral molecule.
std::string_view ChargeSuffix(int nCharge);

// Whether whole m/z value `m` gets a tick for a range of `span` units: above 20 only even
// values (page plot only), above 100 only multiples of 10, above 200 only multiples of 20.
bool PassesThinning(long long m, long long span, bool bPage);

// The integer value of a cell text as the plot reads lo and hi: optional blanks and sign,
// then the leading decimal digits ("123.9" -> 123, "-4x" -> -4, "abc" -> 0), held within
// +-1,000,000,000 so that hi - lo + 6 cannot overflow.
int LeadingInt(std::string_view text);

}  // namespace quarvex
