// SPDX-License-Identifier: MIT
// What part of a spectrum the plot shows, and how the mouse changes it: zoom around a point
// (the wheel), zoom to a band (a rubber band dragged along m/z), pan (a drag), home (all of
// it). The m/z range is the user's; the intensity range follows it: 0 to the tallest visible
// peak plus headroom for the labels, so that a zoom on a small peak fills the plot.
//
// Worked example: home shows m/z 194 to 200; a wheel step in (factor 0.8) with the cursor at
// m/z 195 keeps 195 under the cursor: 194 + (195 - 194) * 0.2 = 194.2 to 195 + 5 * 0.8 = 199.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::workbench {

struct Range {
    double lo = 0;
    double hi = 1;
    double Span() const { return hi - lo; }
    friend bool operator==(const Range&, const Range&) = default;
};

class PlotView {
  public:
    // Narrowest m/z range a zoom may reach (Da): a tenth of a mDa, far below any peak width.
    static constexpr double kMinSpan = 1e-4;

    // Everything: the range home shows. Resets the view to it.
    void SetHome(const Range& home);
    const Range& Home() const { return m_home; }
    const Range& X() const { return m_x; }
    bool IsHome() const { return m_x == m_home; }

    void ShowHome() { m_x = m_home; }
    // Scales the span by `factor` (< 1 zooms in) keeping `anchor` (m/z) where it is.
    void ZoomAround(double anchor, double factor);
    // Shows [a, b] (either order); a band narrower than kMinSpan widens about its middle.
    void ZoomTo(double a, double b);
    // Moves the range by `delta` m/z (positive: towards higher m/z).
    void Pan(double delta);
    // Shows `range` as it is (restored from elsewhere), within the limits of ZoomTo.
    void SetX(const Range& range) { ZoomTo(range.lo, range.hi); }

  private:
    void Limit();

    Range m_home{0, 1};
    Range m_x{0, 1};
};

// "196.08-196.1", "196.08 .. 196.1", "196.08 196.1": the m/z range a user types (either
// order, finite, not empty). False for anything else.
bool ParseMzRange(std::string_view text, Range& range);
// The range written back for that field, with as many decimals as its span needs:
// {196.08, 196.1} -> "196.0800 - 196.1000".
std::string MzRangeText(const Range& range);

// Pixels <-> values along one axis: `lo` maps to pixel `p0`, `hi` to `p1` (p1 < p0 for a
// vertical axis, whose values grow upwards).
struct AxisMap {
    double lo = 0;
    double hi = 1;
    double p0 = 0;
    double p1 = 1;
    double ToPixel(double value) const { return p0 + (value - lo) * (p1 - p0) / (hi - lo); }
    double ToValue(double pixel) const { return lo + (pixel - p0) * (hi - lo) / (p1 - p0); }
};

}  // namespace quarvex::workbench
