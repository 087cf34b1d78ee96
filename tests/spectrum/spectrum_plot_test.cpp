// SPDX-License-Identifier: MIT
// The spectrum plot's layout rules, drawn on a recording device whose default font has
// characters 8 units wide and 16 high: "100" measures 24 x 16, "dddd" 32 x 16, "dd" 16 x 16.
#include "spectrum/spectrum_plot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/memory/recording_device.h"

namespace quarvex {
namespace {

using platform::CallLog;
using platform::Rect;
using Peaks = std::vector<std::pair<std::string, std::string>>;  // mass text, intensity text

platform::MemoryList Rows(const Peaks& peaks) {
    platform::MemoryList list;
    for (const char* title : {"Mass:  ", "Intensity", "Isotope Pattern"}) {
        list.InsertColumn(list.GetColumnCount(), title, 100);
    }
    for (const auto& [mass, intensity] : peaks) {
        const int i = list.InsertItem(list.GetItemCount(), mass);
        list.SetItemText(i, 1, intensity);
    }
    return list;
}

platform::MemoryListBox Summary(const std::vector<std::string>& lines) {
    platform::MemoryListBox box;
    for (const std::string& line : lines) box.AddString(line);
    return box;
}

// Peaks at the whole masses first..last with the base peak at `first`.
Peaks Ladder(int first, int last) {
    Peaks peaks;
    for (int m = first; m <= last; ++m) {
        peaks.emplace_back(std::to_string(m) + ".000000", m == first ? "100.000000" : "50.000000");
    }
    return peaks;
}

struct Drawing {
    CallLog log;
    bool drawn = true;
    bool clean = false;  // default pen and font selected again, every pen deleted
    std::string Text() const {
        std::string text;
        for (const std::string& line : log) text += line + "\n";
        return text;
    }
    // The texts drawn with their top at y, in drawing order.
    std::vector<std::string> TextsAt(int y) const {
        std::vector<std::string> texts;
        const std::string tag = "," + std::to_string(y) + " \"";
        for (const std::string& line : log) {
            const size_t at = line.find(tag);
            if (line.rfind("TextOut ", 0) == 0 && at != std::string::npos) {
                texts.push_back(line.substr(at + tag.size(), line.size() - at - tag.size() - 1));
            }
        }
        return texts;
    }
    int Count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : log) n += l == line ? 1 : 0;
        return n;
    }
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : log) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Lines that draw a vertical line ending at y (MoveTo x,* then LineTo x,y).
    int LinesEndingAt(int y) const {
        int n = 0;
        const std::string tail = "," + std::to_string(y);
        for (const std::string& l : log) {
            n += l.rfind("LineTo ", 0) == 0 && l.size() > tail.size() &&
                         l.compare(l.size() - tail.size(), tail.size(), tail) == 0
                     ? 1
                     : 0;
        }
        return n;
    }
};

struct PlotInput {
    Peaks peaks;
    std::vector<std::string> summary;
    int nCharge = 0;
    int nPeakLines = -1;  // -1: one per row
    std::string working = "C6H6";
    std::string typed = "C6H6";
};

Drawing Screen(const PlotInput& input, const Rect& area, int charHeight = 16) {
    const platform::MemoryList rows = Rows(input.peaks);
    const platform::MemoryListBox summary = Summary(input.summary);
    Drawing drawing;
    platform::RecordingDevice dc(1000, 1000, 96, 8, charHeight);
    dc.RecordTo(&drawing.log);
    const SpectrumSource source{rows,          summary,       static_cast<int>(input.peaks.size()),
                                input.nCharge, input.working, input.typed};
    drawing.drawn = DrawScreenPlot(dc, area, source);
    drawing.clean = dc.Clean();
    return drawing;
}

Drawing Page(const PlotInput& input, int width = 800, int height = 600, int charHeight = 16) {
    const platform::MemoryList rows = Rows(input.peaks);
    const platform::MemoryListBox summary = Summary(input.summary);
    Drawing drawing;
    platform::RecordingDevice dc(width, height, 300, 8, charHeight);
    dc.RecordTo(&drawing.log);
    const int nPeakLines =
        input.nPeakLines >= 0 ? input.nPeakLines : static_cast<int>(input.peaks.size());
    const SpectrumSource source{rows,          summary,       nPeakLines,
                                input.nCharge, input.working, input.typed};
    DrawSpectrum(dc, source);
    drawing.clean = dc.Clean();
    return drawing;
}

