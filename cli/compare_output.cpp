// SPDX-License-Identifier: MIT
#include "cli/compare_output.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
#include "cli/molecule.h"
#include "cli/output.h"
#include "cli/plot_output.h"
#include "cli/render_loader.h"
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

struct Candidate {
    std::string formula;  // as given
    std::string ion;      // "[M+H]+"
    CandidatePattern pattern;
    std::vector<double> profileMz;  // kept for the mirror plot when --resolution is given
    std::vector<double> profileIntensity;
};

// What the ranking's formats write: the spectrum compared, the settings, and the candidates
// with their scores, `order` best first.
struct Ranking {
    const std::string& file;
    const io::MeasuredSpectrum& spectrum;
    std::size_t points;  // read from the file, before centroiding
    const ComparisonSetup& setup;
    const ComparisonWindow& window;
    const std::vector<Candidate>& candidates;
    const std::vector<CandidateScore>& scores;
    const std::vector<std::size_t>& order;
};

std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    return right ? std::string(width - text.size(), ' ') + text
                 : text + std::string(width - text.size(), ' ');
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
void AppendPeakTable(std::string& out, const CandidateScore& s) {
    out += "      Expected m/z     %   Measured m/z       %   Error ppm    mDa  Int. err\n";
    for (const PeakComparison& p : s.peaks) {
        const bool scored = p.weight > 0;
        if (!scored && !p.bFound) continue;  // below the noise, nothing there
        std::string line = "  " + std::string(p.bAnchor ? "*" : " ") + "  " +
                           Padded(FixedText(p.expectedMz, 5), 12, true) + " " +
                           Padded(FixedText(p.expectedIntensity, 2), 6, true);
        if (p.bFound) {
            line += "   " + Padded(FixedText(p.measuredMz, 5), 12, true) + " " +
                    Padded(FixedText(p.measuredIntensity, 2), 7, true) + "  " +
                    Padded(FixedText(p.ppmError, 2), 10, true) + " " +
                    Padded(FixedText(p.mDaError, 2), 6, true) + "  " +
                    Padded(FixedText(p.intensityError, 2), 8, true);
        } else {
            line += "   missing";
        }
        out += line + '\n';
    }
    for (const MeasuredPeak& u : s.unexplained) {
        out += "      unexplained        " + Padded(FixedText(u.mz, 5), 15, true) + " " +
               Padded(FixedText(u.intensity, 2), 7, true) + '\n';
    }
}

