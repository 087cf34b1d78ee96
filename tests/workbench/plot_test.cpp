// SPDX-License-Identifier: MIT
// The workbench plot without a window: nice ticks at several zooms, the view's zoom, pan and
// home arithmetic, labels that neither overlap nor leave the frame, and the hover hit-test,
// drawn on a recording device whose characters are 8 units wide and 16 high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/memory/recording_device.h"
#include "workbench/plot_axes.h"
#include "workbench/plot_view.h"
#include "workbench/spectrum_figure.h"

namespace quarvex::workbench {
namespace {

using platform::Rect;

int EightPerChar(std::string_view text) { return static_cast<int>(text.size()) * 8; }

TEST(NiceTicks, StepFirstAndCountAtSeveralZooms) {
    struct Case {
        const char* name;
        double lo, hi;
        int length;
        double step;
        const char* first;
        const char* last;
    };
    // Labels 8 units a character plus a gap of 16 must fit between neighbouring ticks.
    const Case cases[] = {
        {"caffeine_home", 194.0, 200.0, 600, 1.0, "194", "200"},
        {"one_peak_wide", 195.07, 195.13, 600, 0.01, "195.07", "195.13"},
        {"m_plus_1_split", 196.0880, 196.0960, 600, 0.001, "196.088", "196.096"},
        {"fine_at_sub_mDa", 196.09, 196.0904, 800, 0.00005, "196.09000", "196.09040"},
        {"insulin_envelope", 1160.4, 1163.6, 800, 0.5, "1160.5", "1163.5"},
        {"narrow_axis", 194.0, 200.0, 100, 5.0, "195", "200"},
        {"assembly", 0, 150000, 800, 20000, "0", "140000"},
        {"intensity", 0, 115, 300, 20, "0", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisTicks ticks = ChooseTicks(c.lo, c.hi, c.length, EightPerChar, 16);
        ASSERT_FALSE(ticks.values.empty());
        EXPECT_DOUBLE_EQ(ticks.step, c.step);
        EXPECT_EQ(ticks.labels.front(), c.first);
        EXPECT_EQ(ticks.labels.back(), c.last);
        // Every tick is a whole multiple of the step, within the range, and the labels of
        // neighbours leave the gap between them.
        const double pxPerUnit = c.length / (c.hi - c.lo);
        for (size_t i = 0; i < ticks.values.size(); ++i) {
            const double multiple = ticks.values[i] / ticks.step;
            EXPECT_NEAR(multiple, std::round(multiple), 1e-6);
            EXPECT_GE(ticks.values[i], c.lo - 1e-9);
            EXPECT_LE(ticks.values[i], c.hi + 1e-9);
            if (i == 0) continue;
            const double distance = (ticks.values[i] - ticks.values[i - 1]) * pxPerUnit;
            const double halves =
                (EightPerChar(ticks.labels[i]) + EightPerChar(ticks.labels[i - 1])) / 2.0;
            EXPECT_GE(distance, halves + 16 - 1e-6);
        }
    }
}

TEST(NiceTicks, StepsDecimalsAndLabels) {
    EXPECT_DOUBLE_EQ(NiceStepAtLeast(0.03), 0.05);
    EXPECT_DOUBLE_EQ(NiceStepAtLeast(0.1), 0.1);
    EXPECT_DOUBLE_EQ(NiceStepAtLeast(0.3 / 3), 0.1);
    EXPECT_DOUBLE_EQ(NiceStepAtLeast(1.5), 2);
    EXPECT_DOUBLE_EQ(NiceStepAtLeast(6), 10);
    EXPECT_DOUBLE_EQ(NextNiceStep(2), 5);
    EXPECT_DOUBLE_EQ(NextNiceStep(5e-4), 1e-3);
    EXPECT_EQ(DecimalsForStep(0.005), 3);
    EXPECT_EQ(DecimalsForStep(0.5), 1);
    EXPECT_EQ(DecimalsForStep(20), 0);
    EXPECT_EQ(TickLabel(-0.00001, 2), "0.00");
    EXPECT_EQ(TickLabel(196.0906, 3), "196.091");
    // Empty, reversed and non-finite ranges and a zero-length axis give no ticks.
    EXPECT_TRUE(ChooseTicks(5, 5, 600, EightPerChar, 16).values.empty());
    EXPECT_TRUE(ChooseTicks(6, 5, 600, EightPerChar, 16).values.empty());
    EXPECT_TRUE(ChooseTicks(0, INFINITY, 600, EightPerChar, 16).values.empty());
    EXPECT_TRUE(ChooseTicks(0, 1, 0, EightPerChar, 16).values.empty());
}

TEST(PlotViewTest, ZoomPanAndHome) {
    PlotView view;
    view.SetHome({194, 200});
    EXPECT_TRUE(view.IsHome());

    // The wheel keeps the m/z under the cursor where it is.
    view.ZoomAround(195, 0.8);
    EXPECT_DOUBLE_EQ(view.X().lo, 194.2);
    EXPECT_DOUBLE_EQ(view.X().hi, 199.0);
    EXPECT_FALSE(view.IsHome());
    // Zooming out beyond everything stops at home.
    view.ZoomAround(195, 10);
    EXPECT_EQ(view.X(), (Range{194, 200}));

    // A rubber band, dragged either way.
    view.ZoomTo(196.1, 196.05);
    EXPECT_EQ(view.X(), (Range{196.05, 196.1}));
    // Pan by a drag; it stops half a view beyond the end of the data.
    view.Pan(0.01);
    EXPECT_NEAR(view.X().lo, 196.06, 1e-12);
    EXPECT_NEAR(view.X().hi, 196.11, 1e-12);
    view.Pan(100);
    EXPECT_NEAR(view.X().hi, 200.025, 1e-12);
    EXPECT_NEAR(view.X().Span(), 0.05, 1e-12);
    view.Pan(-1000);
    EXPECT_NEAR(view.X().lo, 193.975, 1e-12);

    // A band narrower than the least span widens about its middle.
    view.ZoomTo(196.0, 196.0);
    EXPECT_NEAR(view.X().lo, 196.0 - PlotView::kMinSpan / 2, 1e-12);
    EXPECT_NEAR(view.X().Span(), PlotView::kMinSpan, 1e-12);
    // Non-finite input changes nothing.
    const Range before = view.X();
    view.ZoomAround(NAN, 0.5);
    view.ZoomTo(INFINITY, 1);
    view.Pan(NAN);
    EXPECT_EQ(view.X(), before);

    view.ShowHome();
    EXPECT_TRUE(view.IsHome());
    // A single point of data still has a range.
    view.SetHome({196, 196});
    EXPECT_EQ(view.X(), (Range{195.5, 196.5}));
}

TEST(PlotViewTest, TypedRanges) {
    const struct {
        const char* text;
        bool ok;
        Range range;
    } cases[] = {
        {"196.08-196.1", true, {196.08, 196.1}},
        {"196.1 .. 196.08", true, {196.08, 196.1}},
        {" 196.08 196.1 ", true, {196.08, 196.1}},
        {"1160, 1165", true, {1160, 1165}},
        {"196.08", false, {}},
        {"196.08 - 196.08", false, {}},
        {"1 2 3", false, {}},
        {"a - b", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        Range range;
        EXPECT_EQ(ParseMzRange(c.text, range), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(range, c.range) << c.text;
        }
    }
    EXPECT_EQ(MzRangeText({196.08, 196.097}), "196.0800 - 196.0970");
    EXPECT_EQ(MzRangeText({194, 200}), "194.00 - 200.00");
}

TEST(PlotViewTest, AxisMapRoundTrips) {
    const AxisMap x{194, 200, 50, 650};
    EXPECT_DOUBLE_EQ(x.ToPixel(197), 350);
    EXPECT_DOUBLE_EQ(x.ToValue(350), 197);
    const AxisMap y{0, 110, 400, 70};  // upwards
    EXPECT_DOUBLE_EQ(y.ToPixel(0), 400);
    EXPECT_DOUBLE_EQ(y.ToPixel(110), 70);
}

// Caffeine [M+H]+ around its M+1 as the window would hold it at R = 500,000.
FigureData CaffeineLike() {
    FigureData data;
    data.unitSticks = {{195.0877, 100, ""}, {196.0905, 10.0, ""}, {197.0924, 1.0, ""}};
    data.fineSticks = {{195.0877, 100, ""},    {196.0847, 1.6, "15N"}, {196.0910, 8.7, "13C"},
                       {196.0939, 0.15, "2H"}, {197.0919, 0.4, "18O"}, {197.0944, 0.35, "13C2"}};
    for (int i = 0; i <= 600; ++i) {
        const double mz = 194.9 + i * 0.004;
        double y = 0;
        for (const StickPeak& p : data.fineSticks) {
            const double sigma = 0.0004;
            y += p.intensity * std::exp(-0.5 * std::pow((mz - p.mz) / sigma, 2));
        }
        data.profileMz.push_back(mz);
        data.profileIntensity.push_back(y);
    }
    data.centroids = {
        {195.0877, 100, ""}, {196.0847, 1.6, "15N (100%)"}, {196.0910, 8.7, "13C (99%)"}};
    return data;
}

TEST(SpectrumFigure, HomeLeavesOutTheInvisibleTail) {
    FigureData data;
    // A unit pattern's tail of 10^-7 % peaks reaches m/z 203; home stops where peaks show.
    data.unitSticks = {{195.0877, 100, ""},
                       {196.0905, 10, ""},
                       {197.0924, 1, ""},
                       {198.09, 0.05, ""},
                       {203.1, 1e-7, ""}};
    const Range home = data.HomeRange();
    EXPECT_NEAR(home.lo, 195.0877 - 0.100235, 1e-9);  // 5 % of 2.0047 on each side
    EXPECT_NEAR(home.hi, 197.0924 + 0.100235, 1e-9);
    // A lone peak gets half a unit each side at least.
    FigureData one;
    one.fineSticks = {{500, 100, ""}};
    EXPECT_EQ(one.HomeRange(), (Range{499.75, 500.25}));
}

// A mirror plot: two simulated centroids above the axis; below it their two measured peaks
// (0.5 mDa off) and one that nothing explains.
FigureData MirrorLike() {
    FigureData data;
    data.centroids = {{100.0, 100, ""}, {101.0, 10, ""}};
    data.measured = {{100.0005, 100, ""}, {101.0005, 9, ""}, {102.0, 5, ""}};
    data.matches = {{100.0, 100, 100.0005, 100}, {101.0, 10, 101.0005, 9}};
    return data;
}

TEST(SpectrumFigure, LabelsNeitherOverlapNorLeaveTheFrame) {
    FigureData dense;
    // 60 sticks crowded into 3 m/z with falling heights: most labels cannot be placed.
    for (int i = 0; i < 60; ++i) dense.fineSticks.push_back({1000 + i * 0.05, 100.0 - i, "13C"});
    // A mirror plot of such a crowd: measured peaks beside each centroid, half of them matched,
    // labelled below the axis among the centroids' labels above it.
    FigureData denseMirror;
    for (int i = 0; i < 60; ++i) {
        const double mz = 1000 + i * 0.05;
        denseMirror.centroids.push_back({mz, 100.0 - i, ""});
        denseMirror.measured.push_back({mz + 0.001, 95.0 - i, ""});
        if (i % 2 == 0) denseMirror.matches.push_back({mz, 100.0 - i, mz + 0.001, 95.0 - i});
    }
    const struct {
        const char* name;
        FigureData data;
        Range x;
        Rect bounds;
    } cases[] = {
        {"dense", dense, dense.HomeRange(), {0, 0, 500, 300}},
        {"caffeine_home", CaffeineLike(), CaffeineLike().HomeRange(), {0, 0, 800, 500}},
        {"caffeine_m_plus_1", CaffeineLike(), {196.082, 196.097}, {10, 20, 610, 420}},
        {"tiny_window", CaffeineLike(), CaffeineLike().HomeRange(), {0, 0, 150, 120}},
        {"dense_mirror", denseMirror, denseMirror.HomeRange(), {0, 0, 500, 300}},
        {"tiny_mirror", MirrorLike(), MirrorLike().HomeRange(), {0, 0, 150, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingDevice dc(1000, 1000);
        const FigureLayout layout = DrawFigure(dc, c.bounds, c.data, FigureLayers{}, c.x);
        EXPECT_TRUE(dc.Clean());  // every pen put back and deleted
        for (size_t i = 0; i < layout.labels.size(); ++i) {
            const Rect& a = layout.labels[i].box;
            EXPECT_GE(a.left, layout.frame.left);
            EXPECT_LE(a.right, layout.frame.right);
            EXPECT_GE(a.top, layout.frame.top);
            EXPECT_LE(a.bottom, layout.frame.bottom);
            const bool onLegend = a.left < layout.legend.right && layout.legend.left < a.right &&
                                  a.top < layout.legend.bottom && layout.legend.top < a.bottom;
            EXPECT_FALSE(onLegend) << layout.labels[i].text;
            for (size_t j = 0; j < i; ++j) {
                const Rect& b = layout.labels[j].box;
                const bool overlap =
                    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                EXPECT_FALSE(overlap) << layout.labels[i].text << " / " << layout.labels[j].text;
            }
        }
    }
    // The tallest peak is labelled first; some of the crowd is left out.
    platform::RecordingDevice dc(1000, 1000);
    const FigureLayout layout =
        DrawFigure(dc, {0, 0, 500, 300}, dense, FigureLayers{}, dense.HomeRange());
    ASSERT_FALSE(layout.labels.empty());
    EXPECT_EQ(layout.labels.front().text, "1000.0000");
    EXPECT_LT(layout.labels.size(), 20u);
}

TEST(SpectrumFigure, ZoomOnTheMPlusOneScalesIntensityAndLabelsBothPeaks) {
    const FigureData data = CaffeineLike();
    platform::RecordingDevice dc(1000, 1000);
    platform::CallLog log;
    dc.RecordTo(&log);
    const FigureLayout layout =
        DrawFigure(dc, {0, 0, 800, 500}, data, FigureLayers{}, {196.080, 196.100});
    // The intensity axis follows the visible peaks (13C at 8.7 %), not the base peak.
    EXPECT_LT(layout.y.hi, 15.0);
    EXPECT_GT(layout.y.hi, 8.7);
    std::vector<std::string> labels;
    for (const PlacedLabel& label : layout.labels) labels.push_back(label.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"196.0910", "196.0847"}));
    // Titles and legend are drawn.
    const auto drawn = [&](const std::string& text) {
        for (const std::string& line : log) {
            if (line.rfind("TextOut ", 0) == 0 &&
                line.find("\"" + text + "\"") != std::string::npos)
                return true;
        }
        return false;
    };
    for (const char* text : {"m/z", "Relative intensity (%)", "Unit resolution", "Fine structure",
                             "Profile", "Centroids", "196.090"}) {
        EXPECT_TRUE(drawn(text)) << text;
    }
    // Switched off, a layer leaves the legend.
    log.clear();
    FigureLayers layers;
    layers.bUnit = false;
    layers.bCentroids = false;
    DrawFigure(dc, {0, 0, 800, 500}, data, layers, {196.080, 196.100});
    EXPECT_FALSE(drawn("Unit resolution"));
    EXPECT_FALSE(drawn("Centroids"));
    EXPECT_TRUE(drawn("Fine structure"));
}

TEST(SpectrumFigure, LongProfileAndManySticksDrawAFewSegmentsPerPixelColumn) {
    FigureData data;
    for (int i = 0; i < 200000; ++i) {
        data.profileMz.push_back(1000 + i * 1e-5);
        data.profileIntensity.push_back(50 + 50 * std::sin(i * 0.01));
        // An albumin's worth of fine-structure sticks over the same range.
        if (i % 2 == 0)
            data.fineSticks.push_back({1000 + i * 1e-5, 40 + 40 * std::cos(i * 0.003), ""});
    }
    platform::RecordingDevice dc(1000, 1000);
    platform::CallLog log;
    dc.RecordTo(&log);
    const FigureLayout layout =
        DrawFigure(dc, {0, 0, 640, 400}, data, FigureLayers{}, data.HomeRange());
    int lines = 0;
    for (const std::string& line : log) lines += line.rfind("LineTo ", 0) == 0 ? 1 : 0;
    // The profile: at most four points per column; the sticks: at most one line per column.
    EXPECT_LT(lines, 5 * layout.frame.Width() + 100);
    // Every point drawn stays inside the frame.
    for (const std::string& line : log) {
        int x = 0;
        int y = 0;
        if (std::sscanf(line.c_str(), "LineTo %d,%d", &x, &y) != 2) continue;
        EXPECT_GE(y, layout.frame.top - 12);  // tick marks reach below and left of it
        EXPECT_LE(y, layout.frame.bottom + 12);
    }
}

TEST(SpectrumFigure, HoverFindsTheNearestShownPeak) {
    const FigureData data = CaffeineLike();
    platform::RecordingDevice dc(1000, 1000);
    const Range x{196.080, 196.100};
    const FigureLayout layout = LayOutFigure(dc, {0, 0, 800, 500}, data, FigureLayers{}, x);
    const auto at = [&](double mz, double intensity) {
        return std::pair<int, int>{static_cast<int>(std::lround(layout.x.ToPixel(mz))),
                                   static_cast<int>(std::lround(layout.y.ToPixel(intensity)))};
    };
    struct Case {
        const char* name;
        double mz, intensity;
        FigureLayers layers;
        bool found;
        const char* text;
    };
    FigureLayers sticksOnly;
    sticksOnly.bCentroids = false;
    FigureLayers unitOnly;
    unitOnly.bCentroids = false;
    unitOnly.bFine = false;
    const Case cases[] = {
        {"centroid_apex", 196.0910, 8.7, FigureLayers{}, true, "m/z 196.09100  8.70%  13C (99%)"},
        {"fine_stick_foot", 196.0910, 1.0, sticksOnly, true, "m/z 196.09100  8.70%  13C"},
        {"fine_15N", 196.0848, 0.5, sticksOnly, true, "m/z 196.08470  1.60%  15N"},
        {"unit_stick", 196.0904, 5.0, unitOnly, true, "m/z 196.09050  10.00%  (unit resolution)"},
        {"empty_space", 196.0975, 4.0, FigureLayers{}, false, ""},
        {"far_above_a_stick", 196.0847, 10.0, sticksOnly, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [px, py] = at(c.mz, c.intensity);
        HoverHit hit;
        EXPECT_EQ(HitTest(layout, data, c.layers, px, py, 6, hit), c.found);
        if (c.found) {
            EXPECT_EQ(hit.text, c.text);
        }
    }
    // Outside the frame nothing is hit.
    HoverHit hit;
    EXPECT_FALSE(
        HitTest(layout, data, FigureLayers{}, layout.frame.left - 50, layout.frame.top, 6, hit));
}

TEST(SpectrumFigure, MirrorDrawsMeasuredPeaksDownwardsAndJoinsTheMatchedOnes) {
    const FigureData data = MirrorLike();
    platform::RecordingDevice dc(1000, 1000);
    platform::CallLog log;
    dc.RecordTo(&log);
    const FigureLayout layout =
        DrawFigure(dc, {0, 0, 800, 600}, data, FigureLayers{}, data.HomeRange());
    // The same scale both ways, 0 inside the frame, tick labels without signs.
    EXPECT_DOUBLE_EQ(layout.y.lo, -layout.y.hi);
    const int base = static_cast<int>(std::lround(layout.y.ToPixel(0)));
    EXPECT_GT(base, layout.frame.top + 100);
    EXPECT_LT(base, layout.frame.bottom - 100);
    for (const std::string& label : layout.yTicks.labels) EXPECT_NE(label.front(), '-') << label;
    const auto px = [&](double mz) { return static_cast<int>(std::lround(layout.x.ToPixel(mz))); };
    const auto py = [&](double value) {
        return static_cast<int>(std::lround(layout.y.ToPixel(value)));
    };
    const auto has = [&](const std::string& call) {
        return std::find(log.begin(), log.end(), call) != log.end();
    };
    const auto at = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    // Centroid sticks rise from the axis, measured ones hang from it, each pair is joined.
    for (const StickPeak& peak : data.centroids) {
        SCOPED_TRACE(peak.mz);
        EXPECT_TRUE(has("MoveTo " + at(px(peak.mz), base)));
        EXPECT_TRUE(has("LineTo " + at(px(peak.mz), py(peak.intensity))));
    }
    for (const StickPeak& peak : data.measured) {
        SCOPED_TRACE(peak.mz);
        EXPECT_GT(py(-peak.intensity), base);
        EXPECT_TRUE(has("LineTo " + at(px(peak.mz), py(-peak.intensity))));
    }
    for (const MirrorMatch& m : data.matches) {
        EXPECT_TRUE(has("MoveTo " + at(px(m.simulatedMz), py(m.simulatedIntensity))));
        EXPECT_TRUE(has("LineTo " + at(px(m.measuredMz), py(-m.measuredIntensity))));
    }
    // Matched and unexplained measured peaks in their own colours, the joins dotted; the
    // legend names both halves.
    const auto pen = [&](const char* colour) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& call) {
            return call.rfind("CreatePen ", 0) == 0 && call.find(colour) != std::string::npos;
        });
    };
    EXPECT_TRUE(pen("#009e73"));
    EXPECT_TRUE(pen("#cc79a7"));
    EXPECT_TRUE(pen("dot"));
    const auto text = [&](const char* words) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& call) {
            return call.rfind("TextOut ", 0) == 0 && call.find(words) != std::string::npos;
        });
    };
    EXPECT_TRUE(text("\"Measured\""));
    EXPECT_TRUE(text("\"Centroids\""));
    EXPECT_TRUE(text("\"Measured, not matched\""));

    // Every peak named: the centroids above their apex, the measured peaks below their foot,
    // the matched ones before the one nothing explains.
    std::vector<std::string> labels;
    for (const PlacedLabel& label : layout.labels) labels.push_back(label.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"100.0000", "101.0000", "100.0005", "101.0005",
                                                "102.0000"}));
    for (std::size_t i = 0; i < layout.labels.size(); ++i) {
        const Rect& box = layout.labels[i].box;
        const StickPeak& peak = i < 2 ? data.centroids[i] : data.measured[i - 2];
        SCOPED_TRACE(layout.labels[i].text);
        if (i < 2) {
            EXPECT_LT(box.bottom, py(peak.intensity));
        } else {
            EXPECT_GT(box.top, py(-peak.intensity));
            EXPECT_LE(box.bottom, layout.frame.bottom - 1);
        }
        // Over or under its stick (slid sideways at most half its width near the frame).
        EXPECT_LE(box.left, px(peak.mz));
        EXPECT_GE(box.right, px(peak.mz));
    }

    // Hover reaches the hanging sticks.
    HoverHit hit;
    ASSERT_TRUE(HitTest(layout, data, FigureLayers{}, px(102.0), py(-2.5), 6, hit));
    EXPECT_EQ(hit.layer, Layer::Measured);
    EXPECT_EQ(hit.text, "m/z 102.00000  5.00%  (measured)");

    // With the measured layer off the plot is an ordinary one again.
    FigureLayers upperOnly;
    upperOnly.bMeasured = false;
    const FigureLayout plain =
        LayOutFigure(dc, {0, 0, 800, 600}, data, upperOnly, data.HomeRange());
    EXPECT_DOUBLE_EQ(plain.y.lo, 0);
}

}  // namespace
}  // namespace quarvex::workbench
