// SPDX-License-Identifier: MIT
#include "spectrum/spectrum_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/numbers.h"

namespace quarvex {

using platform::BkMode;
using platform::DrawingDevice;
using platform::ObjectHandle;
using platform::PenSpec;
using platform::PenStyle;
using platform::Rect;
using platform::Size;

namespace {

constexpr std::string_view kInvalidFormulaRow = "Invalid Formula";
constexpr platform::ColorRef kStickColor = platform::Rgb(0, 0, 255);
constexpr platform::ColorRef kAxisColor = platform::Rgb(0, 0, 0);
constexpr int kScreenStickWidth = 2;  // pixels
constexpr int kLeadingIntLimit = 1'000'000'000;

// A float or double coordinate truncated toward zero to whole device units; values beyond
// int (from absurd cell texts) are held at its ends and NaN reads as 0, so the conversion is
// always defined.
template <typename Real>
int Trunc(Real value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<Real>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<Real>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

double CellValue(const platform::ListRows& rows, int row, int column, std::string& buffer) {
    rows.GetItemText(row, column, buffer);
    return TextToDouble(buffer.c_str());
}

std::string DecimalText(long long value) { return std::to_string(value); }

// lo, hi and span of a drawing: the integer parts of the first and the last row's mass,
// span = hi - lo + 6 whole m/z units.
struct MassRange {
    long long lo = 0;
    long long hi = 0;
    long long span = 6;
};

MassRange ReadMassRange(const platform::ListRows& rows) {
    std::string text;
    const int n = rows.GetItemCount();
    MassRange range;
    rows.GetItemText(0, 0, text);
    range.lo = LeadingInt(text);
    rows.GetItemText(n - 1, 0, text);
    range.hi = LeadingInt(text);
    range.span = range.hi - range.lo + 6;
    return range;
}

// The label of tick m, centred on x with its top at `top` (less half the label's height when
// `bRaiseHalf`), drawn only when it keeps clear of the last one drawn: x must lie beyond the
// running bound by the label's width; the bound then moves to x + 4. A skipped label keeps
// its tick. Returns the label's measured size.
Size TickLabel(DrawingDevice& dc, float x, int top, bool bRaiseHalf, long long m, float& bound) {
    const std::string label = DecimalText(m);
    const Size extent = dc.GetTextExtent(label);
    if (x > bound + static_cast<float>(extent.cx)) {
        dc.TextOut(Trunc(x), bRaiseHalf ? top - extent.cy / 2 : top, label);
        bound = x + 4.0f;
    }
    return extent;
}

// The tick candidates of an m/z scale step by the thinning stride, so that the work follows
// the number of ticks drawn rather than the width of the range.
long long ThinningStride(long long span, bool bPage) {
    if (span > 200) return 20;
    if (span > 100) return 10;
    if (bPage && span > 20) return 2;
    return 1;
}

// A place where a line may be broken: this line stops at `end`, the next begins at `start`
// (the blanks between them are dropped).
struct BreakPoint {
    size_t end;
    size_t start;
};

bool IsBlank(char c) { return c == ' '; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlnum(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The break points of `text` of one kind: 0 after a comma and its blanks (the separators of
// the mass-percent line, "C 60.00%,  H  5.03%"); 1 at a run of blanks or before a capital
// that follows a letter or digit (between the element symbols or abbreviations of a
// formula, "C257H383" -> "C257" "H383"); 2 between any two characters.
std::vector<BreakPoint> BreakPoints(std::string_view text, int kind) {
    std::vector<BreakPoint> points;
    for (size_t i = 1; i < text.size(); ++i) {
        if (kind == 2) {
            points.push_back({i, i});
            continue;
        }
        const bool afterComma = kind == 0 && text[i - 1] == ',';
        const bool blanks = kind == 1 && IsBlank(text[i]) && !IsBlank(text[i - 1]);
        if (afterComma || blanks) {
            size_t next = i;
            while (next < text.size() && IsBlank(text[next])) ++next;
            if (next < text.size()) points.push_back({i, next});
        } else if (kind == 1 && IsUpper(text[i]) && IsAlnum(text[i - 1])) {
            points.push_back({i, i});
        }
    }
    return points;
}

// Breaks `text` at its break points of one kind into pieces, each as long as fits in
// `maxWidth`; a piece with no break point that fits runs on to the first one.
std::vector<std::string> BreakAt(const DrawingDevice& dc, std::string_view text, int maxWidth,
                                 int kind) {
    const std::vector<BreakPoint> points = BreakPoints(text, kind);
    std::vector<std::string> pieces;
    size_t start = 0;
    size_t next = 0;  // the first break point after `start`
    while (dc.GetTextExtent(text.substr(start)).cx > maxWidth) {
        while (next < points.size() && points[next].end <= start) ++next;
        if (next == points.size()) break;
        size_t chosen = next;
        for (size_t p = next + 1; p < points.size(); ++p) {
            if (dc.GetTextExtent(text.substr(start, points[p].end - start)).cx > maxWidth) break;
            chosen = p;
        }
        pieces.emplace_back(text.substr(start, points[chosen].end - start));
        start = points[chosen].start;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

}  // namespace

std::vector<std::string> BreakTextLine(const DrawingDevice& dc, std::string_view text,
                                       int maxWidth) {
    std::vector<std::string> lines{std::string(text)};
    for (int kind = 0; kind <= 2; ++kind) {
        std::vector<std::string> finer;
        for (const std::string& line : lines) {
            if (dc.GetTextExtent(line).cx <= maxWidth) {
                finer.push_back(line);
                continue;
            }
            for (std::string& piece : BreakAt(dc, line, maxWidth, kind)) {
                finer.push_back(std::move(piece));
            }
        }
        lines = std::move(finer);
    }
    return lines;
}

std::string_view ChargeSuffix(int nCharge) {
    if (nCharge < 0) return " -";
    if (nCharge > 0) return " +";
    return "";
}

bool PassesThinning(long long m, long long span, bool bPage) {
    if (bPage && span > 20 && m % 2 != 0) return false;
    if (span > 100 && m % 10 != 0) return false;
    if (span > 200 && m % 20 != 0) return false;
    return true;
}

int LeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) bNegative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLeadingIntLimit) value = kLeadingIntLimit;
    }
    return static_cast<int>(bNegative ? -value : value);
}

void DrawIntensityAxis(DrawingDevice& dc, const Rect& plotArea) {
    const Size extent = dc.GetTextExtent("100");
    const int w = extent.cx;
    const int h = extent.cy;
    const int x0 = plotArea.left + w;
    const int xEnd = plotArea.right - w;
    const int yBase = plotArea.bottom - h;
    const int yTop = plotArea.top + 2 * h;

    dc.Line(x0, yBase, x0, yTop);
    dc.Line(x0, yBase, xEnd, yBase);

    // Ten steps of the exact (fractional) height from the m/z axis up to the 100 level.
    const float step = static_cast<float>(yBase - yTop) / 10.0f;
    for (int k = 0; k <= 10; ++k) {
        const float y = static_cast<float>(yBase) - static_cast<float>(k) * step;
        dc.Line(x0, Trunc(y), x0 - 5, Trunc(y));
        if (k >= 1) {
            const float yMinor = y + step / 2.0f;
            dc.Line(x0, Trunc(yMinor), x0 - 3, Trunc(yMinor));
        }
        dc.TextOut(plotArea.left + 5, Trunc(y - static_cast<float>(h / 2)), DecimalText(10 * k));
    }
}

bool DrawScreenPlot(DrawingDevice& dc, const Rect& plotArea, const SpectrumSource& source) {
    const platform::ListRows& rows = source.rows;
    const int n = rows.GetItemCount();
    std::string text;
    rows.GetItemText(0, 0, text);
    if (n < 2 && text == kInvalidFormulaRow) return false;

    const MassRange range = ReadMassRange(rows);

    const BkMode previousMode = dc.SetBkMode(BkMode::Transparent);
    const unsigned previousAlign = dc.SetTextAlign(platform::kTaCenter | platform::kTaTop);
    const ObjectHandle stickPen =
        dc.CreatePen(PenSpec{PenStyle::Solid, kScreenStickWidth, kStickColor});

    const Size extent = dc.GetTextExtent("100");
    const int w = extent.cx;
    const int h = extent.cy;
    const int x0 = plotArea.left + w;
    const int xEnd = plotArea.right - w;
    const int yBase = plotArea.bottom - h;
    const int yTop = plotArea.top + 2 * h;

    DrawIntensityAxis(dc, plotArea);
    dc.TextOut(xEnd, plotArea.bottom - 5, "m/z");

    // A range of 0 or fewer units comes only from rows in another order than by mass (the
    // first mass 6 or more above the last): the axes stay, ticks and sticks are left out.
    if (range.span > 0) {
        const float xScale = static_cast<float>(xEnd - x0) / static_cast<float>(range.span);
        const float yScale = static_cast<float>(yBase - yTop) / 100.0f;
        const long long first = range.lo - 1;

        float bound = 0.0f;
        const long long stride = ThinningStride(range.span, false);
        long long i = ((-first) % stride + stride) % stride;  // first + i on the stride
        for (; i < range.span; i += stride) {
            const long long m = first + i;
            if (!PassesThinning(m, range.span, false)) continue;
            const float x = static_cast<float>(x0) + static_cast<float>(i) * xScale;
            dc.Line(Trunc(x), yBase, Trunc(x), yBase + 7);
            TickLabel(dc, x, yBase + 10, false, m, bound);
        }

        const ObjectHandle previousPen = dc.SelectObject(stickPen);
        const std::string formulaLabel =
            std::string(source.working) + std::string(ChargeSuffix(source.nCharge));
        for (int j = 0; j < n; ++j) {
            const double mass = CellValue(rows, j, 0, text);
            const double intensity = CellValue(rows, j, 1, text);
            const float x = static_cast<float>(static_cast<double>(x0) +
                                               (mass - static_cast<double>(first)) * xScale);
            const float yPeak = static_cast<float>(static_cast<double>(yBase) - yScale * intensity);
            dc.Line(Trunc(x), yBase, Trunc(x), Trunc(yPeak));
            if (intensity == 100.0) {
                dc.TextOut(Trunc(x), Trunc(yPeak - 16.0f), FormatNumber("%4.4f", mass));
                dc.TextOut(Trunc(x), Trunc(yPeak - static_cast<float>(h) - 16.0f), formulaLabel);
            }
        }
        dc.SelectObject(previousPen);
    }
    dc.DeleteObject(stickPen);
    dc.SetTextAlign(previousAlign);
    dc.SetBkMode(previousMode);
    return true;
}

void DrawSpectrum(DrawingDevice& dc, const SpectrumSource& source) {
    const platform::ListRows& rows = source.rows;
    const int nWidth = dc.GetDeviceCaps(platform::DeviceCap::HorzRes);
    const int nHeight = dc.GetDeviceCaps(platform::DeviceCap::VertRes);
    const Size extent4 = dc.GetTextExtent("dddd");
    const Size extent2 = dc.GetTextExtent("dd");
    const int w4 = extent4.cx;
    const int h4 = extent4.cy;
    const int w2 = extent2.cx;
    const int h2 = extent2.cy;
    const int yLow = nHeight - h4;
    const int xRight = nWidth - w4;
    // All texts share the device's font: the height of the last text measured sizes the pens.
    int nLastHeight = h2;

    if (rows.GetItemCount() == 0) return;
    const MassRange range = ReadMassRange(rows);
    const std::string suffix(ChargeSuffix(source.nCharge));

    const int xAxis = w4 + w2;
    const int yAxis = yLow - h2;
    int topAxis = h4 + 1 + h2;

    // Title and summary block in the device's own text settings (left, top, opaque): the
    // title from 2 x w4 to the right margin xRight, the summary right-aligned on xRight and
    // clear of the intensity axis by half of "dd". A line that does not fit is broken into
    // further lines (BreakTextLine), the title's continued at its left, the summary's
    // right-aligned, one line height apart; the plot then starts below the whole block, with
    // room for the base peak's label above the 100 level, so that no text meets the axis,
    // the sticks or their labels. When every line fits, nothing moves.
    const int xTitle = 2 * w4;
    const std::vector<std::string> titleLines = BreakTextLine(
        dc, "Isotope Model for : " + std::string(source.typedFormula) + suffix, xRight - xTitle);
    bool bBroken = titleLines.size() > 1;
    for (size_t k = 0; k < titleLines.size(); ++k) {
        dc.TextOut(xTitle, 1 + static_cast<int>(k) * h4, titleLines[k]);
    }
    const int xSummaryLimit = xAxis + w2 / 2;
    int y = (h4 + 1) + static_cast<int>(titleLines.size() - 1) * h4;
    std::string line;
    const int nLines = source.summary.GetCount();
    for (int i = 0; i < nLines; ++i) {
        source.summary.GetText(i, line);
        for (const std::string& piece : BreakTextLine(dc, line, xRight - xSummaryLimit)) {
            bBroken = bBroken || piece.size() != line.size();
            const Size lineExtent = dc.GetTextExtent(piece);
            nLastHeight = lineExtent.cy;
            dc.TextOutRightAligned(xRight - lineExtent.cx, y, piece);
            y += lineExtent.cy;
        }
    }
    // The base peak's label stands h2 above the 100 level, which the float scale may miss by
    // a fraction of a unit: one unit more keeps it below the block.
    if (bBroken) topAxis = std::min(std::max(topAxis, y + h2 + 1), yAxis);  // never upside down

    const BkMode previousMode = dc.SetBkMode(BkMode::Transparent);
    const unsigned previousAlign = dc.SetTextAlign(platform::kTaCenter | platform::kTaTop);
    const ObjectHandle axisPen =
        dc.CreatePen(PenSpec{PenStyle::Solid, nLastHeight / 10, kAxisColor});
    ObjectHandle previousPen = dc.SelectObject(axisPen);

    dc.Line(xAxis, yAxis, xAxis, topAxis);
    dc.Line(xAxis, yAxis, xRight - w2, yAxis);

    // Intensity scale in whole device units per tenth: the 100 tick may sit up to 9 units
    // below the axis top, while the sticks use the exact scale.
    const int height = yAxis - topAxis;
    const float step = static_cast<float>(height / 10);
    for (int k = 0; k <= 10; ++k) {
        const float tickY = static_cast<float>(yAxis) - static_cast<float>(k) * step;
        dc.Line(xAxis, Trunc(tickY), w4 + 5, Trunc(tickY));
        dc.TextOut(w4 - w2,
                   Trunc(static_cast<float>(yAxis - h2 / 2) - static_cast<float>(k) * step),
                   DecimalText(10 * k));
    }
    for (int j = 1; j <= 20; ++j) {
        const float tickY = static_cast<float>(yAxis) - static_cast<float>(j) * step / 2.0f;
        dc.Line(xAxis, Trunc(tickY), w4 + w2 / 2, Trunc(tickY));
    }

    const int nPeaks = source.nPeakLines;
    if (nPeaks >= 1) {
        dc.TextOut(xRight, yLow, "m/z");
    }
    // No peak lines (a failed calculation): title, summary and empty axes. A range of 0 or
    // fewer units (rows not in mass order): no ticks and no sticks either.
    if (nPeaks < 1 || range.span <= 0) {
        dc.SelectObject(previousPen);
        dc.DeleteObject(axisPen);
        dc.SetTextAlign(previousAlign);
        dc.SetBkMode(previousMode);
        return;
    }

    const float xScale = static_cast<float>(xRight - 2 * w2 - w4) / static_cast<float>(range.span);
    const float yScale = static_cast<float>(height) / 100.0f;
    const long long origin = range.lo - 2;

    // Ticks only at the whole masses of the peaks.
    std::string text;
    float bound = 0.0f;
    for (int j = 0; j < nPeaks; ++j) {
        const long long m = Trunc(CellValue(rows, j, 0, text));
        if (!PassesThinning(m, range.span, true)) continue;
        const float x = static_cast<float>(xAxis) + static_cast<float>(m - origin) * xScale;
        dc.Line(Trunc(x), yAxis, Trunc(x), yLow - h2 / 2);
        nLastHeight = TickLabel(dc, x, yLow, true, m, bound).cy;
    }

    dc.SelectObject(previousPen);
    dc.DeleteObject(axisPen);
    const ObjectHandle stickPen =
        dc.CreatePen(PenSpec{PenStyle::Solid, nLastHeight / 8, kStickColor});
    previousPen = dc.SelectObject(stickPen);

    for (int j = 0; j < nPeaks; ++j) {
        const double mass = CellValue(rows, j, 0, text);
        const double intensity = CellValue(rows, j, 1, text);
        const float x = static_cast<float>(static_cast<double>(xAxis) +
                                           (mass - static_cast<double>(origin)) * xScale);
        const float yPeak = static_cast<float>(static_cast<double>(yAxis) - yScale * intensity);
        dc.Line(Trunc(x), yAxis, Trunc(x), Trunc(yPeak));
        if (intensity == 100.0) {
            dc.TextOut(Trunc(x), Trunc(yPeak - static_cast<float>(h2)),
                       FormatNumber("%4.4f", mass) + suffix);
        }
    }

    dc.SelectObject(previousPen);
    dc.DeleteObject(stickPen);
    dc.SetTextAlign(previousAlign);
    dc.SetBkMode(previousMode);
}

}  // namespace quarvex
