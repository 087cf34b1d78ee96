// SPDX-License-Identifier: MIT
#include "cli/plot_output.h"

#include <cstdlib>
#include <istream>
#include <ostream>

#include "cli/headless_dialog.h"
#include "cli/molecule.h"
#include "cli/render_loader.h"
#include "engine/numbers.h"
#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "spectrum/report_file.h"
#include "workbench/workbench_core.h"

namespace quarvex::cli {

namespace {

constexpr double kMinSideMm = 20.0;
constexpr double kMaxSideMm = 1000.0;

size_t ExtensionStart(std::string_view file) {
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::string_view::npos;
    }
    return dot;
}

// The window's page texts after a calculation.
// Under --min-intensity (`minIntensity` not negative) only the rows of at least that % of the
// tallest peak.
render::PlotPage PageOf(const QuarvexDlgCore& dlg, double minIntensity) {
    const SpectrumSource source = dlg.PlotSource();
    render::PlotPage page;
    for (int i = 0; i < source.rows.GetItemCount(); ++i) {
        auto& row = page.rows.emplace_back();
        source.rows.GetItemText(i, 0, row.first);
        source.rows.GetItemText(i, 1, row.second);
        if (minIntensity >= 0 && std::strtod(row.second.c_str(), nullptr) < minIntensity) {
            page.rows.pop_back();
        }
    }
    const int n = static_cast<int>(page.rows.size());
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

// The page of a sequence or a labelled molecule, from the calculation's result in the
// window's layout (its summary says what was labelled and the sequence's formula).
// Under --min-intensity as the window's page.
render::PlotPage PageOf(const UnitResult& result, const MoleculeText& text,
                        const std::string& formula, const Ion* ion, ChargeState charge,
                        std::vector<IsotopePeak>& peaks, double minIntensity) {
    platform::MemoryListBox summary;
    ResultSummary(result, text, ion, charge, summary);
    platform::MemoryList rows;
    ResultRows(result, peaks, rows);
    render::PlotPage page;
    for (int i = 0; i < rows.GetItemCount(); ++i) {
        auto& row = page.rows.emplace_back();
        rows.GetItemText(i, 0, row.first);
        rows.GetItemText(i, 1, row.second);
        if (minIntensity >= 0 && std::strtod(row.second.c_str(), nullptr) < minIntensity) {
            page.rows.pop_back();
        }
    }
    page.summary.resize(static_cast<size_t>(summary.GetCount()));
    for (int i = 0; i < summary.GetCount(); ++i) {
        summary.GetText(i, page.summary[static_cast<size_t>(i)]);
    }
    page.nPeakLines = static_cast<int>(page.rows.size());
    page.nCharge = ion ? kNeutral : charge;
    page.working = result.formula.ParsedText();
    page.typedFormula = ion ? formula + " " + IonText(*ion) : formula;
    return page;
}

}  // namespace

bool PlotFormatOf(std::string_view file, render::PlotFormat& format) {
    const size_t dot = ExtensionStart(file);
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = file.substr(dot);
    if (EqualsIgnoringCase(extension, ".svg")) {
        format = render::PlotFormat::Svg;
    } else if (EqualsIgnoringCase(extension, ".png")) {
        format = render::PlotFormat::Png;
    } else if (EqualsIgnoringCase(extension, ".pdf")) {
        format = render::PlotFormat::Pdf;
    } else {
        return false;
    }
    return dot > 0 && file[dot - 1] != '/';
}

bool ParsePageSize(std::string_view text, double& widthMm, double& heightMm) {
    if (EqualsIgnoringCase(text, "A4")) {
        widthMm = 210.0;
        heightMm = 297.0;
        return true;
    }
    if (EqualsIgnoringCase(text, "Letter")) {
        widthMm = 215.9;
        heightMm = 279.4;
        return true;
    }
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    double width = 0;
    double height = 0;
    if (!ReadDecimal(text.substr(0, x), width) || !ReadDecimal(text.substr(x + 1), height)) {
        return false;
    }
    if (width < kMinSideMm || width > kMaxSideMm || height < kMinSideMm || height > kMaxSideMm) {
        return false;
    }
    widthMm = width;
    heightMm = height;
    return true;
}

std::string NumberedPath(std::string_view file, int position) {
    const size_t dot = ExtensionStart(file);
    const std::string number = "-" + std::to_string(position);
    if (dot == std::string_view::npos) return std::string(file) + number;
    return std::string(file.substr(0, dot)) + number + std::string(file.substr(dot));
}

namespace {

// Whether each formula's file is numbered: several formulas (or ions), or standard input.
bool NumberedFiles(const CliOptions& options) {
    const size_t perFormula = options.ions.empty() ? 1 : options.ions.size();
    bool numbered = options.formulas.size() * perFormula > 1;
    for (const std::string& formula : options.formulas) numbered = numbered || formula == "-";
    return numbered;
}

// The end of a plot run: a PDF's document written (none when no formula calculated), and the
// run's outcome.
template <typename Renderer>
Outcome FinishPlot(const CliOptions& options, Renderer& renderer, int pages, ReportFile& pdf,
                   StderrMessageBoxes& messages, std::ostream& err, bool allGood,
                   bool writeFailed) {
    if (options.page.format == render::PlotFormat::Pdf) {
        if (pages == 0) {
            pdf.Abandon();  // no formula calculated: no document
            return Outcome::CalculationFailed;
        }
        std::string bytes;
        std::string error;
        if (!renderer.Finish(bytes, error)) {
            err << options.plotFile << ": " << error << '\n';
            pdf.Abandon();
            return Outcome::OutputFailed;
        }
        if (!pdf.Write(bytes) || !pdf.Commit()) {
            messages.Begin(options.plotFile);
            ShowFileError(messages);
            return Outcome::OutputFailed;
        }
    }
    if (writeFailed) return Outcome::OutputFailed;
    return allGood ? Outcome::Success : Outcome::CalculationFailed;
}

// --plot --resolution: the workbench's figure of each formula, profile and centroids.
Outcome RunFigurePlot(const CliOptions& options, render::RenderModule& module, ReportFile& pdf,
                      std::istream& in, std::ostream& err) {
    const render::PageSetup& setup = options.page;
    const ResolvingPower& power = options.highRes.power;
    StderrMessageBoxes messages(err);
    const std::unique_ptr<render::FigureRenderer> renderer = module.CreateFigureRenderer(setup);
    const ChargeState charge = options.charge;
    const bool numbered = NumberedFiles(options);

    bool allGood = true;
    bool writeFailed = false;
    int position = 0;
    int pages = 0;
    std::string bytes;
    std::string error;
    workbench::WorkbenchCore core;
    core.SetResolution(power.r, power.referenceMz, power.instrument);
    MoleculeText text(options.molecule);
    if (!options.molecule.labelling.Empty() &&
        !core.SetLabelText(LabellingText(options.molecule.labelling), error)) {
        err << kProgram << ": --label: " << error << '\n';
        return Outcome::UsageError;
    }
    ForEachFormula(options.formulas, options.ions, in,
                   [&](const std::string& formula, const Ion* ion) {
                       ++position;
                       const std::string subject = Subject(formula, ion);
                       messages.Begin(subject);
                       if (!text.Read(formula, messages)) {
                           allGood = false;
                           return true;
                       }
                       if (text.HasMassDelta()) {
                           // The figure is the workbench's, whose molecules have atoms only.
                           err << subject
                               << ": a mass modification has no atoms and cannot be drawn at a "
                                  "resolving power; write it as [Formula:...] or plot without "
                                  "--resolution\n";
                           allGood = false;
                           return true;
                       }
                       core.SetMolecule(text.Formula(), charge);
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
                       const std::string path =
                           numbered ? NumberedPath(options.plotFile, position) : options.plotFile;
                       if (!SaveReportFile(path, bytes)) {
                           messages.Begin(path);
                           ShowFileError(messages);
                           writeFailed = true;
                       }
                       return !writeFailed;
                   });
    return FinishPlot(options, *renderer, pages, pdf, messages, err, allGood, writeFailed);
}

}  // namespace

Outcome RunPlot(const CliOptions& options, std::istream& in, std::ostream&, std::ostream& err) {
    const render::PageSetup& setup = options.page;
    StderrMessageBoxes messages(err);

    // The target is tried before anything is calculated: a PDF is written through a
    // temporary file beside it; for SVG and PNG the directory is checked the same way.
    ReportFile pdf;
    {
        ReportFile probe;
        ReportFile& target = setup.format == render::PlotFormat::Pdf ? pdf : probe;
        if (!target.Open(options.plotFile)) {
            messages.Begin(options.plotFile);
            ShowFileError(messages);
            return Outcome::OutputFailed;
        }
    }

    std::string error;
    const std::unique_ptr<render::RenderModule> module = LoadRenderModule(error);
    if (!module) {
        err << kProgram << ": --plot: " << error << '\n';
        return Outcome::OutputFailed;
    }
    if (options.highRes.kind == HighResRequest::Kind::Profile) {
        return RunFigurePlot(options, *module, pdf, in, err);
    }
    const std::unique_ptr<render::PlotRenderer> renderer = module->CreatePlotRenderer(setup);

    HeadlessDialog window(messages);
    // Sequences and labels: the engine's calculation, drawn from its result (the window has
    // neither). Otherwise the window's own page, as before.
    const bool molecule = options.molecule.Active();
    if (!molecule) window.Start(options.charge);
    MoleculeText text(options.molecule);
    UnitCalculator calculator;
    if (options.molecule.Labelled()) {
        calculator.SetIsotopes(options.molecule.isotopes, options.molecule.labelling);
    }
    const float limit = ReadIntensityLimit(options.limit.c_str());
    UnitResult result;
    std::vector<IsotopePeak> peaks;
    const bool numbered = NumberedFiles(options);

    bool allGood = true;
    bool writeFailed = false;
    int position = 0;
    int pages = 0;
    std::string bytes;
    ForEachFormula(
        options.formulas, options.ions, in, [&](const std::string& formula, const Ion* ion) {
            ++position;
            if (molecule) {
                messages.Begin(Subject(formula, ion));
                if (!CalculateMolecule(text, formula, ion, limit, options.charge, calculator,
                                       result, messages)) {
                    allGood = false;
                    return true;
                }
            } else if (!window.Calculate(formula, options.limit, ion)) {
                allGood = false;
                return true;
            }
            bytes.clear();
            const render::PlotPage page = molecule
                                              ? PageOf(result, text, formula, ion, options.charge,
                                                       peaks, options.minIntensity)
                                              : PageOf(window.m_dlg, options.minIntensity);
            if (!renderer->AddPage(page, bytes, error)) {
                err << Subject(formula, ion) << ": " << error << '\n';
                allGood = false;
                return true;
            }
            ++pages;
            if (setup.format == render::PlotFormat::Pdf) return true;
            const std::string path =
                numbered ? NumberedPath(options.plotFile, position) : options.plotFile;
            if (!SaveReportFile(path, bytes)) {
                messages.Begin(path);
                ShowFileError(messages);
                writeFailed = true;
            }
            return !writeFailed;
        });

    return FinishPlot(options, *renderer, pages, pdf, messages, err, allGood, writeFailed);
}

}  // namespace quarvex::cli
