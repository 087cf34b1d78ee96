// SPDX-License-Identifier: MIT
// What quarvex-cli asks of its rendering module, libquarvex_render.so: the pages that need
// Qt (plots to SVG, PNG and PDF). quarvex-cli loads the module with dlopen only when an
// option needs it, so that a run without such an option never loads or starts Qt. Only
// plain data crosses: the texts the window would show, and the files' bytes coming back;
// the caller writes the files.
//
// The module and quarvex-cli are built together; kRenderApiVersion guards against a stale
// module. Further kinds of output join as further functions of RenderModule, with the
// version raised.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "printing/table_listing.h"
#include "workbench/spectrum_figure.h"

namespace quarvex::render {

inline constexpr int kRenderApiVersion = 4;
inline constexpr const char* kRenderModuleFile = "libquarvex_render.so";
// Where the module lies relative to the directory of the program that loads it: /usr/bin and
// /usr/lib/quarvex when installed, build/cli and build/lib/quarvex in the build tree.
inline constexpr const char* kRenderModuleDirectory = "../lib/quarvex";
inline constexpr const char* kRenderModuleEntry = "QuarvexRenderModule";

enum class PlotFormat { Svg, Png, Pdf };

// A page of `widthMm` x `heightMm` millimetres at `dpi` device units per inch: the plot is
// laid out over the whole page, in the UI font's family at that resolution.
struct PageSetup {
    PlotFormat format = PlotFormat::Pdf;
    double widthMm = 210.0;
    double heightMm = 297.0;
    int dpi = 300;
};

// One formula's page: what the window shows after its calculation.
struct PlotPage {
    std::vector<std::pair<std::string, std::string>> rows;  // mass and intensity texts, by mass
    std::vector<std::string> summary;                       // the five summary lines
    int nPeakLines = 0;
    int nCharge = 0;
    std::string working;       // the formula as parsed (screen label)
    std::string typedFormula;  // page title
};

class PlotRenderer {
  public:
    virtual ~PlotRenderer() = default;
    // SVG and PNG: the file's bytes of this page into `bytes`. PDF: the page is added to the
    // document and `bytes` is left alone. False, with `error` set, when it cannot be drawn.
    virtual bool AddPage(const PlotPage& page, std::string& bytes, std::string& error) = 0;
    // PDF: the document's bytes (at least one page must have been added).
    virtual bool Finish(std::string& bytes, std::string& error) = 0;
};

// quarvex-cli --plot --resolution: the spectrum workbench's figure of each formula (profile
// and centroids), laid out over the whole page.
struct FigurePage {
    workbench::FigureData data;
    workbench::FigureLayers layers;
};

class FigureRenderer {
  public:
    virtual ~FigureRenderer() = default;
    // As PlotRenderer::AddPage and Finish.
    virtual bool AddPage(const FigurePage& page, std::string& bytes, std::string& error) = 0;
    virtual bool Finish(std::string& bytes, std::string& error) = 0;
};

class RenderModule {
  public:
    virtual ~RenderModule() = default;
    virtual std::unique_ptr<PlotRenderer> CreatePlotRenderer(const PageSetup& setup) = 0;
    virtual std::unique_ptr<FigureRenderer> CreateFigureRenderer(const PageSetup& setup) = 0;
    // The results tables through the list printer, one document after another into one PDF,
    // with the print options stored in the user's settings (the start-up defaults where
    // none are stored). The PDF's bytes into `pdf`; false, with `error` set ("Failed to
    // Print List Control"), when a table cannot be printed.
    virtual bool PrintTables(const std::vector<TableListing>& listings, std::string& pdf,
                             std::string& error) = 0;
};

// The module's entry point: a new module object, or null when `apiVersion` differs from the
// module's own (or Qt cannot start).
using RenderModuleEntry = RenderModule* (*)(int apiVersion);

}  // namespace quarvex::render
