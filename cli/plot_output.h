// SPDX-License-Identifier: MIT
// quarvex-cli --plot FILE: the page plot of each formula as SVG, PNG or PDF, drawn by the
// rendering module, which is loaded only here.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/render_module.h"

namespace quarvex::cli {

// The format named by FILE's extension (.svg, .png, .pdf, in any case); false for another.
bool PlotFormatOf(std::string_view file, render::PlotFormat& format);
// "A4" (210 x 297 mm), "Letter" (215.9 x 279.4 mm), in any case, or "WIDTHxHEIGHT" in
// millimetres ("100x150", "99.5x200", each side a number as ReadDecimal reads it), each side
// from 20 to 1000 mm. False for anything else.
bool ParsePageSize(std::string_view text, double& widthMm, double& heightMm);
// FILE with the formula's position before its extension: "plot.svg", 2 -> "plot-2.svg".
std::string NumberedPath(std::string_view file, int position);

// --plot (options.plotFile, options.page): calculates each formula as the window does and
// writes its page; with --resolution (options.highRes.power) the workbench's figure of its
// profile and centroids instead. A PDF gets one page per formula that calculated; SVG and PNG
// get one file per formula, numbered by the formula's position when more than one formula is
// given or formulas are read from standard input. CalculationFailed when a formula failed,
// OutputFailed when a file could not be written.
Outcome RunPlot(const CliOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quarvex::cli
