// SPDX-License-Identifier: MIT
#include "cli/plot_output.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <ostream>

#include "cli/headless_dialog.h"
#include "cli/render_loader.h"
#include "spectrum/report_file.h"
#include "workbench/workbench_core.h"

namespace quarvex::cli {

namespace {

constexpr double kMinSideMm = 20.0;
constexpr double kMaxSideMm = 1000.0;
constexpr int kMinDpi = 50;
constexpr int kMaxDpi = 1200;
constexpr double kMaxPngPixels = 100e6;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

size_t ExtensionStart(std::string_view file) {
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::string_view::npos;
    }
    return dot;
}

bool ParseMillimetres(std::string_view text, double& value) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) != 0)) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end;
}

// The window's page texts after a calculation.
render::PlotPage PageOf(const QuarvexDlgCore& dlg) {
    const SpectrumSource source = dlg.PlotSource();
    render::PlotPage page;
    const int n = source.rows.GetItemCount();
    page.rows.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& row = page.rows[static_cast<size_t>(i)];
        source.rows.GetItemText(i, 0, row.first);
        source.rows.GetItemText(i, 1, row.second);
    }
    page.summary.resize(static_cast<size_t>(source.summary.GetCount()));
    for (int i = 0; i < source.summary.GetCount(); ++i) {
        source.summary.GetText(i, page.summary[static_cast<size_t>(i)]);
    }
    // The command-line window keeps no peak lines; there is one per row after a calculation.
    page.nPeakLines = n;
    page.nCharge = source.nCharge;
    page.working = source.working;
    page.typedFormula = source.typedFormula;
    return page;
}

}  // namespace

bool PlotFormatOf(std::string_view file, render::PlotFormat& format) {
    const size_t dot = ExtensionStart(file);
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = file.substr(dot);
    if (EqualsNoCase(extension, ".svg")) {
        format = render::PlotFormat::Svg;
    } else if (EqualsNoCase(extension, ".png")) {
        format = render::PlotFormat::Png;
    } else if (EqualsNoCase(extension, ".pdf")) {
        format = render::PlotFormat::Pdf;
    } else {
        return false;
    }
    return dot > 0 && file[dot - 1] != '/';
}

bool ParsePageSize(std::string_view text, double& widthMm, double& heightMm) {
    if (EqualsNoCase(text, "A4")) {
        widthMm = 210.0;
        heightMm = 297.0;
        return true;
    }
    if (EqualsNoCase(text, "Letter")) {
        widthMm = 215.9;
        heightMm = 279.4;
        return true;
    }
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    double width = 0;
    double height = 0;
    if (!ParseMillimetres(text.substr(0, x), width) ||
        !ParseMillimetres(text.substr(x + 1), height)) {
        return false;
    }
    if (width < kMinSideMm || width > kMaxSideMm || height < kMinSideMm || height > kMaxSideMm) {
        return false;
    }
    widthMm = width;
    heightMm = height;
    return true;
}

std::string CheckPageSetup(const PlotOptions& options, render::PageSetup& setup) {
    if (!PlotFormatOf(options.file, setup.format)) {
        return "--plot: FILE must end in .svg, .png or .pdf";
    }
    if (!ParsePageSize(options.pageSize, setup.widthMm, setup.heightMm)) {
        return "--page-size: A4, Letter or WIDTHxHEIGHT in millimetres, each side from 20 to "
               "1000";
    }
    if (options.dpi < kMinDpi || options.dpi > kMaxDpi) {
        return "--dpi: from 50 to 1200";
    }
    setup.dpi = options.dpi;
    const double pixels = (setup.widthMm / 25.4 * setup.dpi) * (setup.heightMm / 25.4 * setup.dpi);
    if (setup.format == render::PlotFormat::Png && pixels > kMaxPngPixels) {
        return "--dpi: a PNG page may have at most 100 megapixels; lower the resolution";
    }
    return {};
}

std::string NumberedPath(std::string_view file, int position) {
    const size_t dot = ExtensionStart(file);
    const std::string number = "-" + std::to_string(position);
    if (dot == std::string_view::npos) return std::string(file) + number;
    return std::string(file.substr(0, dot)) + number + std::string(file.substr(dot));
}