// table: the settings, the ranking, notes for candidates judged apart, the best candidate peak
// by peak.
void AppendRankingTable(std::string& text, const Ranking& r) {
    const ComparisonSetup& setup = r.setup;
    const ComparisonWindow& window = r.window;
    const std::string what =
        r.spectrum.description.empty() ? std::string() : ", " + r.spectrum.description;
    std::string ppmText;
    AppendShortest(ppmText, setup.compare.ppm);
    text += "Measured: " + r.file + what + ", " + std::to_string(r.points) +
            (r.spectrum.bProfile
                 ? " profile points, " + std::to_string(r.spectrum.peaks.size()) + " centroids"
                 : " peaks") +
            '\n';
    text += "Resolving power: " +
            ResolvingPowerText(setup.power, setup.bDefaultPower, setup.powerSource) + '\n';
    text +=
        "m/z tolerance: " + ppmText + " ppm" +
        (setup.bDefaultPpm ? " (" + std::string(InstrumentDisplayName(setup.ppmInstrument)) +
                                 " default; set it with --ppm)"
                           : std::string()) +
        "; noise level: " + FixedText(window.noise * 100, 2) +
        " % of the cluster's tallest peak (" + NoiseSourceText(window.noiseSource) +
        (window.noiseSource == NoiseSource::Estimated
             ? " from " + std::to_string(window.peaksOutside) + " peaks outside the window"
         : window.noiseSource == NoiseSource::Fallback ? ": fewer than 10 peaks outside the window"
                                                       : "") +
        ")\n";
    text += "Window: m/z " + FixedText(window.low, 4) + " to " + FixedText(window.high, 4) + ", " +
            std::to_string(window.peaksInside) + " measured peaks\n\n";
    std::size_t formulaWidth = 7, ionWidth = 3;
    for (const Candidate& c : r.candidates) {
        formulaWidth = std::max(formulaWidth, c.formula.size());
        ionWidth = std::max(ionWidth, c.ion.size());
    }
    text += "Rank  Score  Cosine  " + Padded("Formula", formulaWidth, false) + "  " +
            Padded("Ion", ionWidth, false) +
            "    Mono m/z  Error ppm  Matched  Missing  Unexplained\n";
    for (std::size_t rank = 0; rank < r.order.size(); ++rank) {
        const Candidate& c = r.candidates[r.order[rank]];
        const CandidateScore& s = r.scores[r.order[rank]];
        text += Padded(std::to_string(rank + 1), 4, true) + "  " + FixedText(s.score, 3) + "  " +
                FixedText(s.cosine, 4) + "  " + Padded(c.formula, formulaWidth, false) + "  " +
                Padded(c.ion, ionWidth, false) + "  " +
                Padded(FixedText(c.pattern.monoisotopicMz, 5), 10, true) + "  " +
                Padded(s.bMonoisotopicFound ? FixedText(s.monoisotopicPpm, 2) : "-", 9, true) +
                "  " + Padded(std::to_string(s.matched), 7, true) + "  " +
                Padded(std::to_string(s.missing), 7, true) + "  " +
                Padded(std::to_string(s.unexplained.size()), 11, true) + '\n';
    }
    // Candidates judged on windows that overlap no other's: their scores stand alone.
    for (const std::size_t i : r.order) {
        if (!r.scores[i].bApart) continue;
        text += "Note: " + r.candidates[i].formula + " " + r.candidates[i].ion +
                " lies apart from the other candidates: compared on its own window, m/z " +
                FixedText(r.scores[i].windowLow, 4) + " to " +
                FixedText(r.scores[i].windowHigh, 4) +
                "; its score is not comparable with theirs\n";
    }
    // The best candidate peak by peak.
    if (!r.order.empty()) {
        const Candidate& best = r.candidates[r.order.front()];
        text += "\nPeaks of " + best.formula + " " + best.ion +
                " (* the anchor: measured intensities in % of it):\n";
        AppendPeakTable(text, r.scores[r.order.front()]);
    }
}

