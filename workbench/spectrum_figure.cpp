// SPDX-License-Identifier: MIT
#include "workbench/spectrum_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/numbers.h"

namespace quarvex::workbench {

using platform::DrawingDevice;
using platform::PenSpec;
using platform::PenStyle;
using platform::Rect;

namespace {

constexpr const char* kXTitle = "m/z";
constexpr const char* kYTitle = "Relative intensity (%)";
constexpr std::size_t kMaxLabelCandidates = 400;

int Round(double value) {
    if (!(value > -1e9)) return -1000000000;
    if (!(value < 1e9)) return 1000000000;
    return static_cast<int>(std::lround(value));
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

const std::vector<StickPeak>* SticksOf(const FigureData& data, Layer layer) {
    switch (layer) {
        case Layer::Unit:
            return &data.unitSticks;
        case Layer::Fine:
            return &data.fineSticks;
        case Layer::Centroids:
            return &data.centroids;
        case Layer::Measured:
            return &data.measured;
        case Layer::Profile:
            break;
    }
    return nullptr;
}

// Index of the first element of the ascending `values` at or above `value`.
template <class Values, class Key>
std::size_t LowerBound(const Values& values, double value, Key key) {
    std::size_t lo = 0;
    std::size_t hi = values.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (key(values[mid]) < value) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The peaks of `sticks` within [x.lo, x.hi]. Sticks are kept by m/z by their makers; a
// list that is not gets scanned whole.
template <class Visit>
void ForVisible(const std::vector<StickPeak>& sticks, const Range& x, Visit visit) {
    const bool sorted =
        std::is_sorted(sticks.begin(), sticks.end(),
                       [](const StickPeak& a, const StickPeak& b) { return a.mz < b.mz; });
    std::size_t i = sorted ? LowerBound(sticks, x.lo, [](const StickPeak& p) { return p.mz; }) : 0;
    for (; i < sticks.size(); ++i) {
        const StickPeak& peak = sticks[i];
        if (peak.mz > x.hi) {
            if (sorted) break;
            continue;
        }
        if (peak.mz >= x.lo) visit(i, peak);
    }
}

struct Pen {
    Pen(DrawingDevice& dc, const PenSpec& pen) : m_dc(dc), m_hPen(dc.CreatePen(pen)) {
        m_hOld = dc.SelectObject(m_hPen);
    }
    ~Pen() {
        if (m_hOld != platform::kNoObject) m_dc.SelectObject(m_hOld);
        m_dc.DeleteObject(m_hPen);
    }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    DrawingDevice& m_dc;
    platform::ObjectHandle m_hPen;
    platform::ObjectHandle m_hOld;
};

struct LegendEntry {
    Layer layer;
    std::string text;
    bool bUnmatched = false;  // the mirror plot's measured peaks that matched nothing
};

// The measured m/z values the comparison joined to a centroid, sorted.
std::vector<double> JoinedMz(const FigureData& data) {
    std::vector<double> joined;
    for (const MirrorMatch& m : data.matches) joined.push_back(m.measuredMz);
    std::sort(joined.begin(), joined.end());
    return joined;
}

std::vector<LegendEntry> LegendEntries(const FigureData& data, const FigureLayers& layers) {
    std::vector<LegendEntry> entries;
    if (layers.bUnit && !data.unitSticks.empty())
        entries.push_back({Layer::Unit, "Unit resolution"});
    if (layers.bFine && !data.fineSticks.empty())
        entries.push_back({Layer::Fine, "Fine structure"});
    if (layers.bProfile && !data.profileMz.empty())
        entries.push_back({Layer::Profile, data.profileName});
    if (layers.bCentroids && !data.centroids.empty())
        entries.push_back({Layer::Centroids, data.centroidName});
    if (layers.bMeasured && data.Mirror()) {
        entries.push_back({Layer::Measured, data.measuredName});
        const std::vector<double> joined = JoinedMz(data);
        const bool unmatched =
            std::any_of(data.measured.begin(), data.measured.end(), [&](const StickPeak& p) {
                return !std::binary_search(joined.begin(), joined.end(), p.mz);
            });
        if (unmatched) entries.push_back({Layer::Measured, "Measured, not matched", true});
    }
    return entries;
}

PenSpec LayerPen(Layer layer, double scale) {
    const int unit = std::max(1, Round(scale));
    switch (layer) {
        case Layer::Unit:
            return {PenStyle::Solid, std::max(1, Round(4 * scale)), kUnitColor};
        case Layer::Fine:
            return {PenStyle::Solid, unit, kFineColor};
        case Layer::Profile:
            return {PenStyle::Solid, std::max(1, Round(1.5 * scale)), kProfileColor};
        case Layer::Centroids:
            return {PenStyle::Solid, unit, kCentroidColor};
        case Layer::Measured:
            return {PenStyle::Solid, std::max(1, Round(2 * scale)), kMeasuredColor};
    }
    return {};
}

// The pixel row of intensity 0: the frame's foot, or its middle in a mirror plot.
int BaseRow(const FigureLayout& layout) {
    return std::min(layout.frame.bottom - 1, Round(layout.y.ToPixel(0)));
}

// One line per pixel column, as tall as the tallest stick in it: an albumin's 10^5
// isotopologues cost at most a line per pixel. `down`: the mirror plot's measured peaks,
// drawn from 0 downwards.
void DrawSticks(DrawingDevice& dc, const FigureLayout& layout, const std::vector<StickPeak>& sticks,
                const Range& x, bool down = false) {
    const int base = BaseRow(layout);
    const int top = layout.frame.top + 1;
    const int bottom = layout.frame.bottom - 1;
    bool pending = false;
    int column = 0;
    int columnTop = 0;
    const auto flush = [&] {
        if (pending && (down ? columnTop > base : columnTop < base))
            dc.Line(column, base, column, columnTop);
    };
    ForVisible(sticks, x, [&](std::size_t, const StickPeak& peak) {
        const int px = Round(layout.x.ToPixel(peak.mz));
        const int py = down ? std::min(bottom, Round(layout.y.ToPixel(-peak.intensity)))
                            : std::max(top, Round(layout.y.ToPixel(peak.intensity)));
        if (pending && px == column) {
            columnTop = down ? std::max(columnTop, py) : std::min(columnTop, py);
            return;
        }
        flush();
        pending = true;
        column = px;
        columnTop = py;
    });
    flush();
}

// The profile as a polyline clipped to the frame. Where many points fall on one pixel
// column, only their first, lowest, highest and last are drawn: a 10^6-point curve costs
// a few thousand line segments.
void DrawProfile(DrawingDevice& dc, const FigureLayout& layout, const FigureData& data,
                 const Range& x) {
    const std::vector<double>& mz = data.profileMz;
    const std::vector<double>& in = data.profileIntensity;
    const std::size_t n = std::min(mz.size(), in.size());
    if (n < 2) return;
    std::size_t begin = LowerBound(mz, x.lo, [](double v) { return v; });
    std::size_t end = LowerBound(mz, x.hi, [](double v) { return v; });
    begin = begin > 0 ? begin - 1 : 0;
    end = std::min(n, end + 1);
    if (end <= begin + 1) return;
    const double top = layout.frame.top + 1;
    const double bottom = layout.frame.bottom - 1;
    const auto yOf = [&](double value) { return std::clamp(layout.y.ToPixel(value), top, bottom); };
    // The point of segment i -> i+1 at m/z `at`.
    const auto interpolate = [&](std::size_t i, double at) {
        const double t = (at - mz[i]) / (mz[i + 1] - mz[i]);
        return in[i] + (in[i + 1] - in[i]) * (std::isfinite(t) ? t : 0);
    };
    struct Column {
        int x;
        int first, low, high, last;
    };
    std::vector<Column> columns;
    const auto add = [&](double mzValue, double value) {
        const int px = Round(layout.x.ToPixel(mzValue));
        const int py = Round(yOf(value));
        if (!columns.empty() && columns.back().x == px) {
            Column& c = columns.back();
            c.low = std::max(c.low, py);
            c.high = std::min(c.high, py);
            c.last = py;
        } else {
            columns.push_back({px, py, py, py, py});
        }
    };
    add(std::max(mz[begin], x.lo), mz[begin] < x.lo ? interpolate(begin, x.lo) : in[begin]);
    for (std::size_t i = begin + 1; i + 1 < end; ++i) add(mz[i], in[i]);
    const std::size_t last = end - 1;
    add(std::min(mz[last], x.hi), mz[last] > x.hi ? interpolate(last - 1, x.hi) : in[last]);

    dc.MoveTo(columns.front().x, columns.front().first);
    for (const Column& c : columns) {
        dc.LineTo(c.x, c.first);
        if (c.low != c.first) dc.LineTo(c.x, c.low);
        if (c.high != c.low) dc.LineTo(c.x, c.high);
        if (c.last != c.high) dc.LineTo(c.x, c.last);
    }
}

void DrawCentroidMarks(DrawingDevice& dc, const FigureLayout& layout, const FigureData& data,
                       const Range& x) {
    // A short horizontal bar at each apex: where the peak picker puts the centroid.
    const int half = std::max(2, Round(4 * layout.scale));
    const int top = layout.frame.top + 1;
    ForVisible(data.centroids, x, [&](std::size_t, const StickPeak& peak) {
        const int px = Round(layout.x.ToPixel(peak.mz));
        const int py = Round(layout.y.ToPixel(peak.intensity));
        if (py < top) return;
        dc.Line(px - half, py, px + half + 1, py);
        dc.Line(px, py - half, px, py + half + 1);
    });
}

}  // namespace

bool FigureLayers::Shows(Layer layer) const {
    switch (layer) {
        case Layer::Unit:
            return bUnit;
        case Layer::Fine:
            return bFine;
        case Layer::Profile:
            return bProfile;
        case Layer::Centroids:
            return bCentroids;
        case Layer::Measured:
            return bMeasured;
    }
    return false;
}

Range FigureData::HomeRange() const {
    // Peaks below 0.1 % of their layer's tallest are left out of the range: they are not
    // visible at that zoom, and a unit pattern's tail of 10^-9 peaks would squeeze the rest.
    constexpr double kVisible = 0.1;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto* sticks : {&unitSticks, &fineSticks, &centroids, &measured}) {
        for (const StickPeak& p : *sticks) {
            if (p.intensity < kVisible) continue;
            lo = std::min(lo, p.mz);
            hi = std::max(hi, p.mz);
        }
    }
    const std::size_t n = std::min(profileMz.size(), profileIntensity.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (profileIntensity[i] < kVisible) continue;
        lo = std::min(lo, profileMz[i]);
        hi = std::max(hi, profileMz[i]);
    }
    if (!(hi >= lo)) return {0, 1};
    const double pad = std::max((hi - lo) * 0.05, (0.5 - (hi - lo)) / 2);
    return {lo - std::max(pad, 0.0), hi + std::max(pad, 0.0)};
}

double VisibleMaximum(const FigureData& data, const FigureLayers& layers, const Range& x) {
    double top = 0;
    for (const Layer layer : {Layer::Unit, Layer::Fine, Layer::Centroids, Layer::Measured}) {
        if (!layers.Shows(layer)) continue;
        ForVisible(*SticksOf(data, layer), x,
                   [&](std::size_t, const StickPeak& p) { top = std::max(top, p.intensity); });
    }
    if (layers.bProfile) {
        const std::size_t n = std::min(data.profileMz.size(), data.profileIntensity.size());
        for (std::size_t i = LowerBound(data.profileMz, x.lo, [](double v) { return v; });
             i < n && data.profileMz[i] <= x.hi; ++i) {
            top = std::max(top, data.profileIntensity[i]);
        }
    }
    return top;
}

FigureLayout LayOutFigure(DrawingDevice& dc, const Rect& bounds, const FigureData& data,
                          const FigureLayers& layers, const Range& x) {
    FigureLayout layout;
    layout.scale = std::max(1.0, dc.GetDeviceCaps(platform::DeviceCap::LogPixelsY) / 96.0);
    const int h = dc.GetTextExtent("0").cy;
    const int pad = std::max(h / 2, 2);
    const int tick = std::max(3, Round(5 * layout.scale));

    // Rows from the top: the title, the y axis title (over the axis, so it needs no turning).
    int top = bounds.top + pad;
    if (!data.title.empty()) top += h + h / 2;
    top += h + h / 3;
    // From the bottom: the m/z title under the tick labels.
    const int bottom = bounds.bottom - pad - h - h / 4 - h - tick - 2;
    layout.frame.top = top;
    layout.frame.bottom = std::max(top + 2, bottom);

    // The intensity axis: 0 at the frame's foot; the tallest visible value leaves room for
    // a label above it.
    double visible = VisibleMaximum(data, layers, x);
    if (!(visible > 0)) visible = 100;
    const double plotHeight = layout.frame.Height();
    const double room = std::min(plotHeight / 3, h * 1.6 + 2 * pad);
    const double yTop = visible * plotHeight / std::max(1.0, plotHeight - room);
    // A mirror plot: the same scale downwards for the measured peaks, labelled without signs.
    const bool mirror = data.Mirror() && layers.bMeasured;
    const double yBottom = mirror ? -yTop : 0;
    layout.y = {yBottom, yTop, static_cast<double>(layout.frame.bottom),
                static_cast<double>(layout.frame.top)};
    // Intensity ticks at least three text lines apart: a calm scale.
    layout.yTicks = ChooseTicks(
        yBottom, yTop, layout.frame.Height(), [h](std::string_view) { return h; }, 2 * h);
    for (std::string& label : layout.yTicks.labels) {
        if (!label.empty() && label.front() == '-') label.erase(0, 1);
    }
    int widest = 0;
    for (const std::string& label : layout.yTicks.labels)
        widest = std::max(widest, dc.GetTextExtent(label).cx);
    widest = std::max(widest, dc.GetTextExtent(kYTitle).cx / 3);

    layout.frame.left = bounds.left + pad + widest + tick + 3;
    const int halfLabel = dc.GetTextExtent("0000.0000").cx / 2;
    layout.frame.right = std::max(layout.frame.left + 2, bounds.right - pad - halfLabel);
    layout.x = {x.lo, x.hi, static_cast<double>(layout.frame.left),
                static_cast<double>(layout.frame.right - 1)};
    layout.xTicks = ChooseTicks(
        x.lo, x.hi, layout.frame.Width(),
        [&dc](std::string_view label) { return dc.GetTextExtent(label).cx; }, h);

    // The legend: top right inside the frame.
    const std::vector<LegendEntry> entries =
        layers.bLegend ? LegendEntries(data, layers) : std::vector<LegendEntry>{};
    if (!entries.empty()) {
        int textWidth = 0;
        for (const LegendEntry& e : entries)
            textWidth = std::max(textWidth, dc.GetTextExtent(e.text).cx);
        const int width = pad + 2 * h + pad + textWidth + pad;
        const int height = pad + static_cast<int>(entries.size()) * (h + h / 4) + pad / 2;
        const Rect legend{layout.frame.right - pad - width, layout.frame.top + pad,
                          layout.frame.right - pad, layout.frame.top + pad + height};
        if (legend.left > layout.frame.left + pad && legend.bottom < layout.frame.bottom - pad) {
            layout.legend = legend;
        }
    }

    // Labels: the centroids when shown, else the sticks shown (fine before unit), tallest
    // first, each above its peak where it overlaps nothing placed and stays in the frame; then,
    // in a mirror plot, the measured peaks the same way below theirs, those the comparison
    // matched first.
    const int gap = std::max(2, h / 4);
    const auto place = [&](const std::vector<StickPeak>& sticks, std::vector<std::size_t> order,
                           bool down) {
        if (order.size() > kMaxLabelCandidates) order.resize(kMaxLabelCandidates);
        for (const std::size_t i : order) {
            const StickPeak& peak = sticks[i];
            std::string text = TickLabel(peak.mz, 4);
            const int width = dc.GetTextExtent(text).cx;
            const int px = Round(layout.x.ToPixel(peak.mz));
            const int py = Round(layout.y.ToPixel(down ? -peak.intensity : peak.intensity));
            Rect box = down ? Rect{px - width / 2, py + gap, px - width / 2 + width, py + gap + h}
                            : Rect{px - width / 2, py - gap - h, px - width / 2 + width, py - gap};
            // Slid sideways into the frame, but never so far that it no longer names its peak.
            const int shift = std::max(layout.frame.left + 2 - box.left, 0) -
                              std::max(box.right - (layout.frame.right - 2), 0);
            if (std::abs(shift) > width / 2) continue;
            box.left += shift;
            box.right += shift;
            if (box.left < layout.frame.left + 1 || box.right > layout.frame.right - 1) continue;
            // Below the axis clear of the frame's foot line too.
            const int foot = down ? layout.frame.bottom - 1 : layout.frame.bottom;
            if (box.top < layout.frame.top + 1 || box.bottom > foot) continue;
            if (layout.legend.Width() > 0 && Overlaps(box, layout.legend)) continue;
            bool free = true;
            for (const PlacedLabel& placed : layout.labels) {
                Rect wider = placed.box;
                wider.left -= gap;
                wider.right += gap;
                if (Overlaps(box, wider)) {
                    free = false;
                    break;
                }
            }
            if (free) layout.labels.push_back({box, std::move(text)});
        }
    };
    Layer labelled = Layer::Profile;
    if (layers.bCentroids && !data.centroids.empty()) {
        labelled = Layer::Centroids;
    } else if (layers.bFine && !data.fineSticks.empty()) {
        labelled = Layer::Fine;
    } else if (layers.bUnit && !data.unitSticks.empty()) {
        labelled = Layer::Unit;
    }
    if (labelled != Layer::Profile) {
        const std::vector<StickPeak>& sticks = *SticksOf(data, labelled);
        std::vector<std::size_t> order;
        ForVisible(sticks, x, [&](std::size_t i, const StickPeak&) { order.push_back(i); });
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return sticks[a].intensity > sticks[b].intensity;
        });
        place(sticks, std::move(order), false);
    }
    if (mirror) {
        const std::vector<StickPeak>& sticks = data.measured;
        const std::vector<double> joined = JoinedMz(data);
        const auto matched = [&](std::size_t i) {
            return std::binary_search(joined.begin(), joined.end(), sticks[i].mz);
        };
        std::vector<std::size_t> order;
        ForVisible(sticks, x, [&](std::size_t i, const StickPeak&) { order.push_back(i); });
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const bool ma = matched(a);
            const bool mb = matched(b);
            if (ma != mb) return ma;
            return sticks[a].intensity > sticks[b].intensity;
        });
        place(sticks, std::move(order), true);
    }
    return layout;
}