namespace {

// --plot --resolution: the workbench's figure of each formula, profile and centroids.
int RunFigurePlot(const PlotOptions& options, const render::PageSetup& setup,
                  render::RenderModule& module, ReportFile& pdf, std::istream& in,
                  std::ostream& err) {
    StderrMessageBoxes messages(err);
    const std::unique_ptr<render::FigureRenderer> renderer = module.CreateFigureRenderer(setup);
    const ChargeState charge = options.charge == "positive"   ? kPositive
                               : options.charge == "negative" ? kNegative
                                                              : kNeutral;
    const size_t perFormula = options.ions.empty() ? 1 : options.ions.size();
    bool numbered = options.formulas.size() * perFormula > 1;
    for (const std::string& formula : options.formulas) numbered = numbered || formula == "-";

    bool allGood = true;
    bool writeFailed = false;
    int position = 0;
    int pages = 0;
    std::string bytes;
    std::string error;
    workbench::WorkbenchCore core;
    core.SetResolution(options.power.r, options.power.referenceMz, options.power.instrument);
    ForEachFormula(
        options.formulas, options.ions, in, [&](const std::string& formula, const Ion* ion) {
            ++position;
            const std::string subject = Subject(formula, ion);
            messages.Begin(subject);
            std::string typed;
            if (!TypeFormula(formula, typed, messages)) {
                allGood = false;
                return true;
            }
            core.SetMolecule(typed, charge);
            if (!core.SetIonText(ion ? IonText(*ion) : std::string(), error)) {
                err << subject << ": " << error << '\n';
                allGood = false;
                return true;
            }
            std::string message;
            if (core.Calculate({}, message) != workbench::WorkOutcome::Done) {
                err << subject << ": " << message << '\n';
                allGood = false;
                return true;
            }
            render::FigurePage page;
            page.data = core.Figure();
            page.layers.bUnit = false;
            page.layers.bFine = false;
            bytes.clear();
            if (!renderer->AddPage(page, bytes, error)) {
                err << subject << ": " << error << '\n';
                allGood = false;
                return true;
            }
            ++pages;
            if (setup.format == render::PlotFormat::Pdf) return true;
            const std::string path = numbered ? NumberedPath(options.file, position) : options.file;
            if (!SaveReportFile(path, bytes)) {
                messages.Begin(path);
                ShowFileError(messages);
                writeFailed = true;
            }
            return !writeFailed;
        });
    if (setup.format == render::PlotFormat::Pdf) {
        if (pages == 0) {
            pdf.Abandon();
            return 1;
        }
        bytes.clear();
        if (!renderer->Finish(bytes, error)) {
            err << options.file << ": " << error << '\n';
            pdf.Abandon();
            return 1;
        }
        if (!pdf.Write(bytes) || !pdf.Commit()) {
            messages.Begin(options.file);
            ShowFileError(messages);
            return 1;
        }
    }
    return allGood && !writeFailed ? 0 : 1;
}

}  // namespace

int RunPlot(const PlotOptions& options, const render::PageSetup& setup, std::istream& in,
            std::ostream& err) {
    StderrMessageBoxes messages(err);

    // The target is tried before anything is calculated: a PDF is written through a
    // temporary file beside it; for SVG and PNG the directory is checked the same way.
    ReportFile pdf;
    {
        ReportFile probe;
        ReportFile& target = setup.format == render::PlotFormat::Pdf ? pdf : probe;
        if (!target.Open(options.file)) {
            messages.Begin(options.file);
            ShowFileError(messages);
            return 1;
        }
    }

    std::string error;
    const std::unique_ptr<render::RenderModule> module = LoadRenderModule(error);
    if (!module) {
        err << kProgram << ": --plot: " << error << '\n';
        return 1;
    }
    if (options.bProfile) return RunFigurePlot(options, setup, *module, pdf, in, err);
    const std::unique_ptr<render::PlotRenderer> renderer = module->CreatePlotRenderer(setup);

    HeadlessDialog window(messages);
    window.Start(options.charge);

    const size_t perFormula = options.ions.empty() ? 1 : options.ions.size();
    bool numbered = options.formulas.size() * perFormula > 1;
    for (const std::string& formula : options.formulas) numbered = numbered || formula == "-";

    bool allGood = true;
    bool writeFailed = false;
    int position = 0;
    int pages = 0;
    std::string bytes;
    ForEachFormula(
        options.formulas, options.ions, in, [&](const std::string& formula, const Ion* ion) {
            ++position;
            if (!window.Calculate(formula, options.limit, ion)) {
                allGood = false;
                return true;
            }
            bytes.clear();
            if (!renderer->AddPage(PageOf(window.m_dlg), bytes, error)) {
                err << Subject(formula, ion) << ": " << error << '\n';
                allGood = false;
                return true;
            }
            ++pages;
            if (setup.format == render::PlotFormat::Pdf) return true;
            const std::string path = numbered ? NumberedPath(options.file, position) : options.file;
            if (!SaveReportFile(path, bytes)) {
                messages.Begin(path);
                ShowFileError(messages);
                writeFailed = true;
            }
            return !writeFailed;
        });

    if (setup.format == render::PlotFormat::Pdf) {
        if (pages == 0) {
            pdf.Abandon();  // no formula calculated: no document
            return 1;
        }
        bytes.clear();
        if (!renderer->Finish(bytes, error)) {
            err << options.file << ": " << error << '\n';
            pdf.Abandon();
            return 1;
        }
        if (!pdf.Write(bytes) || !pdf.Commit()) {
            messages.Begin(options.file);
            ShowFileError(messages);
            return 1;
        }
    }
    return allGood && !writeFailed ? 0 : 1;
}

}  // namespace quarvex::cli