// csv: one line per candidate, best first.
void AppendRankingCsv(std::string& text, const Ranking& r) {
    text += "rank,formula,ion,score,cosine,monoisotopic_mz,ppm_error,matched,missing,unexplained\n";
    for (std::size_t rank = 0; rank < r.order.size(); ++rank) {
        const Candidate& c = r.candidates[r.order[rank]];
        const CandidateScore& s = r.scores[r.order[rank]];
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
}

// json: a line with the settings, then one line per candidate with every peak, best first.
void AppendRankingJson(std::string& text, const Ranking& r) {
    const ComparisonSetup& setup = r.setup;
    text += "{\"file\":";
    AppendJsonString(text, r.file);
    text += ",\"spectrum\":";
    AppendJsonString(text, r.spectrum.description);
    text += ",\"resolving_power\":";
    AppendJsonNumber(text, setup.power.r);
    text += ",\"reference_mz\":";
    AppendJsonNumber(text, setup.power.referenceMz);
    text += ",\"instrument\":";
    AppendJsonString(text, InstrumentId(setup.power.instrument));
    text += setup.bDefaultPower ? ",\"default_resolution\":true" : ",\"default_resolution\":false";
    if (!setup.powerSource.empty()) {
        text += ",\"resolution_source\":";
        AppendJsonString(text, setup.powerSource);
    }
    text += ",\"ppm\":";
    AppendJsonNumber(text, setup.compare.ppm);
    text += ",\"noise_percent\":";
    AppendJsonNumber(text, r.window.noise * 100);
    text += ",\"noise_source\":";
    AppendJsonString(text, NoiseSourceText(r.window.noiseSource));
    text += ",\"window\":[";
    AppendJsonNumber(text, r.window.low);
    text += ',';
    AppendJsonNumber(text, r.window.high);
    text += "]}\n";
    for (std::size_t rank = 0; rank < r.order.size(); ++rank) {
        const Candidate& c = r.candidates[r.order[rank]];
        const CandidateScore& s = r.scores[r.order[rank]];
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

// Each formula as each ion, simulated at the comparison's resolving power. A formula that
// cannot be is named on `err` and leaves `allGood` false.
std::vector<Candidate> SimulateCandidates(const CliOptions& options, const std::vector<Ion>& ions,
                                          std::istream& in, std::ostream& err, bool& allGood) {
    const ResolvingPower& power = options.comparison.power;
    const bool keepProfile = !options.plotFile.empty() && !options.comparison.bDefaultPower;
    StderrMessageBoxes messages(err);
    std::vector<Candidate> candidates;
    // Sequences (--peptide, --dna, --rna) are candidates by their formulas, moved by their mass
    // deltas; --label and --enrich label every candidate.
    MoleculeText text(options.molecule);
    LabelledFormula labelled;
    ForEachFormula(options.formulas, ions, in, [&](const std::string& formula, const Ion* ion) {
        messages.Begin(Subject(formula, ion));
        std::string composition, why;
        std::vector<ElementCount> counts;
        HighResPattern pattern;
        std::span<const ElementCount> used;
        const IsotopeTable* table = &IsotopeTable::BuiltIn();
        const auto label = [&] {
            used = counts;
            if (!options.molecule.Labelled()) return true;
            if (!LabelMolecule(options.molecule, text.Formula(), ion, counts, labelled, why)) {
                return false;
            }
            used = labelled.Counts();
            table = &labelled.Table();
            return true;
        };
        const bool ok = text.Read(formula, messages) &&
                        IonComposition(*ion, text.Formula(), composition, why) &&
                        (ParseElementCounts(composition, counts) == FormulaError::None ||
                         (why = kBadFormulaText, false)) &&
                        label() &&
                        ComputeHighResPattern(used, ion->charge, power, pattern, why, {}, *table) ==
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
        for (const ElementCount& e : used) mono += e.count * table->Row(e.element).mostAbundantMass;
        const double shift = text.MassDeltaOn(ion);  // 0 but for a sequence's mass delta
        c.pattern.monoisotopicMz = MassToCharge(mono, ion->charge) + shift;
        for (const Centroid& centroid : pattern.centroids) {
            c.pattern.peaks.push_back({centroid.mz + shift, centroid.intensity});
        }
        if (keepProfile) {
            c.profileMz = std::move(pattern.profileMz);
            for (double& mz : c.profileMz) mz += shift;
            c.profileIntensity = std::move(pattern.profileIntensity);
        }
        candidates.push_back(std::move(c));
        return true;
    });
    return candidates;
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
    data.title = c.formula + " " + c.ion + "   score " + FixedText(s.score, 3) + ", cosine " +
                 FixedText(s.cosine, 4) + "   (rank " + std::to_string(rank) + " of " +
                 std::to_string(count) + ")";
    return data;
}

// --compare --plot: one page (PDF) or file (SVG, PNG; numbered by rank when there are
// several) per candidate in `mirrors`, best first. False when anything could not be written.
bool WriteMirrorPlots(const CliOptions& options, std::span<const MeasuredPeak> measured,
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
        module->CreateFigureRenderer(options.page);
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
            err << options.plotFile << ": " << error << '\n';
            pdf.Abandon();
            return false;
        }
        if (options.page.format == render::PlotFormat::Pdf) continue;
        const std::string path = numbered
                                     ? NumberedPath(options.plotFile, static_cast<int>(rank + 1))
                                     : options.plotFile;
        if (!SaveReportFile(path, bytes)) {
            err << path << ": " << kFileErrorText << '\n';
            return false;
        }
    }
    if (options.page.format != render::PlotFormat::Pdf) return true;
    bytes.clear();
    if (!renderer->Finish(bytes, error)) {
        err << options.plotFile << ": " << error << '\n';
        pdf.Abandon();
        return false;
    }
    if (!pdf.Write(bytes) || !pdf.Commit()) {
        err << options.plotFile << ": " << kFileErrorText << '\n';
        return false;
    }
    return true;
}

}  // namespace