FigureLayout DrawFigure(DrawingDevice& dc, const Rect& bounds, const FigureData& data,
                        const FigureLayers& layers, const Range& x) {
    const FigureLayout layout = LayOutFigure(dc, bounds, data, layers, x);
    const Rect& frame = layout.frame;
    const int h = dc.GetTextExtent("0").cy;
    const int pad = std::max(h / 2, 2);
    const int tick = std::max(3, Round(5 * layout.scale));
    const unsigned oldAlign = dc.SetTextAlign(platform::kTaLeft | platform::kTaTop);
    const platform::BkMode oldMode = dc.SetBkMode(platform::BkMode::Transparent);
    const platform::ColorRef oldColor = dc.SetTextColor(0);

    dc.FillRect(bounds, platform::Rgb(255, 255, 255));
    if (!data.title.empty()) dc.TextOut(bounds.left + pad, bounds.top + pad, data.title);
    dc.TextOut(frame.left - dc.GetTextExtent("0").cx, frame.top - h - h / 3, kYTitle);

    {
        const Pen axisPen(dc, {PenStyle::Solid, std::max(1, Round(layout.scale)), 0});
        dc.SetTextAlign(platform::kTaCenter | platform::kTaTop);
        for (std::size_t i = 0; i < layout.xTicks.values.size(); ++i) {
            const int px = Round(layout.x.ToPixel(layout.xTicks.values[i]));
            dc.Line(px, frame.bottom - 1, px, frame.bottom - 1 + tick);
            dc.TextOut(px, frame.bottom + tick + 1, layout.xTicks.labels[i]);
        }
        dc.TextOut((frame.left + frame.right) / 2, frame.bottom + tick + 1 + h + h / 4, kXTitle);
        dc.SetTextAlign(platform::kTaRight | platform::kTaTop);
        for (std::size_t i = 0; i < layout.yTicks.values.size(); ++i) {
            const int py = Round(layout.y.ToPixel(layout.yTicks.values[i]));
            dc.Line(frame.left, py, frame.left - tick, py);
            dc.TextOut(frame.left - tick - 3, py - h / 2, layout.yTicks.labels[i]);
        }
    }

    // Layers from the back: the mirror's joins, unit sticks, profile, fine sticks, centroid
    // marks (sticks too in a mirror plot), measured peaks.
    const bool mirror = data.Mirror() && layers.bMeasured;
    if (mirror) {
        const Pen pen(dc, {PenStyle::Dot, std::max(1, Round(layout.scale)), kMatchColor});
        const double top = frame.top + 1;
        const double bottom = frame.bottom - 1;
        for (const MirrorMatch& m : data.matches) {
            if (std::max(m.simulatedMz, m.measuredMz) < x.lo ||
                std::min(m.simulatedMz, m.measuredMz) > x.hi)
                continue;
            dc.Line(Round(layout.x.ToPixel(m.simulatedMz)),
                    Round(std::clamp(layout.y.ToPixel(m.simulatedIntensity), top, bottom)),
                    Round(layout.x.ToPixel(m.measuredMz)),
                    Round(std::clamp(layout.y.ToPixel(-m.measuredIntensity), top, bottom)));
        }
    }
    if (layers.bUnit && !data.unitSticks.empty()) {
        const Pen pen(dc, LayerPen(Layer::Unit, layout.scale));
        DrawSticks(dc, layout, data.unitSticks, x);
    }
    if (layers.bProfile) {
        const Pen pen(dc, LayerPen(Layer::Profile, layout.scale));
        DrawProfile(dc, layout, data, x);
    }
    if (layers.bFine && !data.fineSticks.empty()) {
        const Pen pen(dc, LayerPen(Layer::Fine, layout.scale));
        DrawSticks(dc, layout, data.fineSticks, x);
    }
    if (layers.bCentroids && !data.centroids.empty()) {
        const Pen pen(dc, LayerPen(Layer::Centroids, layout.scale));
        if (mirror) DrawSticks(dc, layout, data.centroids, x);
        DrawCentroidMarks(dc, layout, data, x);
    }
    if (mirror) {
        // Matched peaks are those the comparison joined to a centroid (same m/z value).
        const std::vector<double> joined = JoinedMz(data);
        std::vector<StickPeak> matched;
        std::vector<StickPeak> others;
        for (const StickPeak& peak : data.measured) {
            (std::binary_search(joined.begin(), joined.end(), peak.mz) ? matched : others)
                .push_back(peak);
        }
        {
            const Pen pen(dc,
                          {PenStyle::Solid, std::max(1, Round(2 * layout.scale)), kUnmatchedColor});
            DrawSticks(dc, layout, others, x, true);
        }
        {
            const Pen pen(dc, LayerPen(Layer::Measured, layout.scale));
            DrawSticks(dc, layout, matched, x, true);
        }
        const Pen axis(dc, {PenStyle::Solid, std::max(1, Round(layout.scale)), 0});
        dc.Line(frame.left, BaseRow(layout), frame.right - 1, BaseRow(layout));
    }

    dc.SetTextAlign(platform::kTaLeft | platform::kTaTop);
    dc.SetTextColor(platform::Rgb(0x33, 0x33, 0x33));
    for (const PlacedLabel& label : layout.labels)
        dc.TextOut(label.box.left, label.box.top, label.text);
    dc.SetTextColor(0);

    if (layout.legend.Width() > 0) {
        dc.FillRect(layout.legend, platform::Rgb(255, 255, 255));
        dc.FrameRect(layout.legend, platform::Rgb(0xBB, 0xBB, 0xBB));
        int y = layout.legend.top + pad / 2;
        for (const LegendEntry& entry : LegendEntries(data, layers)) {
            const int middle = y + h / 2;
            const int x0 = layout.legend.left + pad;
            {
                PenSpec spec = LayerPen(entry.layer, layout.scale);
                if (entry.bUnmatched) spec.color = kUnmatchedColor;
                const Pen pen(dc, spec);
                if (entry.layer == Layer::Unit || entry.layer == Layer::Fine ||
                    entry.layer == Layer::Measured) {
                    dc.Line(x0 + h, y + h - 1, x0 + h, y + 1);
                } else if (entry.layer == Layer::Profile) {
                    dc.Line(x0, middle, x0 + 2 * h, middle);
                } else {
                    const int half = std::max(2, Round(4 * layout.scale));
                    dc.Line(x0 + h - half, middle, x0 + h + half + 1, middle);
                    dc.Line(x0 + h, middle - half, x0 + h, middle + half + 1);
                }
            }
            dc.TextOut(x0 + 2 * h + pad, y, entry.text);
            y += h + h / 4;
        }
    }

    {
        const Pen framePen(dc, {PenStyle::Solid, std::max(1, Round(layout.scale)), 0});
        dc.MoveTo(frame.left, frame.top);
        dc.LineTo(frame.right - 1, frame.top);
        dc.LineTo(frame.right - 1, frame.bottom - 1);
        dc.LineTo(frame.left, frame.bottom - 1);
        dc.LineTo(frame.left, frame.top);
    }

    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    return layout;
}