std::string ReadGolden(const std::string& name) {
    std::ifstream in(std::string(QUARVEX_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<std::string> kC6H6Summary = {
    "Isotope Pattern for : C6H6",    "Monoisotopic Mwt :  78.04695019",
    "Average Mwt        :  78.1118", "Mass Percent      : ",
    "C 92.26%,  H  7.74%",
};
const Peaks kC6H6 = {
    {"78.046950", "100.000000"}, {"79.050305", "6.488872"}, {"80.053660", "0.175398"}};

// A single peak in the plot area (10, 300)-(810, 600): "100" is 24 x 16, so the intensity
// axis stands at x = 34 from y = 584 up to y = 332 in steps of 25.2; span 6 puts m/z 77..82
// 125.33 pixels apart and the stick of 78.04695 at 34 + 1.04695 * 125.33 = 165.
TEST(SpectrumPlot, ScreenSinglePeakMatchesTheGoldenDrawing) {
    const Drawing drawing = Screen({{{"78.046950", "100.000000"}}, {}}, {10, 300, 810, 600});
    EXPECT_TRUE(drawing.drawn);
    EXPECT_EQ(drawing.Text(), ReadGolden("plot_screen_single.log"));
}

// Benzene on an 800 x 600 page: axes at x = 48 (dddd + dd) and y = 568, the top at 33, ten
// whole steps of 53 units; span 8 (78..80) over 704 units puts the ticks 88 apart from
// origin 76; the axis pen is 16 / 10 = 1 unit wide, the stick pen 16 / 8 = 2.
TEST(SpectrumPlot, PageOfBenzeneMatchesTheGoldenDrawing) {
    const Drawing drawing = Page({kC6H6, kC6H6Summary});
    EXPECT_EQ(drawing.Text(), ReadGolden("plot_page_c6h6.log"));
}

// The m/z ticks and their labels: on screen every whole value of the range lo-1 .. lo+span-2
// that passes the thinning; on the page only the whole masses of the peaks. The screen plot
// is 100,000 pixels wide so that no label crowds another: the labels list the ticks.
TEST(SpectrumPlot, TicksAreThinnedBySpan) {
    struct Case {
        const char* name;
        bool bPage;
        Peaks peaks;
        std::vector<std::string> labels;
    };
    auto Every = [](int from, int to, int step) {
        std::vector<std::string> labels;
        for (int m = from; m <= to; m += step) labels.push_back(std::to_string(m));
        return labels;
    };
    const Case cases[] = {
        {"single peak: span 6 from lo - 1", false, {{"78.046950", "100.000000"}}, Every(77, 82, 1)},
        {"empty list: lo = hi = 0", false, {}, Every(-1, 4, 1)},
        {"span 100: every whole value", false, Ladder(1000, 1094), Every(999, 1098, 1)},
        {"span 101: multiples of 10", false, Ladder(1000, 1095), Every(1000, 1090, 10)},
        {"span 200: multiples of 10", false, Ladder(1000, 1194), Every(1000, 1190, 10)},
        {"span 201: multiples of 20", false, Ladder(1000, 1195), Every(1000, 1180, 20)},
        {"screen span 21 keeps odd values", false, Ladder(101, 116), Every(100, 120, 1)},
        {"page span 20: every peak", true, Ladder(101, 115), Every(101, 115, 1)},
        {"page span 21: even masses only", true, Ladder(101, 116), Every(102, 116, 2)},
        {"page span 101: multiples of 10", true, Ladder(1001, 1096), Every(1010, 1090, 10)},
        {"page span 201: multiples of 20", true, Ladder(1001, 1196), Every(1020, 1180, 20)},
        {"page: negative masses by signed remainder",
         true,
         {{"-3.500000", "100.000000"},
          {"-2.500000", "1.000000"},
          {"12.000000", "1.000000"},
          {"13.000000", "1.000000"}},
         {"-2", "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bPage) {
            const Drawing drawing = Page({c.peaks, {}}, 100000, 600);
            EXPECT_EQ(drawing.TextsAt(576), c.labels);
            EXPECT_EQ(drawing.LinesEndingAt(576), static_cast<int>(c.labels.size()));
            EXPECT_TRUE(drawing.clean);
        } else {
            const Drawing drawing = Screen({c.peaks, {}}, {100, 0, 100000, 400});
            EXPECT_EQ(drawing.TextsAt(394), c.labels);  // yBase = 384, labels 10 below
            EXPECT_EQ(drawing.LinesEndingAt(391), static_cast<int>(c.labels.size()));
            EXPECT_TRUE(drawing.clean);
        }
    }
}

TEST(SpectrumPlot, ThinningTestsApplyInOrderWithTheSignedRemainder) {
    struct Case {
        long long m;
        long long span;
        bool bPage;
        bool passes;
    } cases[] = {
        {7, 20, true, true},     {7, 21, true, false},     {7, 21, false, true},
        {15, 101, false, false}, {10, 101, false, true},   {10, 201, false, false},
        {-20, 201, true, true},  {-10, 201, false, false}, {-3, 21, true, false},
        {-4, 21, true, true},    {0, 100000, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PassesThinning(c.m, c.span, c.bPage), c.passes)
            << c.m << " span " << c.span << (c.bPage ? " page" : " screen");
    }
}

// A label is drawn only when its tick lies beyond the last drawn label's x + 4 by more than
// the label's width; a skipped label keeps its tick.
TEST(SpectrumPlot, CrowdedTickLabelsAreSkippedButTheirTicksStay) {
    // Screen: x0 = 24, xEnd = 84, span 6: ticks 10 pixels apart at x = 24 .. 74; "77" is 16
    // wide. 24 > 0 + 16 draws; 34 and 44 are not beyond 28 + 16 (44 is equal: skipped);
    // 54 draws; 64 and 74 are not beyond 58 + 16.
    const Drawing screen = Screen({{{"78.046950", "100.000000"}}, {}}, {0, 0, 108, 200});
    EXPECT_EQ(screen.TextsAt(194), (std::vector<std::string>{"77", "80"}));
    EXPECT_EQ(screen.LinesEndingAt(191), 6);

    // Page: two peaks with the same whole mass share one tick position; the second label
    // is suppressed, the tick is drawn twice.
    const Drawing page = Page(
        {{{"100.100000", "100.000000"}, {"100.600000", "40.000000"}, {"102.000000", "10.000000"}},
         {}});
    EXPECT_EQ(page.TextsAt(576), (std::vector<std::string>{"100", "102"}));
    EXPECT_EQ(page.LinesEndingAt(576), 3);
    EXPECT_EQ(page.Count("MoveTo 224,568"), 2);  // 48 + 2 * 704 / 8
}

// Only an intensity that reads exactly 100 is a base peak, and every such peak is labelled:
// on screen with the mass and the formula one line higher, on the page with the mass.
TEST(SpectrumPlot, EveryPeakAtExactly100IsLabelled) {
    const PlotInput input{{{"100.000000", "100.000000"},
                           {"101.000000", "99.999999"},
                           {"102.000000", "100.000000"},
                           {"103.000000", "100.0000001"}},
                          {}};
    // Screen: yBase = 384, yTop = 32, so a 100 peak tops out at 32; labels at 16 and 0.
    const Drawing screen = Screen(input, {0, 0, 800, 400});
    EXPECT_EQ(screen.TextsAt(16), (std::vector<std::string>{"100.0000", "102.0000"}));
    EXPECT_EQ(screen.TextsAt(0), (std::vector<std::string>{"C6H6", "C6H6"}));
    // Page: the sticks reach the axis top 33, the label sits at 33 - 16.
    const Drawing page = Page(input);
    EXPECT_EQ(page.TextsAt(17), (std::vector<std::string>{"100.0000", "102.0000"}));
}

TEST(SpectrumPlot, ChargeSuffixesFollowTheFormulaLabelTitleAndBasePeak) {
    struct Case {
        const char* name;
        int nCharge;
        std::string screenLabel;
        std::string title;
        std::string pageLabel;
    } cases[] = {
        {"neutral", 0, "C6H6", "Isotope Model for : C6H6", "78.0469"},
        {"positive", 1, "C6H6 +", "Isotope Model for : C6H6 +", "78.0469 +"},
        {"negative", -1, "C6H6 -", "Isotope Model for : C6H6 -", "78.0469 -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotInput input{kC6H6, kC6H6Summary, c.nCharge};
        const Drawing screen = Screen(input, {10, 300, 810, 600});
        EXPECT_EQ(screen.TextsAt(300), std::vector<std::string>{c.screenLabel});
        EXPECT_EQ(screen.TextsAt(316), std::vector<std::string>{"78.0469"});
        const Drawing page = Page(input);
        EXPECT_EQ(page.TextsAt(1), std::vector<std::string>{c.title});
        EXPECT_EQ(page.TextsAt(17),
                  (std::vector<std::string>{"Isotope Pattern for : C6H6", c.pageLabel}));
    }
}

// What is drawn when there is little or nothing to draw, and that each path puts the
// device's default pen back and deletes its own pens.
TEST(SpectrumPlot, EdgeCasesDrawOnlyWhatTheyHave) {
    struct Case {
        const char* name;
        bool bPage;
        PlotInput input;
        bool drawn;   // screen: false when only the default painting is done
        int nTexts;   // TextOut calls
        int nPens;    // CreatePen calls
        int nSticks;  // lines down to the stick tops (LineTo with the stick pen selected)
        bool hasMz;   // the "m/z" label
    };
    const PlotInput invalid{{{"Invalid Formula", ""}}, kC6H6Summary, 0, 0};
    const Case cases[] = {
        {"screen: invalid formula, default painting only", false, invalid, false, 0, 0, 0, false},
        {"screen: empty list, axes and ticks", false, {}, true, 11 + 1 + 6, 1, 0, true},
        {"screen: span 0",
         false,
         {{{"106.000000", "100.000000"}, {"100.000000", "5.000000"}}, {}},
         true,
         11 + 1,
         1,
         0,
         true},
        {"screen: span -14",
         false,
         {{{"120.000000", "100.000000"}, {"100.000000", "5.000000"}}, {}},
         true,
         11 + 1,
         1,
         0,
         true},
        {"screen: span 1 draws",
         false,
         {{{"105.000000", "100.000000"}, {"100.000000", "5.000000"}}, {}},
         true,
         11 + 1 + 1 + 2,
         1,
         2,
         true},
        {"page: empty list draws nothing", true, {{}, kC6H6Summary}, true, 0, 0, 0, false},
        {"page: no peak lines, title, summary and empty axes", true, invalid, true, 1 + 5 + 11, 1,
         0, false},
        {"page: span 0",
         true,
         {{{"106.000000", "100.000000"}, {"100.000000", "5.000000"}}, {}},
         true,
         1 + 11 + 1,
         1,
         0,
         true},
        {"page: span -14",
         true,
         {{{"120.000000", "100.000000"}, {"100.000000", "5.000000"}}, {}},
         true,
         1 + 11 + 1,
         1,
         0,
         true},
        {"page: unreadable texts",
         true,
         {{{"nan", "nan"}, {"inf", "100.000000"}, {"-1e300", "-inf"}, {"abc", "1e300"}}, {}},
         true,
         1 + 11 + 1 + 2 + 1,
         2,
         4,
         true},  // labels 0 and 2147483647, once each
        {"screen: unreadable texts",
         false,
         {{{"nan", "nan"}, {"inf", "100.000000"}, {"-1e300", "-inf"}, {"abc", "1e300"}}, {}},
         true,
         11 + 1 + 6 + 2,
         1,
         4,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawing drawing = c.bPage ? Page(c.input) : Screen(c.input, {10, 300, 810, 600});
        EXPECT_EQ(drawing.drawn, c.drawn);
        EXPECT_EQ(drawing.CountPrefix("TextOut "), c.nTexts) << drawing.Text();
        EXPECT_EQ(drawing.CountPrefix("CreatePen "), c.nPens);
        int nSticks = 0;
        bool bStickPen = false;
        for (const std::string& line : drawing.log) {
            if (line.rfind("SelectObject ", 0) == 0) bStickPen = false;
            if (line == "SelectObject 3" && !c.bPage) bStickPen = true;
            if (line == "SelectObject 4" && c.bPage) bStickPen = true;
            if (bStickPen && line.rfind("LineTo ", 0) == 0) ++nSticks;
        }
        EXPECT_EQ(nSticks, c.nSticks);
        EXPECT_EQ(
            drawing.Count("TextOut 786,595 \"m/z\"") + drawing.Count("TextOut 768,584 \"m/z\""),
            c.hasMz ? 1 : 0);
        EXPECT_TRUE(drawing.clean) << drawing.Text();
    }
}

// The page pens are sized by the font: a tenth and an eighth of the text height.
TEST(SpectrumPlot, PagePenWidthsFollowTheTextHeight) {
    struct Case {
        int charHeight;
        std::string axisPen;
        std::string stickPen;
    } cases[] = {
        {16, "CreatePen solid 1 #000000 = 3", "CreatePen solid 2 #0000ff = 4"},
        {9, "CreatePen solid 0 #000000 = 3", "CreatePen solid 1 #0000ff = 4"},
        {50, "CreatePen solid 5 #000000 = 3", "CreatePen solid 6 #0000ff = 4"},
    };
    for (const Case& c : cases) {
        const Drawing page = Page({kC6H6, kC6H6Summary}, 4000, 3000, c.charHeight);
        EXPECT_EQ(page.Count(c.axisPen), 1) << c.charHeight;
        EXPECT_EQ(page.Count(c.stickPen), 1) << c.charHeight;
        EXPECT_TRUE(page.clean);
    }
}

// Lines too wide for their room are broken where a reader expects it; 8 units a character.
TEST(SpectrumPlot, LongLinesBreakAtSeparatorsThenSymbolsThenCharacters) {
    struct Case {
        const char* name;
        std::string text;
        int maxWidth;
        std::vector<std::string> lines;
    } cases[] = {
        {"a line that fits stays whole", "C 92.26%,  H  7.74%", 19 * 8, {"C 92.26%,  H  7.74%"}},
        {"mass percents after their commas",
         "C 28.40%,  H  2.98%,  N  4.97%,  Cl  4.19%",
         22 * 8,
         {"C 28.40%,  H  2.98%,", "N  4.97%,  Cl  4.19%"}},
        {"one percent a line",
         "C 28.40%,  H  2.98%,  N  4.97%",
         9 * 8,
         {"C 28.40%,", "H  2.98%,", "N  4.97%"}},
        {"a formula between its symbols",
         "Isotope Pattern for : C257H383N65O77S6 +",
         30 * 8,
         {"Isotope Pattern for : C257H383", "N65O77S6 +"}},
        {"abbreviations are symbols too",
         "Isotope Model for : ProGlyGluLys",
         23 * 8,
         {"Isotope Model for : Pro", "GlyGluLys"}},
        {"words at their blanks",
         "Monoisotopic Mwt :  78.04695019",
         18 * 8,
         {"Monoisotopic Mwt :", "78.04695019"}},
        {"a symbol wider than the room is cut", "Cl2222222", 4 * 8, {"Cl22", "2222", "2"}},
        {"no room: a character a line", "C6", 0, {"C", "6"}},
    };
    platform::RecordingDevice dc(800, 600);
    for (const Case& c : cases) {
        EXPECT_EQ(BreakTextLine(dc, c.text, c.maxWidth), c.lines) << c.name;
    }
}

// A formula of 15 elements on an 800 x 600 page (8 x 16 units a character): its title
// lines and its mass-percent line are too wide, so they are broken -- the title within
// 64 .. 768, the summary right-aligned on 768 and clear of the intensity axis (x = 48; text
// from 56 on). The plot starts below the whole block, with a line's room for the base
// peak's label.
TEST(SpectrumPlot, LinesTooWideForThePageBreakAndMoveThePlotDown) {
    const std::string formula =
        "C20H25N3O4S2PFClBrINaKFeC20H25N3O4S2PFClBrINaKFeC20H25N3O4S2PFClBrINaKFeCaMg";
    const std::vector<std::string> summary = {
        "Isotope Pattern for : " + formula + " +",
        "Monoisotopic Mwt :  2591.26120417",
        "Average Mwt        :  2596.7789",
        "Mass Percent      : ",
        "C 27.75%,  H  2.91%,  N  4.85%,  O  7.39%,  S  7.41%,  P  3.58%,  F  2.19%,  "
        "Cl  4.10%,  Br  9.23%,  I 14.66%,  Na  2.66%,  K  4.52%,  Fe  6.45%,  Ca  2.31%,  "
        "Mg  1.40%",
    };
    const Drawing page = Page({kC6H6, summary, 1, -1, formula, formula});
    EXPECT_TRUE(page.clean);
    struct Placed {
        int x;
        int y;
        std::string text;
    };
    std::vector<Placed> block;  // the texts before the plot's settings
    for (const std::string& line : page.log) {
        if (line.rfind("SetBkMode", 0) == 0) break;
        int x = 0;
        int y = 0;
        if (std::sscanf(line.c_str(), "TextOut %d,%d", &x, &y) != 2) continue;
        block.push_back({x, y, line.substr(line.find('"') + 1, line.size() - line.find('"') - 2)});
    }
    const auto rightAligned = [](int y, const std::string& text) {
        return Placed{768 - 8 * static_cast<int>(text.size()), y, text};
    };
    const std::vector<Placed> expected = {
        {64, 1,
         "Isotope Model for : C20H25N3O4S2PFClBrINaKFeC20H25N3O4S2PFClBrINaKFeC20H25N3O4S2PFClBrI"},
        {64, 17, "NaKFeCaMg +"},
        rightAligned(33,
                     "Isotope Pattern for : C20H25N3O4S2PFClBrINaKFeC20H25N3O4S2PFClBrINaKFe"
                     "C20H25N3O4S2PFClBrI"),
        rightAligned(49, "NaKFeCaMg +"),
        rightAligned(65, "Monoisotopic Mwt :  2591.26120417"),
        rightAligned(81, "Average Mwt        :  2596.7789"),
        rightAligned(97, "Mass Percent      : "),
        rightAligned(113,
                     "C 27.75%,  H  2.91%,  N  4.85%,  O  7.39%,  S  7.41%,  P  3.58%,  F  2.19%,  "
                     "Cl  4.10%,"),
        rightAligned(
            129, "Br  9.23%,  I 14.66%,  Na  2.66%,  K  4.52%,  Fe  6.45%,  Ca  2.31%,  Mg  1.40%"),
    };
    ASSERT_EQ(block.size(), expected.size()) << page.Text();
    for (size_t i = 0; i < block.size(); ++i) {
        EXPECT_EQ(block[i].x, expected[i].x) << expected[i].text;
        EXPECT_EQ(block[i].y, expected[i].y) << expected[i].text;
        EXPECT_EQ(block[i].text, expected[i].text);
        EXPECT_GE(block[i].x, 56) << block[i].text;
        EXPECT_LE(block[i].x + 8 * static_cast<int>(block[i].text.size()), 768) << block[i].text;
    }
    // The block ends at 129 + 16 = 145; the axis top is a line and a unit lower, at 162, and
    // the base peak's label, 16 above its stick's top, starts below the block.
    EXPECT_EQ(page.Count("LineTo 48,162"), 1) << page.Text();
    EXPECT_EQ(page.TextsAt(146), (std::vector<std::string>{"78.0469 +"})) << page.Text();
}

TEST(SpectrumPlot, LeadingIntReadsTheWholePartOfACellText) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"123.999999", 123},
        {"-4x", -4},
        {"+7", 7},
        {"  12", 12},
        {"abc", 0},
        {"", 0},
        {".5", 0},
        {"-", 0},
        {"Invalid Formula", 0},
        {"99999999999999999999", 1'000'000'000},
        {"-99999999999", -1'000'000'000},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace quarvex
