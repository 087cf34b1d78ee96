// SPDX-License-Identifier: MIT
#include "cli/compare_output.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>

#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
#include "cli/plot_output.h"
#include "cli/render_loader.h"
#include "cli/text_formats.h"
#include "engine/centroids.h"
#include "engine/formula.h"
#include "engine/numbers.h"
#include "engine/pattern_compare.h"
#include "engine/tables.h"
#include "io/centroid.h"
#include "io/measured_file.h"
#include "spectrum/report_file.h"
#include "workbench/workbench_core.h"

namespace quarvex::cli {

namespace {

constexpr double kDefaultResolvingPower = 30000;

struct Candidate {
    std::string formula;  // as given
    std::string ion;      // "[M+H]+"
    CandidatePattern pattern;
    std::vector<double> profileMz;  // kept for the mirror plot when --resolution is given
    std::vector<double> profileIntensity;
};

bool ParseNumber(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    return !text.empty() && ec == std::errc() && end == last && std::isfinite(value);
}

std::string Fixed(double value, int decimals) {
    return FormatNumber(("%." + std::to_string(decimals) + "f").c_str(), value);
}

// "30,000"
std::string Grouped(double value) {
    std::string digits = Fixed(value, 0);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    return right ? std::string(width - text.size(), ' ') + text
                 : text + std::string(width - text.size(), ' ');
}

std::string ResolutionText(const ResolvingPower& power, bool byDefault) {
    std::string text = "R = " + Grouped(power.r);
    switch (power.instrument) {
        case Instrument::Tof:
            text += ", constant";
            break;
        case Instrument::Orbitrap:
            text += " at m/z " + Grouped(power.referenceMz) + ", falling as 1/sqrt(m/z) (" +
                    std::string(InstrumentDisplayName(power.instrument)) + ")";
            break;
        case Instrument::FtIcr:
            text += " at m/z " + Grouped(power.referenceMz) + ", falling as 1/(m/z) (" +
                    std::string(InstrumentDisplayName(power.instrument)) + ")";
            break;
    }
    if (byDefault) text += " (the default; give the instrument's with --resolution)";
    return text;
}

const char* NoiseSourceText(NoiseSource source) {
    switch (source) {
        case NoiseSource::Given:
            return "given with --noise";
        case NoiseSource::Estimated:
            return "estimated";
        case NoiseSource::Fallback:
            break;
    }
    return "fallback";
}

}  // namespace

std::string CheckCompareOptions(const CompareOptions& options, ComparisonSetup& settings) {
    std::string error;
    if (!options.spectrum.empty() && !options.rt.empty()) {
        return "--spectrum and --rt cannot be combined";
    }
    if (!options.spectrum.empty() &&
        !io::ParseSpectrumChoice(options.spectrum, settings.choice, error)) {
        return "--spectrum: " + error;
    }
    if (!options.rt.empty() && !io::ParseRtRange(options.rt, settings.choice, error)) {
        return "--rt: " + error;
    }
    if (!options.resolution.empty()) {
        if (!ParseResolvingPower(options.resolution, options.instrument, settings.power, error)) {
            return "--resolution: " + error;
        }
        settings.bDefaultPower = false;
    } else {
        ResolvingPower instrument;
        if (!options.instrument.empty() &&
            !ParseResolvingPower("30000", options.instrument, instrument, error)) {
            return "--instrument: " + error;
        }
        settings.power = ResolvingPower{};
        settings.power.r = kDefaultResolvingPower;
        settings.power.instrument = Instrument::Tof;
        settings.ppmInstrument = instrument.instrument;
    }
    if (!options.resolution.empty()) settings.ppmInstrument = settings.power.instrument;
    settings.compare.ppm = DefaultPpm(settings.ppmInstrument);
    // The error model: the instrument's class (--instrument even without --resolution).
    settings.compare.power = settings.power;
    settings.compare.instrument = settings.ppmInstrument;
    if (!options.ppm.empty()) {
        double ppm = 0;
        if (!ParseNumber(options.ppm, ppm) || !(ppm > 0) || ppm > 1000) {
            return "--ppm: \"" + options.ppm + "\" is not a tolerance in ppm above 0, at most 1000";
        }
        settings.compare.ppm = ppm;
        settings.bDefaultPpm = false;
    }
    if (!options.noise.empty()) {
        double noise = 0;
        if (!ParseNumber(options.noise, noise) || noise < 0 || noise >= 100) {
            return "--noise: \"" + options.noise +
                   "\" is not a level in % of the tallest peak, from 0 to below 100";
        }
        settings.compare.noise = noise / 100;
    }
    return "";
}

bool ReadComparedSpectrum(const std::string& file, const ComparisonSetup& setup,
                          io::MeasuredSpectrum& spectrum, std::ostream& err) {
    io::MeasuredFormat format = io::MeasuredFormat::PeakList;
    std::string error;
    if (!io::ReadMeasuredFile(file, setup.choice, spectrum, format, error)) {
        err << kProgram << ": " << error << '\n';
        return false;
    }
    for (const std::string& note : spectrum.notes) err << file << ": note: " << note << '\n';
    if (spectrum.bProfile) spectrum.peaks = io::CentroidProfile(spectrum.peaks);
    return true;
}

Ion DefaultComparedIon(const io::MeasuredSpectrum& spectrum, const std::string& file,
                       std::ostream& err) {
    Ion ion;
    std::string ionError;
    std::string ionNote;
    if (!spectrum.precursorTypeHint.empty() &&
        ParseIon(spectrum.precursorTypeHint, ion, ionError)) {
        ionNote = "the record's precursor type";
    } else {
        ParseIon(spectrum.polarity < 0 ? "[M-H]-" : "[M+H]+", ion, ionError);
        ionNote = "no --ion given";
    }
    err << file << ": note: compared as " << IonText(ion) << " (" << ionNote << ")\n";
    return ion;
}

std::string ResolvingPowerText(const ResolvingPower& power, bool byDefault) {
    return ResolutionText(power, byDefault);
}

namespace {

void AppendPeakJson(std::string& out, const PeakComparison& p) {
    out += "{\"expected_mz\":";
    AppendJsonNumber(out, p.expectedMz);
    out += ",\"expected_intensity\":";
    AppendJsonNumber(out, p.expectedIntensity);
    if (p.bFound) {
        out += ",\"measured_mz\":";
        AppendJsonNumber(out, p.measuredMz);
        out += ",\"measured_intensity\":";
        AppendJsonNumber(out, p.measuredIntensity);
        out += ",\"ppm_error\":";
        AppendJsonNumber(out, p.ppmError);
        out += ",\"mda_error\":";
        AppendJsonNumber(out, p.mDaError);
        out += ",\"intensity_error\":";
        AppendJsonNumber(out, p.intensityError);
    } else {
        out += ",\"measured_mz\":null,\"measured_intensity\":null";
    }
    out += ",\"tolerance_mda\":";
    AppendJsonNumber(out, p.toleranceDa * 1000);
    out += ",\"agreement\":";
    AppendJsonNumber(out, p.agreement);
    out += ",\"weight\":";
    AppendJsonNumber(out, p.weight);
    if (p.bAnchor) out += ",\"anchor\":true";
    out += '}';
}

// The per-peak lines of the table for one candidate.
void AppendPeakTable(std::string& out, const CandidateScore& s, double noise) {
    out += "      Expected m/z     %   Measured m/z       %   Error ppm    mDa  Int. err\n";
    for (const PeakComparison& p : s.peaks) {
        const bool scored = p.weight > 0;
        if (!scored && !p.bFound) continue;  // below the noise, nothing there
        std::string line = "  " + std::string(p.bAnchor ? "*" : " ") + "  " +
                           Padded(Fixed(p.expectedMz, 5), 12, true) + " " +
                           Padded(Fixed(p.expectedIntensity, 2), 6, true);
        if (p.bFound) {
            line += "   " + Padded(Fixed(p.measuredMz, 5), 12, true) + " " +
                    Padded(Fixed(p.measuredIntensity, 2), 7, true) + "  " +
                    Padded(Fixed(p.ppmError, 2), 10, true) + " " +
                    Padded(Fixed(p.mDaError, 2), 6, true) + "  " +
                    Padded(Fixed(p.intensityError, 2), 8, true);
        } else {
            line += "   missing";
        }
        out += line + '\n';
    }
    for (const MeasuredPeak& u : s.unexplained) {
        out += "      unexplained        " + Padded(Fixed(u.mz, 5), 15, true) + " " +
               Padded(Fixed(u.intensity, 2), 7, true) + '\n';
    }
    (void)noise;
}

struct MirrorCandidate {
    std::string formula;
    std::string ion;
    const CandidatePattern* pattern;
    const std::vector<double>* profileMz;
    const std::vector<double>* profileIntensity;
};

// The mirror plot's data: the candidate's centroids (and profile) upwards, the measured
// peaks of the comparison window downwards in % of the candidate's anchor peak (of the
// window's tallest when the anchor found nothing), matched pairs joined.
workbench::FigureData MirrorFigure(const MirrorCandidate& c, const CandidateScore& s,
                                   std::span<const MeasuredPeak> measured,
                                   const ComparisonWindow& window, std::size_t rank,
                                   std::size_t count) {
    workbench::FigureData data;
    for (const ExpectedPeak& p : c.pattern->peaks)
        data.centroids.push_back({p.mz, p.intensity, ""});
    data.profileMz = *c.profileMz;
    data.profileIntensity = *c.profileIntensity;
    data.profileName = "Simulated profile";
    data.centroidName = "Simulated centroids";
    workbench::AddMirror(data, s, measured, window);
    data.title = c.formula + " " + c.ion + "   score " + Fixed(s.score, 3) + ", cosine " +
                 Fixed(s.cosine, 4) + "   (rank " + std::to_string(rank) + " of " +
                 std::to_string(count) + ")";
    return data;
}

// --compare --plot: one page (PDF) or file (SVG, PNG; numbered by rank when there are
// several) per candidate in `mirrors`, best first. False when anything could not be written.
bool WriteMirrorPlots(const CompareOptions& options, std::span<const MeasuredPeak> measured,
                      const ComparisonWindow& window, const std::vector<MirrorCandidate>& mirrors,
                      const std::vector<CandidateScore>& scores,
                      const std::vector<std::size_t>& order, ReportFile& pdf, std::ostream& err) {
    std::string error;
    const std::unique_ptr<render::RenderModule> module = LoadRenderModule(error);
    if (!module) {
        err << kProgram << ": --plot: " << error << '\n';
        pdf.Abandon();
        return false;
    }
    const std::unique_ptr<render::FigureRenderer> renderer =
        module->CreateFigureRenderer(options.plotSetup);
    const bool numbered = mirrors.size() > 1;
    std::string bytes;
    for (std::size_t rank = 0; rank < mirrors.size(); ++rank) {
        render::FigurePage page;
        page.data = MirrorFigure(mirrors[rank], scores[order[rank]], measured, window, rank + 1,
                                 order.size());
        page.layers.bUnit = false;
        page.layers.bFine = false;
        page.layers.bProfile = !page.data.profileMz.empty();
        bytes.clear();
        if (!renderer->AddPage(page, bytes, error)) {
            err << options.plot << ": " << error << '\n';
            pdf.Abandon();
            return false;
        }
        if (options.plotSetup.format == render::PlotFormat::Pdf) continue;
        const std::string path =
            numbered ? NumberedPath(options.plot, static_cast<int>(rank + 1)) : options.plot;
        if (!SaveReportFile(path, bytes)) {
            err << path << ": " << kFileErrorText << '\n';
            return false;
        }
    }
    if (options.plotSetup.format != render::PlotFormat::Pdf) return true;
    bytes.clear();
    if (!renderer->Finish(bytes, error)) {
        err << options.plot << ": " << error << '\n';
        pdf.Abandon();
        return false;
    }
    if (!pdf.Write(bytes) || !pdf.Commit()) {
        err << options.plot << ": " << kFileErrorText << '\n';
        return false;
    }
    return true;
}

}  // namespace

void AddCompareOptions(CLI::App& app, CompareOptions& options) {
    app.add_option("--compare", options.file,
                   "Rank the FORMULAs against the measured spectrum in FILE (peak list, "
                   "MassBank record or mzML; see docs/formats.md)")
        ->type_name("FILE");
    app.add_option("--spectrum", options.spectrum, "With --compare on mzML: the spectrum to take")
        ->type_name("index=N|scan=N|id=ID");
    app.add_option("--rt", options.rt,
                   "With --compare on mzML: sum the MS1 spectra of one polarity from FROM to TO "
                   "minutes")
        ->type_name("FROM-TO");
    app.add_option("--noise", options.noise,
                   "With --compare: the list's cut and noise level in % of the cluster's tallest "
                   "peak (default: the list's lowest peak; noise estimated)")
        ->type_name("X");
    app.add_flag("--plot-all", options.bPlotAll,
                 "With --compare and --plot: a mirror plot of every candidate, by rank (default: "
                 "the best only)");
}

int RunCompare(const CompareOptions& options, std::istream& in, std::ostream& out,
               std::ostream& err) {
    ComparisonSetup settings;
    const std::string problem = CheckCompareOptions(options, settings);
    if (!problem.empty()) {
        err << kProgram << ": " << problem << '\n';
        return 2;
    }
    // The target first, so that a bad -o costs no work.
    ReportFile file;
    const auto fileError = [&] {
        err << options.output << ": " << kFileErrorText;
        if (file.Error() != 0) err << " (" << std::strerror(file.Error()) << ')';
        err << '\n';
        return 1;
    };
    if (!options.output.empty() && !file.Open(options.output)) return fileError();
    // The plot's target too: a PDF is written through a temporary file beside it; for SVG and
    // PNG the directory is checked the same way.
    ReportFile plotPdf;
    if (!options.plot.empty()) {
        ReportFile probe;
        ReportFile& target = options.plotSetup.format == render::PlotFormat::Pdf ? plotPdf : probe;
        if (!target.Open(options.plot)) {
            err << options.plot << ": " << kFileErrorText;
            if (target.Error() != 0) err << " (" << std::strerror(target.Error()) << ')';
            err << '\n';
            return 1;
        }
    }

    io::MeasuredSpectrum spectrum;
    io::MeasuredFormat format = io::MeasuredFormat::PeakList;
    std::string error;
    if (!io::ReadMeasuredFile(options.file, settings.choice, spectrum, format, error)) {
        err << kProgram << ": " << error << '\n';
        return 1;
    }
    for (const std::string& note : spectrum.notes)
        err << options.file << ": note: " << note << '\n';
    const std::size_t points = spectrum.peaks.size();
    if (spectrum.bProfile) spectrum.peaks = io::CentroidProfile(spectrum.peaks);

    // The ions: --ion, else the record's precursor type, else by polarity.
    std::vector<Ion> ions = options.ions;
    std::string ionNote;
    if (ions.empty()) {
        Ion ion;
        std::string ionError;
        if (!spectrum.precursorTypeHint.empty() &&
            ParseIon(spectrum.precursorTypeHint, ion, ionError)) {
            ionNote = "the record's precursor type";
        } else {
            ParseIon(spectrum.polarity < 0 ? "[M-H]-" : "[M+H]+", ion, ionError);
            ionNote = "no --ion given";
        }
        ions.push_back(ion);
        err << options.file << ": note: compared as " << IonText(ion) << " (" << ionNote << ")\n";
    }

    StderrMessageBoxes messages(err);
    bool allGood = true;
    std::vector<Candidate> candidates;
    ForEachFormula(options.formulas, ions, in, [&](const std::string& formula, const Ion* ion) {
        messages.Begin(Subject(formula, ion));
        std::string typed, composition, why;
        std::vector<ElementCount> counts;
        HighResPattern pattern;
        const bool ok = TypeFormula(formula, typed, messages) &&
                        IonComposition(*ion, typed, composition, why) &&
                        (ParseElementCounts(composition, counts) == FormulaError::None ||
                         (why = kBadFormulaText, false)) &&
                        ComputeHighResPattern(counts, ion->charge, settings.power, pattern, why) ==
                            HighResOutcome::Done;
        if (!ok) {
            if (!why.empty()) err << Subject(formula, ion) << ": " << why << '\n';
            allGood = false;
            return true;
        }
        Candidate c;
        c.formula = formula;
        c.ion = IonText(*ion);
        double mono = 0;
        for (const ElementCount& e : counts)
            mono += e.count * ElementAt(e.element).mostAbundantMass;
        c.pattern.monoisotopicMz = MassToCharge(mono, ion->charge);
        for (const Centroid& centroid : pattern.centroids) {
            c.pattern.peaks.push_back({centroid.mz, centroid.intensity});
        }
        if (!options.plot.empty() && !settings.bDefaultPower) {
            c.profileMz = std::move(pattern.profileMz);
            c.profileIntensity = std::move(pattern.profileIntensity);
        }
        candidates.push_back(std::move(c));
        return true;
    });
    if (candidates.empty()) {
        err << kProgram << ": no candidate formula could be calculated\n";
        return 1;
    }

    std::vector<CandidatePattern> patterns;
    for (const Candidate& c : candidates) patterns.push_back(c.pattern);
    // The ionisation: the record's instrument type, else a charged formula (an ESI cation),
    // else the first ion ([M]+ and [M]- radical ions, the others adducts).
    const bool charged = std::any_of(candidates.begin(), candidates.end(),
                                     [](const Candidate& c) { return c.formula.starts_with('['); });
    if (!IonisationFromInstrumentType(spectrum.instrumentTypeHint, settings.compare.ionisation)) {
        settings.compare.ionisation = charged ? Ionisation::Adduct : IonisationOf(ions.front());
    }
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    if (ComparePatterns(spectrum.peaks, patterns, settings.compare, window, scores, error) !=
        CompareOutcome::Done) {
        err << kProgram << ": " << options.file << ": " << error << '\n';
        return 1;
    }
    const std::vector<std::size_t> order = BestFirstOrder(scores);

    std::string text;
    const std::string what =
        spectrum.description.empty() ? std::string() : ", " + spectrum.description;
    std::string ppmText;
    AppendShortest(ppmText, settings.compare.ppm);
    if (options.format == "table") {
        text += "Measured: " + options.file + what + ", " + std::to_string(points) +
                (spectrum.bProfile
                     ? " profile points, " + std::to_string(spectrum.peaks.size()) + " centroids"
                     : " peaks") +
                '\n';
        text += "Resolving power: " + ResolutionText(settings.power, settings.bDefaultPower) + '\n';
        text += "m/z tolerance: " + ppmText + " ppm" +
                (settings.bDefaultPpm
                     ? " (" + std::string(InstrumentDisplayName(settings.ppmInstrument)) +
                           " default; set it with --ppm)"
                     : std::string()) +
                "; noise level: " + Fixed(window.noise * 100, 2) +
                " % of the cluster's tallest peak (" + NoiseSourceText(window.noiseSource) +
                (window.noiseSource == NoiseSource::Estimated
                     ? " from " + std::to_string(window.peaksOutside) + " peaks outside the window"
                 : window.noiseSource == NoiseSource::Fallback
                     ? ": fewer than 10 peaks outside the window"
                     : "") +
                ")\n";
        text += "Window: m/z " + Fixed(window.low, 4) + " to " + Fixed(window.high, 4) + ", " +
                std::to_string(window.peaksInside) + " measured peaks\n\n";
        std::size_t formulaWidth = 7, ionWidth = 3;
        for (const Candidate& c : candidates) {
            formulaWidth = std::max(formulaWidth, c.formula.size());
            ionWidth = std::max(ionWidth, c.ion.size());
        }
        text += "Rank  Score  Cosine  " + Padded("Formula", formulaWidth, false) + "  " +
                Padded("Ion", ionWidth, false) +
                "    Mono m/z  Error ppm  Matched  Missing  Unexplained\n";
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            const Candidate& c = candidates[order[rank]];
            const CandidateScore& s = scores[order[rank]];
            text += Padded(std::to_string(rank + 1), 4, true) + "  " + Fixed(s.score, 3) + "  " +
                    Fixed(s.cosine, 4) + "  " + Padded(c.formula, formulaWidth, false) + "  " +
                    Padded(c.ion, ionWidth, false) + "  " +
                    Padded(Fixed(c.pattern.monoisotopicMz, 5), 10, true) + "  " +
                    Padded(s.bMonoisotopicFound ? Fixed(s.monoisotopicPpm, 2) : "-", 9, true) +
                    "  " + Padded(std::to_string(s.matched), 7, true) + "  " +
                    Padded(std::to_string(s.missing), 7, true) + "  " +
                    Padded(std::to_string(s.unexplained.size()), 11, true) + '\n';
        }
        // Candidates judged on windows that overlap no other's: their scores stand alone.
        for (const std::size_t i : order) {
            if (!scores[i].bApart) continue;
            text += "Note: " + candidates[i].formula + " " + candidates[i].ion +
                    " lies apart from the other candidates: compared on its own window, m/z " +
                    Fixed(scores[i].windowLow, 4) + " to " + Fixed(scores[i].windowHigh, 4) +
                    "; its score is not comparable with theirs\n";
        }
        // The best candidate peak by peak.
        if (!order.empty()) {
            const Candidate& best = candidates[order.front()];
            text += "\nPeaks of " + best.formula + " " + best.ion +
                    " (* the anchor: measured intensities in % of it):\n";
            AppendPeakTable(text, scores[order.front()], window.noise);
        }
    } else if (options.format == "csv") {
        // csv has no room for the settings: the default resolving power is said on stderr.
        if (settings.bDefaultPower) {
            err << kProgram << ": note: " << ResolutionText(settings.power, true) << '\n';
        }
        text +=
            "rank,formula,ion,score,cosine,monoisotopic_mz,ppm_error,matched,missing,unexplained\n";
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            const Candidate& c = candidates[order[rank]];
            const CandidateScore& s = scores[order[rank]];
            text += std::to_string(rank + 1) + ',';
            AppendCsvField(text, c.formula);
            text += ',';
            AppendCsvField(text, c.ion);
            text += ',';
            AppendShortest(text, s.score);
            text += ',';
            AppendShortest(text, s.cosine);
            text += ',';
            AppendShortest(text, c.pattern.monoisotopicMz);
            text += ',';
            if (s.bMonoisotopicFound) AppendShortest(text, s.monoisotopicPpm);
            text += ',' + std::to_string(s.matched) + ',' + std::to_string(s.missing) + ',' +
                    std::to_string(s.unexplained.size()) + '\n';
        }
    } else {
        text += "{\"file\":";
        AppendJsonString(text, options.file);
        text += ",\"spectrum\":";
        AppendJsonString(text, spectrum.description);
        text += ",\"resolving_power\":";
        AppendJsonNumber(text, settings.power.r);
        text += ",\"reference_mz\":";
        AppendJsonNumber(text, settings.power.referenceMz);
        text += ",\"instrument\":";
        AppendJsonString(text, InstrumentId(settings.power.instrument));
        text += settings.bDefaultPower ? ",\"default_resolution\":true"
                                       : ",\"default_resolution\":false";
        text += ",\"ppm\":";
        AppendJsonNumber(text, settings.compare.ppm);
        text += ",\"noise_percent\":";
        AppendJsonNumber(text, window.noise * 100);
        text += ",\"noise_source\":";
        AppendJsonString(text, NoiseSourceText(window.noiseSource));
        text += ",\"window\":[";
        AppendJsonNumber(text, window.low);
        text += ',';
        AppendJsonNumber(text, window.high);
        text += "]}\n";
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            const Candidate& c = candidates[order[rank]];
            const CandidateScore& s = scores[order[rank]];
            text += "{\"rank\":" + std::to_string(rank + 1) + ",\"formula\":";
            AppendJsonString(text, c.formula);
            text += ",\"ion\":";
            AppendJsonString(text, c.ion);
            text += ",\"score\":";
            AppendJsonNumber(text, s.score);
            text += ",\"cosine\":";
            AppendJsonNumber(text, s.cosine);
            text += ",\"log_likelihood\":";
            AppendJsonNumber(text, s.bAnchorFound ? s.logLikelihood : 0);
            text += ",\"group\":" + std::to_string(s.group) + ",\"window\":[";
            AppendJsonNumber(text, s.windowLow);
            text += ',';
            AppendJsonNumber(text, s.windowHigh);
            text += "],\"monoisotopic_mz\":";
            AppendJsonNumber(text, c.pattern.monoisotopicMz);
            text += ",\"ppm_error\":";
            if (s.bMonoisotopicFound) {
                AppendJsonNumber(text, s.monoisotopicPpm);
            } else {
                text += "null";
            }
            text += ",\"peaks\":[";
            for (std::size_t i = 0; i < s.peaks.size(); ++i) {
                if (i > 0) text += ',';
                AppendPeakJson(text, s.peaks[i]);
            }
            text += "],\"unexplained\":[";
            for (std::size_t i = 0; i < s.unexplained.size(); ++i) {
                if (i > 0) text += ',';
                text += "{\"mz\":";
                AppendJsonNumber(text, s.unexplained[i].mz);
                text += ",\"intensity\":";
                AppendJsonNumber(text, s.unexplained[i].intensity);
                text += '}';
            }
            text += "]}\n";
        }
    }

    if (!options.plot.empty()) {
        std::vector<MirrorCandidate> mirrors;
        for (const std::size_t i : order) {
            const Candidate& c = candidates[i];
            mirrors.push_back({c.formula, c.ion, &c.pattern, &c.profileMz, &c.profileIntensity});
            if (!options.bPlotAll) break;
        }
        if (!WriteMirrorPlots(options, spectrum.peaks, window, mirrors, scores, order, plotPdf,
                              err)) {
            allGood = false;
        }
    }

    if (!options.output.empty()) {
        if (!file.Write(text) || !file.Commit()) return fileError();
    } else {
        out << text;
        out.flush();
        if (out.fail()) {
            err << kProgram << ": the output could not be written\n";
            return 1;
        }
    }
    return allGood ? 0 : 1;
}

}  // namespace quarvex::cli