std::string HoverText(Layer layer, const StickPeak& peak) {
    std::string out =
        "m/z " + FormatNumber("%.5f", peak.mz) + "  " + FormatNumber("%.2f", peak.intensity) + "%";
    if (layer == Layer::Fine) {
        out += "  ";
        out += peak.composition.empty() ? "monoisotopic" : peak.composition;
    } else if (layer == Layer::Centroids && !peak.composition.empty()) {
        out += "  ";
        out += peak.composition;
    } else if (layer == Layer::Unit) {
        out += "  (unit resolution)";
    } else if (layer == Layer::Measured) {
        out += "  (measured)";
    }
    return out;
}

bool HitTest(const FigureLayout& layout, const FigureData& data, const FigureLayers& layers, int px,
             int py, int radiusPx, HoverHit& hit) {
    const Rect& frame = layout.frame;
    if (px < frame.left - radiusPx || px >= frame.right + radiusPx || py < frame.top - radiusPx ||
        py >= frame.bottom + radiusPx) {
        return false;
    }
    const Range x{layout.x.ToValue(px - radiusPx), layout.x.ToValue(px + radiusPx)};
    // Each layer after the first counts 2 pixels farther, so that a centroid wins over the
    // stick beneath it.
    double best = radiusPx + 4.5;
    bool found = false;
    double bias = 0;
    const double base = BaseRow(layout);
    for (const Layer layer : {Layer::Centroids, Layer::Fine, Layer::Unit, Layer::Measured}) {
        const double layerBias = bias;
        bias += 2;
        if (!layers.Shows(layer)) continue;
        const std::vector<StickPeak>& sticks = *SticksOf(data, layer);
        ForVisible(sticks, x, [&](std::size_t i, const StickPeak& peak) {
            const double sx = layout.x.ToPixel(peak.mz);
            // Centroids are points; sticks are lines from the axis up to their top (measured
            // peaks of a mirror plot: down to their foot).
            const double tip =
                layer == Layer::Measured
                    ? std::min<double>(layout.y.ToPixel(-peak.intensity), frame.bottom)
                    : std::max<double>(layout.y.ToPixel(peak.intensity), frame.top);
            const double lo = std::min(tip, base);
            const double hi = std::max(tip, base);
            const double dy = layer == Layer::Centroids ? std::fabs(py - tip)
                              : py < lo                 ? lo - py
                              : py > hi                 ? py - hi
                                                        : 0.0;
            const double distance = std::hypot(px - sx, dy);
            if (distance <= radiusPx + 0.5 && distance + layerBias < best) {
                best = distance + layerBias;
                hit.layer = layer;
                hit.index = i;
                found = true;
            }
        });
    }
    if (found) hit.text = HoverText(hit.layer, (*SticksOf(data, hit.layer))[hit.index]);
    return found;
}

}  // namespace quarvex::workbench
