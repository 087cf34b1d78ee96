// SPDX-License-Identifier: MIT
// quarvex-cli --plot FILE: the page plot of each formula as SVG, PNG or PDF, drawn by the
// rendering module, which is loaded only here.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/render_module.h"
#include "engine/ion.h"
#include "engine/resolving_power.h"

namespace quarvex::cli {

struct PlotOptions {
    std::string file;
    std::string pageSize = "A4";
    int dpi = 300;
    std::string limit = "0.000001";
    std::string charge = "neutral";
    std::vector<std::string> formulas;
    std::vector<Ion> ions;  // --ion: each formula is drawn as each of these ions
    // --resolution: the profile at this resolving power and its centroids, in the spectrum
    // workbench's style, in place of the stick page.
    bool bProfile = false;
    ResolvingPower power;
};

// The format named by FILE's extension (.svg, .png, .pdf, in any case); false for another.
bool PlotFormatOf(std::string_view file, render::PlotFormat& format);
// "A4" (210 x 297 mm), "Letter" (215.9 x 279.4 mm), in any case, or "WIDTHxHEIGHT" in
// millimetres ("100x150", "99.5x200"); each side from 20 to 1000 mm. False for anything else.
bool ParsePageSize(std::string_view text, double& widthMm, double& heightMm);
// Checks the page setup: the size, the resolution (50 to 1200 dpi) and, for PNG, at most
// 100 megapixels. Empty when it is good, else the message.
std::string CheckPageSetup(const PlotOptions& options, render::PageSetup& setup);
// FILE with the formula's position before its extension: "plot.svg", 2 -> "plot-2.svg".
std::string NumberedPath(std::string_view file, int position);

// The page of --plot --resolution when no --page-size is given: A4 landscape (mm).
inline constexpr double kFigurePageWidthMm = 297.0;
inline constexpr double kFigurePageHeightMm = 210.0;

// Calculates each formula as the window does and writes its plot. A PDF gets one page per
// formula that calculated; SVG and PNG get one file per formula, numbered by the formula's
// position when more than one formula is given or formulas are read from standard input.
// Returns the exit status (0, or 1 when a formula failed or a file could not be written).
// The options must have been checked (PlotFormatOf, CheckPageSetup).
int RunPlot(const PlotOptions& options, const render::PageSetup& setup, std::istream& in,
            std::ostream& err);

}  // namespace quarvex::cli
