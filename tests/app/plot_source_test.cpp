// SPDX-License-Identifier: MIT
// The dialog core hands the plot what the window shows: rows, summary lines, peak lines,
// charge, parsed and typed formula.
#include <gtest/gtest.h>

#include <string>

#include "platform/memory/recording_device.h"
#include "tests/app/window_fixture.h"

namespace quarvex {
namespace {

bool Contains(const platform::CallLog& log, const std::string& line) {
    for (const std::string& l : log) {
        if (l == line) return true;
    }
    return false;
}

TEST(PlotSource, PlotsDrawWhatTheWindowShows) {
    testing::Window window;
    window.Calculate("C6H5O.5HCl");
    window.dlg.OnNegative();
    {
        platform::CallLog log;
        platform::RecordingDevice dc(800, 600);
        dc.RecordTo(&log);
        DrawSpectrum(dc, window.dlg.PlotSource());
        EXPECT_TRUE(Contains(log, "TextOut 64,1 \"Isotope Model for : C6H5O.5HCl -\""));
        EXPECT_TRUE(Contains(log, "TextOut 768,584 \"m/z\""));
        EXPECT_TRUE(dc.Clean());
    }
    {
        platform::CallLog log;
        platform::RecordingDevice dc(800, 600);
        dc.RecordTo(&log);
        EXPECT_TRUE(DrawScreenPlot(dc, {10, 300, 810, 600}, window.dlg.PlotSource()));
        bool bFormulaLabel = false;
        for (const std::string& line : log) {
            bFormulaLabel |= line.size() > 20 && line.rfind("TextOut ", 0) == 0 &&
                             line.find(" \"H10Cl5C6O -\"") != std::string::npos;
        }
        EXPECT_TRUE(bFormulaLabel);
    }

    // A failed calculation: the screen keeps its default painting, the page has title,
    // summary and empty axes without "m/z".
    window.Calculate("c6h6");
    platform::CallLog log;
    platform::RecordingDevice dc(800, 600);
    dc.RecordTo(&log);
    EXPECT_FALSE(DrawScreenPlot(dc, {10, 300, 810, 600}, window.dlg.PlotSource()));
    EXPECT_TRUE(log.empty());
    DrawSpectrum(dc, window.dlg.PlotSource());
    EXPECT_TRUE(Contains(log, "TextOut 64,1 \"Isotope Model for : c6h6 -\""));
    EXPECT_FALSE(Contains(log, "TextOut 768,584 \"m/z\""));
    EXPECT_TRUE(dc.Clean());
}

}  // namespace
}  // namespace quarvex