bool ReadComparedSpectrum(const std::string& file, const ComparisonSetup& setup,
                          io::MeasuredSpectrum& spectrum, std::ostream& err, std::size_t* points) {
    io::MeasuredFormat format = io::MeasuredFormat::PeakList;
    std::string error;
    if (!io::ReadMeasuredFile(file, setup.choice, spectrum, format, error)) {
        err << kProgram << ": " << error << '\n';
        return false;
    }
    for (const std::string& note : spectrum.notes) err << file << ": note: " << note << '\n';
    if (points != nullptr) *points = spectrum.peaks.size();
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

bool ChargedFormulaIon(std::string_view formula, Ion& ion) {
    const std::size_t close = formula.rfind(']');
    if (formula.empty() || formula.front() != '[' || close == std::string_view::npos ||
        close + 1 == formula.size()) {
        return false;
    }
    const std::string_view charge = formula.substr(close + 1);
    if (charge.back() != '+' && charge.back() != '-') return false;
    std::string error;
    return ParseIon("[M]" + std::string(charge), ion, error);
}

void ApplyFileDefaults(ComparisonSetup& setup, const io::MeasuredSpectrum& spectrum) {
    if (!setup.bDefaultPower) return;
    Instrument instrument = Instrument::Tof;
    if (setup.bInstrumentGiven) {
        instrument = setup.ppmInstrument;
        setup.powerSource = "typical of the " + std::string(InstrumentDisplayName(instrument)) +
                            " named by --instrument";
    } else if (spectrum.instrumentClass) {
        instrument = *spectrum.instrumentClass;
        setup.powerSource = "from the file's " + spectrum.instrumentSource;
    } else {
        return;
    }
    setup.power = DefaultResolvingPower(instrument);
    setup.ppmInstrument = instrument;
    if (setup.bDefaultPpm) setup.compare.ppm = DefaultPpm(instrument);
    setup.compare.power = setup.power;
    setup.compare.instrument = instrument;
}

std::string ResolvingPowerText(const ResolvingPower& power, bool byDefault,
                               std::string_view source) {
    std::string text = "R = " + GroupedText(power.r);
    switch (power.instrument) {
        case Instrument::Tof:
            text += ", constant";
            break;
        case Instrument::Orbitrap:
            text += " at m/z " + GroupedText(power.referenceMz) + ", falling as 1/sqrt(m/z) (" +
                    std::string(InstrumentDisplayName(power.instrument)) + ")";
            break;
        case Instrument::FtIcr:
            text += " at m/z " + GroupedText(power.referenceMz) + ", falling as 1/(m/z) (" +
                    std::string(InstrumentDisplayName(power.instrument)) + ")";
            break;
    }
    if (byDefault && !source.empty()) {
        text += ", " + std::string(source) + " (give the instrument's with --resolution)";
    } else if (byDefault) {
        text += " (the default; give the instrument's with --resolution)";
    }
    return text;
}

Outcome RunCompare(const CliOptions& given, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    // What the file adds once read: the resolving power's defaults, the record's formula.
    CliOptions options = given;
    ComparisonSetup& setup = options.comparison;
    // The targets first, so that a bad -o costs no work.
    OutputSink sink(out, options.output);
    if (!sink.Open(err)) return Outcome::OutputFailed;
    // The plot's target too: a PDF is written through a temporary file beside it; for SVG and
    // PNG the directory is checked the same way.
    ReportFile plotPdf;
    if (!options.plotFile.empty()) {
        ReportFile probe;
        ReportFile& target = options.page.format == render::PlotFormat::Pdf ? plotPdf : probe;
        if (!target.Open(options.plotFile)) {
            err << options.plotFile << ": " << FileErrorText(target.Error()) << '\n';
            return Outcome::OutputFailed;
        }
    }

    io::MeasuredSpectrum spectrum;
    std::size_t points = 0;
    if (!ReadComparedSpectrum(options.compareFile, setup, spectrum, err, &points)) {
        return Outcome::OutputFailed;
    }
    ApplyFileDefaults(setup, spectrum);
    // No FORMULA: the record's CH$FORMULA. A charged one ("[C20H18NO4]+") is the ion itself.
    Ion formulaIon;
    bool bFormulaIon = false;
    if (options.formulas.empty()) {
        if (spectrum.formulaHint.empty()) {
            return UsageError(err, "--compare: " + options.compareFile +
                                       " names no formula (CH$FORMULA): give FORMULA");
        }
        options.formulas.push_back(spectrum.formulaHint);
        err << options.compareFile << ": note: the candidate is the record's CH$FORMULA "
            << spectrum.formulaHint << '\n';
        bFormulaIon = ChargedFormulaIon(spectrum.formulaHint, formulaIon);
    }
    // The ions: --ion, else a charged formula's own, else the record's precursor type, else
    // by polarity.
    std::vector<Ion> ions = options.ions;
    if (ions.empty() && bFormulaIon) {
        err << options.compareFile << ": note: compared as " << IonText(formulaIon)
            << " (the record's formula is charged)\n";
        ions.push_back(formulaIon);
    }
    if (ions.empty()) ions.push_back(DefaultComparedIon(spectrum, options.compareFile, err));

    bool allGood = true;
    const std::vector<Candidate> candidates = SimulateCandidates(options, ions, in, err, allGood);
    if (candidates.empty()) {
        err << kProgram << ": no candidate formula could be calculated\n";
        return Outcome::CalculationFailed;
    }

    std::vector<CandidatePattern> patterns;
    for (const Candidate& c : candidates) patterns.push_back(c.pattern);
    // The ionisation: the record's instrument type, else a charged formula (an ESI cation),
    // else the first ion ([M]+ and [M]- radical ions, the others adducts).
    CompareSettings compare = setup.compare;
    const bool charged = std::any_of(candidates.begin(), candidates.end(),
                                     [](const Candidate& c) { return c.formula.starts_with('['); });
    if (!IonisationFromInstrumentType(spectrum.instrumentTypeHint, compare.ionisation)) {
        compare.ionisation = charged ? Ionisation::Adduct : IonisationOf(ions.front());
    }
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    std::string error;
    if (ComparePatterns(spectrum.peaks, patterns, compare, window, scores, error) !=
        CompareOutcome::Done) {
        err << kProgram << ": " << options.compareFile << ": " << error << '\n';
        return Outcome::CalculationFailed;
    }
    const std::vector<std::size_t> order = BestFirstOrder(scores);

    const Ranking ranking{options.compareFile, spectrum, points, setup, window,
                          candidates,          scores,   order};
    switch (options.format) {
        case OutputFormat::Csv:
            // csv has no room for the settings: the default resolving power is said on stderr.
            if (setup.bDefaultPower) {
                err << kProgram
                    << ": note: " << ResolvingPowerText(setup.power, true, setup.powerSource)
                    << '\n';
            }
            AppendRankingCsv(sink.Buffer(), ranking);
            break;
        case OutputFormat::Json:
            AppendRankingJson(sink.Buffer(), ranking);
            break;
        case OutputFormat::Table:
        case OutputFormat::Summary:
        case OutputFormat::Report:
        case OutputFormat::Msp:  // --library's alone: refused before the run
        case OutputFormat::Mgf:
            AppendRankingTable(sink.Buffer(), ranking);
            break;
    }

    if (!options.plotFile.empty()) {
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
    if (!sink.Finish(err)) return Outcome::OutputFailed;
    return allGood ? Outcome::Success : Outcome::CalculationFailed;
}

}  // namespace quarvex::cli
