// SPDX-License-Identifier: MIT
// Measured spectra from Python: quarvex.Spectrum, read_spectrum(), find(), find_many(),
// compare().
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "batch.h"
#include "common.h"
#include "engine/centroids.h"
#include "engine/formula.h"
#include "engine/formula_finder.h"
#include "engine/pattern_compare.h"
#include "engine/tables.h"
#include "high_res.h"
#include "io/centroid.h"
#include "io/measured_file.h"
#include "parts.h"

namespace quarvex::python {

namespace {

// The resolving power of a comparison when none is given, as quarvex-cli's --compare.
constexpr double kDefaultComparePower = 30000;

// quarvex.Spectrum: measured peaks, by m/z, with what the file said.
struct SpectrumData {
    std::vector<MeasuredPeak> peaks;  // by m/z
    bool bProfile = false;
    std::string source;  // the path, or "" for arrays
    std::string format;  // "peaklist", "massbank", "mzml" or "arrays"
    std::string description;
    std::string formulaHint;
    std::string precursorType;
    std::string instrumentType;
    int polarity = 0;
    std::vector<std::string> notes;
};

const char* FormatName(io::MeasuredFormat format) {
    switch (format) {
        case io::MeasuredFormat::PeakList:
            return "peaklist";
        case io::MeasuredFormat::MassBank:
            return "massbank";
        case io::MeasuredFormat::Mzml:
            return "mzml";
    }
    return "peaklist";
}

// select= as quarvex-cli's --spectrum ("index=N", "scan=N", "id=NATIVEID") or --rt
// ("rt=FROM-TO", minutes).
io::SpectrumChoice ReadChoice(py::handle select) {
    io::SpectrumChoice choice;
    if (select.is_none()) return choice;
    const std::string_view text = TextView(select, "select");
    std::string error;
    const bool ok = text.substr(0, 3) == "rt=" ? io::ParseRtRange(text.substr(3), choice, error)
                                               : io::ParseSpectrumChoice(text, choice, error);
    if (!ok) {
        ThrowInput(error + " (or rt=FROM-TO in minutes)", text, "select");
    }
    return choice;
}

std::string PathText(py::handle path) {
    py::object os = py::module_::import("os");
    py::object text = os.attr("fsdecode")(os.attr("fspath")(path));
    return text.cast<std::string>();
}

SpectrumData ReadSpectrumFile(py::handle path, py::handle select) {
    const std::string file = PathText(path);
    const io::SpectrumChoice choice = ReadChoice(select);
    SpectrumData data;
    data.source = file;
    std::string error;
    bool ok = false;
    bool notMzml = false;
    int openError = 0;
    io::MeasuredSpectrum spectrum;
    io::MeasuredFormat format = io::MeasuredFormat::PeakList;
    {
        py::gil_scoped_release release;
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            openError = errno != 0 ? errno : ENOENT;
        } else if (choice.kind != io::SpectrumChoice::Kind::Only) {
            std::string head(4096, '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            head.resize(static_cast<std::size_t>(in.gcount()));
            notMzml = !io::LooksLikeMzml(head);
        }
        if (openError == 0 && !notMzml) {
            ok = io::ReadMeasuredFile(file, choice, spectrum, format, error);
        }
    }
    if (openError != 0) {
        errno = openError;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, file.c_str());
        throw py::error_already_set();
    }
    if (notMzml) {
        ThrowInput("select= chooses among the spectra of an mzML file; this file is not mzML", file,
                   "select");
    }
    if (!ok) ThrowInput(error, file, "spectrum");
    data.peaks = std::move(spectrum.peaks);
    data.bProfile = spectrum.bProfile;
    data.format = FormatName(format);
    data.description = spectrum.description;
    data.formulaHint = spectrum.formulaHint;
    data.precursorType = spectrum.precursorTypeHint;
    data.instrumentType = spectrum.instrumentTypeHint;
    data.polarity = spectrum.polarity;
    data.notes = spectrum.notes;
    return data;
}

SpectrumData SpectrumFromArrays(py::handle mz, py::handle intensity, bool profile) {
    const auto mzArray = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(mz);
    const auto intensityArray =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(intensity);
    if (!mzArray || !intensityArray || mzArray.ndim() != 1 || intensityArray.ndim() != 1) {
        throw py::type_error("mz and intensity must be one-dimensional sequences of numbers");
    }
    if (mzArray.size() != intensityArray.size()) {
        throw InputError("mz and intensity differ in length: " + std::to_string(mzArray.size()) +
                         " and " + std::to_string(intensityArray.size()) + " (mz=, intensity=)");
    }
    SpectrumData data;
    data.format = "arrays";
    data.bProfile = profile;
    data.peaks.resize(static_cast<std::size_t>(mzArray.size()));
    for (std::size_t i = 0; i < data.peaks.size(); ++i) {
        data.peaks[i] = {mzArray.data()[i], intensityArray.data()[i]};
    }
    io::SortPeaks(data.peaks);
    return data;
}

// spectrum= of find() and compare(): a Spectrum, a path, or (mz, intensity).
SpectrumData ReadSpectrumArgument(py::handle spectrum, py::handle select) {
    if (py::isinstance<SpectrumData>(spectrum)) {
        if (!select.is_none()) {
            throw InputError("select= needs a path: a Spectrum is already one spectrum (select=)");
        }
        return spectrum.cast<SpectrumData>();
    }
    if (py::isinstance<py::tuple>(spectrum) || py::isinstance<py::list>(spectrum)) {
        const auto items = py::reinterpret_borrow<py::sequence>(spectrum);
        if (items.size() != 2) {
            throw py::type_error("spectrum must be a path, a Spectrum or (mz, intensity)");
        }
        if (!select.is_none()) throw InputError("select= needs a path (select=)");
        return SpectrumFromArrays(items[0], items[1], false);
    }
    return ReadSpectrumFile(spectrum, select);
}

// The peaks a comparison reads: a profile's centroids, or the peaks themselves.
std::vector<MeasuredPeak> ComparedPeaks(const SpectrumData& s) {
    return s.bProfile ? io::CentroidProfile(s.peaks) : s.peaks;
}

// The ion when none is given (ion="auto"): the record's precursor type, else [M+H]+ or
// [M-H]- by polarity, as quarvex-cli compares without --ion.
Ion DefaultIon(const SpectrumData& s) {
    Ion ion;
    std::string error;
    if (!s.precursorType.empty() && ParseIon(s.precursorType, ion, error)) return ion;
    ParseIon(s.polarity < 0 ? "[M-H]-" : "[M+H]+", ion, error);
    return ion;
}

// The comparison's settings from resolution=, instrument=, ppm= and noise=, as quarvex-cli's
// --resolution, --instrument, --ppm and --noise: R = 30,000 (TOF) when no resolution is
// given; the matching tolerance the instrument's calibration (TOF 5 ppm, Orbitrap 3, FT-ICR
// 1) unless ppm= is given; noise in % of the cluster's tallest peak.
struct CompareSetup {
    ResolvingPower power;
    CompareSettings settings;
};
CompareSetup ReadCompareSetup(py::handle resolution, py::handle instrument, py::handle ppm,
                              py::handle noise) {
    CompareSetup setup;
    Instrument ppmInstrument = Instrument::Tof;
    if (!resolution.is_none()) {
        setup.power = ReadResolvingPower(resolution, instrument);
        ppmInstrument = setup.power.instrument;
    } else {
        if (!instrument.is_none()) {
            const std::string_view id = TextView(instrument, "instrument");
            if (!InstrumentFromId(id, ppmInstrument)) {
                ThrowInput("unknown instrument model (" + InstrumentIdList() + ")", id,
                           "instrument");
            }
        }
        setup.power.r = kDefaultComparePower;
        setup.power.instrument = Instrument::Tof;
    }
    setup.settings.ppm = DefaultPpm(ppmInstrument);
    setup.settings.power = setup.power;
    setup.settings.instrument = ppmInstrument;
    if (!ppm.is_none()) {
        const double value = ReadNumber(ppm, "ppm");
        if (!(value > 0) || value > 1000) {
            ThrowInput("the matching tolerance is above 0 and at most 1000 ppm",
                       NumberText(ppm, "ppm"), "ppm");
        }
        setup.settings.ppm = value;
    }
    if (!noise.is_none()) {
        const double value = ReadNumber(noise, "noise");
        if (!(value >= 0) || value >= 100) {
            ThrowInput("noise is a level in % of the tallest peak, from 0 to below 100",
                       NumberText(noise, "noise"), "noise");
        }
        setup.settings.noise = value / 100;
    }
    return setup;
}

// --- the formula finder ---

// quarvex.FindResult: the candidates for one m/z, best first.
struct FindResult {
    double queryMz = 0;
    std::string ion;  // "[M+H]+", or "M" for a neutral mass
    int z = 0;
    double tolerance = 5;
    bool bMda = false;
    bool bScored = false;
    std::vector<std::string> formulas;
    std::vector<double> mz, errorPpm, rdbe, score, patternScore, logLikelihood;
    std::string error;
};

// Everything a search needs besides its m/z; shared (read-only) by the threads of a batch.
struct FindPlan {
    FormulaFinder finder;
    FinderIon ion;
    std::size_t top = 0;  // with a spectrum: the best this many after scoring
    bool bCompare = false;
    std::vector<MeasuredPeak> peaks;
    CompareSetup compare;
    std::string instrumentType;
};

// ranges= as a str ("C0-60 H0-120") or a dict ({"C": (0, 60), "Na": 1}).
std::string RangesText(py::handle ranges) {
    if (ranges.is_none()) return kDefaultRanges;
    if (PyUnicode_Check(ranges.ptr())) return std::string(TextView(ranges, "ranges"));
    if (!py::isinstance<py::dict>(ranges)) {
        throw py::type_error("ranges must be a str ('C0-60 H0-120') or a dict ({'C': (0, 60)})");
    }
    std::string text;
    for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(ranges)) {
        if (!text.empty()) text += ' ';
        text += TextView(key, "ranges");
        if (PyLong_Check(value.ptr())) {
            text += std::string(py::str(value));
            continue;
        }
        const auto pair = py::reinterpret_borrow<py::sequence>(value);
        if (!py::isinstance<py::sequence>(value) || pair.size() != 2) {
            throw py::type_error("ranges: each element takes a count or (min, max)");
        }
        text += std::string(py::str(pair[0])) + "-" + std::string(py::str(pair[1]));
    }
    return text;
}

std::string RulesText(py::handle rules) {
    if (rules.is_none()) return "none";
    if (PyUnicode_Check(rules.ptr())) return std::string(TextView(rules, "rules"));
    std::string text;
    for (py::handle rule : rules) {
        if (!text.empty()) text += ',';
        text += TextView(rule, "rules");
    }
    return text.empty() ? "none" : text;
}

std::shared_ptr<FindPlan> ReadFindPlan(py::handle ion, py::handle ppm, py::handle mda,
                                       py::handle ranges, py::handle rules, py::handle rdbe,
                                       py::handle top, py::handle spectrum, py::handle select,
                                       py::handle resolution, py::handle instrument,
                                       py::handle noise) {
    auto plan = std::make_shared<FindPlan>();
    FinderOptions options;
    std::string error;
    if (!ppm.is_none() && !mda.is_none()) {
        throw InputError("ppm and mda cannot be combined: give the tolerance one way (ppm=, mda=)");
    }
    if (!ppm.is_none()) {
        ReadNumber(ppm, "ppm");
        const std::string text = NumberText(ppm, "ppm");
        if (!ParseTolerance(text, false, options.tolerance, error)) ThrowInput(error, text, "ppm");
    }
    if (!mda.is_none()) {
        ReadNumber(mda, "mda");
        const std::string text = NumberText(mda, "mda");
        if (!ParseTolerance(text, true, options.tolerance, error)) ThrowInput(error, text, "mda");
        options.bToleranceInMda = true;
    }
    const std::string rangesText = RangesText(ranges);
    if (!ParseElementRanges(rangesText, options.ranges, error)) {
        ThrowInput(error, rangesText, "ranges");
    }
    const std::string rulesText = RulesText(rules);
    if (!ParseRuleList(rulesText, options.rules.rules, error))
        ThrowInput(error, rulesText, "rules");
    if (!rdbe.is_none()) {
        std::string text;
        if (PyUnicode_Check(rdbe.ptr())) {
            text = TextView(rdbe, "rdbe");
        } else {
            const auto pair = py::reinterpret_borrow<py::sequence>(rdbe);
            if (!py::isinstance<py::sequence>(rdbe) || pair.size() != 2) {
                throw py::type_error("rdbe must be 'MIN-MAX' or (min, max)");
            }
            text = NumberText(pair[0], "rdbe") + "-" + NumberText(pair[1], "rdbe");
        }
        if (!ParseRdbeRange(text, options.rules.rdbeMin, options.rules.rdbeMax, error)) {
            ThrowInput(error, text, "rdbe");
        }
    }
    if (!top.is_none()) {
        const long long value = py::cast<long long>(top);
        if (value < 1 || value > 1'000'000) {
            ThrowInput("top is a number of formulas from 1 to 1000000", std::to_string(value),
                       "top");
        }
        options.maxResults = static_cast<std::size_t>(value);
    }
    SpectrumData measured;
    if (!spectrum.is_none()) {
        plan->bCompare = true;
        measured = ReadSpectrumArgument(spectrum, select);
        plan->peaks = ComparedPeaks(measured);
        plan->instrumentType = measured.instrumentType;
        plan->compare = ReadCompareSetup(resolution, instrument, ppm, noise);
        // Every candidate is scored; top applies after the ranking.
        plan->top = options.maxResults;
        options.maxResults = 0;
    } else {
        for (const auto& [value, name] : {std::pair{select, "select"},
                                          {resolution, "resolution"},
                                          {instrument, "instrument"},
                                          {noise, "noise"}}) {
            if (!value.is_none()) {
                throw InputError(std::string(name) + "= needs spectrum= (" + name + "=)");
            }
        }
    }
    Ion parsed;
    if (!ion.is_none()) {
        if (PyUnicode_Check(ion.ptr()) && TextView(ion, "ion") == "auto") {
            if (!plan->bCompare) {
                throw InputError(
                    "ion=\"auto\" takes the ion from spectrum=, which is not given "
                    "(ion=)");
            }
            parsed = DefaultIon(measured);
        } else {
            ReadIon(ion, parsed, "ion");
        }
        if (!MakeFinderIon(parsed, plan->ion, error)) {
            ThrowInput(error, std::string(py::str(ion)), "ion");
        }
    }
    bool ready = false;
    {
        py::gil_scoped_release release;
        ready = plan->finder.Init(options, error);
    }
    if (!ready) ThrowInput(error, rangesText, "ranges");
    return plan;
}

// One search, and its scoring when the plan has a spectrum. False with result.error.
bool Search(const FindPlan& plan, double target, FindResult& result) {
    const FinderOptions& options = plan.finder.Options();
    result.queryMz = target;
    result.ion = plan.ion.text;
    result.z = plan.ion.neutral ? 0 : plan.ion.charge;
    result.tolerance = options.tolerance;
    result.bMda = options.bToleranceInMda;
    result.bScored = plan.bCompare;
    std::string message;
    if (!(target > 0) || target > kMaxFinderMz) {
        result.error = "the m/z must be a positive number up to 1000000";
        return false;
    }
    std::vector<FinderCandidate> found;
    if (plan.finder.Find(target, plan.ion, found, message) != FindOutcome::Done) {
        result.error = message;
        return false;
    }
    if (plan.bCompare) {
        CompareSettings settings = plan.compare.settings;
        if (!IonisationFromInstrumentType(plan.instrumentType, settings.ionisation)) {
            settings.ionisation =
                plan.ion.adduct.empty() ? Ionisation::Radical : Ionisation::Adduct;
        }
        const double tolerancePpm =
            options.bToleranceInMda ? options.tolerance * 1e-3 / target * 1e6 : options.tolerance;
        const FinderScoreOutcome scored = ScoreFinderCandidates(
            plan.peaks, plan.ion, plan.compare.power, settings, tolerancePpm, found, message);
        if (scored != FinderScoreOutcome::Done) {
            // The engine names the problem; what to change is ours to say.
            result.error = scored == FinderScoreOutcome::TooMany
                               ? message + ": narrow ranges= or the tolerance"
                               : message;
            return false;
        }
        if (plan.top > 0 && found.size() > plan.top) found.resize(plan.top);
    }
    for (FinderCandidate& c : found) {
        result.formulas.push_back(std::move(c.formula));
        result.mz.push_back(c.mz);
        result.errorPpm.push_back(c.errorPpm);
        result.rdbe.push_back(c.rdbe);
        result.score.push_back(c.score);
        result.patternScore.push_back(c.patternScore);
        result.logLikelihood.push_back(c.logLikelihood);
    }
    return true;
}

double ReadMz(py::handle mz) {
    if (!PyUnicode_Check(mz.ptr()) && PySequence_Check(mz.ptr())) {
        throw py::type_error("mz must be a number: find_many() takes a sequence");
    }
    return ReadNumber(mz, "mz");
}

[[noreturn]] void ThrowFindError(const FindResult& r, const std::string& argument) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, r.queryMz).ptr;
    const bool mzError = r.error.starts_with("the m/z");
    ThrowInput(r.error, std::string(buffer, end), mzError ? argument : argument + "=, ranges");
}

py::object FindCall(py::handle mz, py::handle ion, py::handle ppm, py::handle mda,
                    py::handle ranges, py::handle rules, py::handle rdbe, py::handle top,
                    py::handle spectrum, py::handle select, py::handle resolution,
                    py::handle instrument, py::handle noise) {
    const double target = ReadMz(mz);
    const auto plan = ReadFindPlan(ion, ppm, mda, ranges, rules, rdbe, top, spectrum, select,
                                   resolution, instrument, noise);
    FindResult result;
    bool done = false;
    {
        py::gil_scoped_release release;
        done = Search(*plan, target, result);
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!done) ThrowFindError(result, "mz");
    return py::cast(std::move(result));
}

py::list FindManyCall(py::handle mzs, py::handle ion, py::handle ppm, py::handle mda,
                      py::handle ranges, py::handle rules, py::handle rdbe, py::handle top,
                      py::handle spectrum, py::handle select, py::handle resolution,
                      py::handle instrument, py::handle noise, py::handle threads,
                      py::handle errors) {
    if (PyUnicode_Check(mzs.ptr())) throw py::type_error("mzs must be a sequence of numbers");
    const auto targets =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(mzs);
    if (!targets || targets.ndim() != 1) {
        throw py::type_error("mzs must be a one-dimensional sequence of numbers");
    }
    const auto plan = ReadFindPlan(ion, ppm, mda, ranges, rules, rdbe, top, spectrum, select,
                                   resolution, instrument, noise);
    const int threadCount = ReadThreads(threads);
    const bool raise = ReadRaise(errors);
    const std::size_t n = static_cast<std::size_t>(targets.size());
    const double* values = targets.data();
    std::vector<FindResult> results(n);
    Interrupts interrupts;
    const std::size_t failed = RunBatch(n, threadCount, raise, interrupts, [&]() -> ItemWork {
        return [&](std::size_t i) { return Search(*plan, values[i], results[i]); };
    });
    interrupts.ThrowIfInterrupted();
    if (raise && failed < n) ThrowFindError(results[failed], ItemArgument("mzs", failed));
    py::list list(n);
    for (std::size_t i = 0; i < n; ++i) {
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i),
                        py::cast(std::move(results[i])).release().ptr());
    }
    return list;
}

// --- comparison with a measured spectrum ---

struct ComparisonResult {
    std::string source;
    std::string description;
    ResolvingPower power;
    bool bDefaultPower = true;
    double ppm = 0;
    ComparisonWindow window;
    // By rank, best first.
    std::vector<std::string> formulas, ions;
    std::vector<double> score, cosine, logLikelihood, monoisotopicMz, ppmError;
    std::vector<std::int32_t> matched, missing, unexplained;
    std::vector<CandidateScore> details;
};

std::vector<std::string> FormulaList(py::handle candidates) {
    if (PyUnicode_Check(candidates.ptr())) {
        return {std::string(TextView(candidates, "candidates"))};
    }
    const TextItems items(candidates, "candidates");
    std::vector<std::string> list;
    for (std::size_t i = 0; i < items.size(); ++i) list.emplace_back(items[i]);
    return list;
}

py::object CompareCall(py::handle spectrum, py::handle candidates, py::handle ion,
                       py::handle resolution, py::handle instrument, py::handle ppm,
                       py::handle noise, py::handle select) {
    const SpectrumData measured = ReadSpectrumArgument(spectrum, select);
    const std::vector<std::string> formulas = FormulaList(candidates);
    if (formulas.empty()) throw InputError("no candidate formula (candidates=)");
    const CompareSetup setup = ReadCompareSetup(resolution, instrument, ppm, noise);
    // The ions: one, several (every formula as each), or "auto".
    std::vector<Ion> ions;
    if (ion.is_none()) throw InputError("compare() needs an ion: '[M+H]+', or 'auto' (ion=)");
    if (PyUnicode_Check(ion.ptr())) {
        if (TextView(ion, "ion") == "auto") {
            ions.push_back(DefaultIon(measured));
        } else {
            ions.emplace_back();
            ReadIon(ion, ions.back(), "ion");
        }
    } else {
        const TextItems items(ion, "ion");
        for (std::size_t i = 0; i < items.size(); ++i) {
            ions.emplace_back();
            ReadIon(items.Object(i), ions.back(), ItemArgument("ion", i));
        }
        if (ions.empty()) throw InputError("no ion (ion=)");
    }

    struct Candidate {
        std::string formula, ion;
        CandidatePattern pattern;
    };
    std::vector<Candidate> list;
    std::vector<MeasuredPeak> peaks;
    std::vector<CandidateScore> scores;
    std::vector<std::size_t> order;
    ComparisonWindow window;
    CompareSettings settings = setup.settings;
    std::string error;
    std::size_t failedFormula = 0;
    std::string failedIon;
    bool failedCandidate = false;
    bool compared = false;
    Interrupts interrupts;
    {
        py::gil_scoped_release release;
        peaks = ComparedPeaks(measured);
        for (std::size_t f = 0; f < formulas.size() && error.empty(); ++f) {
            for (const Ion& each : ions) {
                if (!interrupts.Poll()) break;
                std::string typed, composition;
                std::vector<ElementCount> counts;
                HighResPattern pattern;
                const bool ok = TypeFormula(formulas[f], typed, error) &&
                                IonComposition(each, typed, composition, error) &&
                                (ParseElementCounts(composition, counts) == FormulaError::None ||
                                 (error = kBadFormulaText, false)) &&
                                ComputeHighResPattern(counts, each.charge, setup.power, pattern,
                                                      error) == HighResOutcome::Done;
                if (!ok) {
                    failedCandidate = true;
                    failedFormula = f;
                    failedIon = IonText(each);
                    break;
                }
                Candidate c;
                c.formula = formulas[f];
                c.ion = IonText(each);
                double mono = 0;
                for (const ElementCount& e : counts) {
                    mono += e.count * ElementAt(e.element).mostAbundantMass;
                }
                c.pattern.monoisotopicMz = MassToCharge(mono, each.charge);
                for (const Centroid& centroid : pattern.centroids) {
                    c.pattern.peaks.push_back({centroid.mz, centroid.intensity});
                }
                list.push_back(std::move(c));
            }
        }
        if (error.empty() && !interrupts.Stopped()) {
            std::vector<CandidatePattern> patterns;
            for (const Candidate& c : list) patterns.push_back(c.pattern);
            // The ionisation: the record's instrument type, else a charged formula (an ESI
            // cation), else the first ion.
            const bool charged =
                std::any_of(formulas.begin(), formulas.end(),
                            [](const std::string& f) { return f.starts_with('['); });
            if (!IonisationFromInstrumentType(measured.instrumentType, settings.ionisation)) {
                settings.ionisation = charged ? Ionisation::Adduct : IonisationOf(ions.front());
            }
            compared = ComparePatterns(peaks, patterns, settings, window, scores, error) ==
                       CompareOutcome::Done;
            if (compared) order = BestFirstOrder(scores);
        }
    }
    interrupts.ThrowIfInterrupted();
    if (failedCandidate) {
        const std::string argument = formulas.size() == 1 && PyUnicode_Check(candidates.ptr())
                                         ? std::string("candidates")
                                         : ItemArgument("candidates", failedFormula);
        ThrowInput(error, formulas[failedFormula] + " " + failedIon, argument);
    }
    if (!compared) ThrowInput(error, measured.source, "spectrum");

    ComparisonResult result;
    result.source = measured.source;
    result.description = measured.description;
    result.power = setup.power;
    result.bDefaultPower = resolution.is_none();
    result.ppm = settings.ppm;
    result.window = window;
    for (const std::size_t i : order) {
        const Candidate& c = list[i];
        const CandidateScore& s = scores[i];
        result.formulas.push_back(c.formula);
        result.ions.push_back(c.ion);
        result.score.push_back(s.score);
        result.cosine.push_back(s.cosine);
        result.logLikelihood.push_back(s.bAnchorFound ? s.logLikelihood
                                                      : std::numeric_limits<double>::quiet_NaN());
        result.monoisotopicMz.push_back(c.pattern.monoisotopicMz);
        result.ppmError.push_back(s.bMonoisotopicFound ? s.monoisotopicPpm
                                                       : std::numeric_limits<double>::quiet_NaN());
        result.matched.push_back(s.matched);
        result.missing.push_back(s.missing);
        result.unexplained.push_back(static_cast<std::int32_t>(s.unexplained.size()));
        result.details.push_back(s);
    }
    return py::cast(std::move(result));
}

py::dict PeakDetails(const CandidateScore& s) {
    const std::size_t n = s.peaks.size();
    py::array_t<double> expectedMz(n), expectedIntensity(n), measuredMz(n), measuredIntensity(n),
        ppmError(n), agreement(n), weight(n);
    py::array_t<bool> found(n), anchor(n);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < n; ++i) {
        const PeakComparison& p = s.peaks[i];
        expectedMz.mutable_at(i) = p.expectedMz;
        expectedIntensity.mutable_at(i) = p.expectedIntensity;
        found.mutable_at(i) = p.bFound;
        measuredMz.mutable_at(i) = p.bFound ? p.measuredMz : nan;
        measuredIntensity.mutable_at(i) = p.bFound ? p.measuredIntensity : nan;
        ppmError.mutable_at(i) = p.bFound ? p.ppmError : nan;
        agreement.mutable_at(i) = p.agreement;
        weight.mutable_at(i) = p.weight;
        anchor.mutable_at(i) = p.bAnchor;
    }
    py::array_t<double> unexplainedMz(s.unexplained.size()),
        unexplainedIntensity(s.unexplained.size());
    for (std::size_t i = 0; i < s.unexplained.size(); ++i) {
        unexplainedMz.mutable_at(i) = s.unexplained[i].mz;
        unexplainedIntensity.mutable_at(i) = s.unexplained[i].intensity;
    }
    py::dict d;
    d["expected_mz"] = expectedMz;
    d["expected_intensity"] = expectedIntensity;
    d["found"] = found;
    d["measured_mz"] = measuredMz;
    d["measured_intensity"] = measuredIntensity;
    d["ppm_error"] = ppmError;
    d["agreement"] = agreement;
    d["weight"] = weight;
    d["anchor"] = anchor;
    d["unexplained_mz"] = unexplainedMz;
    d["unexplained_intensity"] = unexplainedIntensity;
    return d;
}

py::tuple SpectrumState(const SpectrumData& s) {
    return py::make_tuple(VectorBytes(s.peaks), s.bProfile, s.source, s.format, s.description,
                          s.formulaHint, s.precursorType, s.instrumentType, s.polarity, s.notes);
}

SpectrumData SpectrumFromState(const py::tuple& t) {
    if (t.size() != 10) throw std::runtime_error("quarvex.Spectrum: unknown pickled state");
    SpectrumData s;
    s.peaks = VectorFromBytes<MeasuredPeak>(t[0]);
    s.bProfile = t[1].cast<bool>();
    s.source = t[2].cast<std::string>();
    s.format = t[3].cast<std::string>();
    s.description = t[4].cast<std::string>();
    s.formulaHint = t[5].cast<std::string>();
    s.precursorType = t[6].cast<std::string>();
    s.instrumentType = t[7].cast<std::string>();
    s.polarity = t[8].cast<int>();
    s.notes = t[9].cast<std::vector<std::string>>();
    return s;
}

py::object OptionalText(const std::string& text) {
    if (text.empty()) return py::none();
    return py::str(text);
}

}  // namespace

void BindFinder(py::module_& m) {
    py::class_<SpectrumData>(m, "Spectrum", R"doc(A measured spectrum.

Spectrum(mz, intensity, profile=False) from two arrays (sorted by m/z here), or what
read_spectrum() reads from a peak list, a MassBank record or an mzML file. The arrays are
read-only views of the spectrum's own memory.
)doc")
        .def(py::init([](py::handle mz, py::handle intensity, bool profile) {
                 return SpectrumFromArrays(mz, intensity, profile);
             }),
             py::arg("mz"), py::arg("intensity"), py::arg("profile") = false)
        .def_property_readonly(
            "mz",
            [](py::object self) {
                const auto& s = self.cast<const SpectrumData&>();
                return DoubleView(s.peaks.empty() ? nullptr : &s.peaks[0].mz, s.peaks.size(), self,
                                  sizeof(MeasuredPeak));
            },
            "m/z, ascending.")
        .def_property_readonly(
            "intensity",
            [](py::object self) {
                const auto& s = self.cast<const SpectrumData&>();
                return DoubleView(s.peaks.empty() ? nullptr : &s.peaks[0].intensity, s.peaks.size(),
                                  self, sizeof(MeasuredPeak));
            },
            "Intensities in the file's own unit (only ratios matter).")
        .def_readonly("profile", &SpectrumData::bProfile,
                      "True for a sampled curve (an mzML profile spectrum): find() and compare() "
                      "take its centroids.")
        .def_property_readonly(
            "source", [](const SpectrumData& s) { return OptionalText(s.source); },
            "The file read, or None.")
        .def_readonly("format", &SpectrumData::format,
                      "'peaklist', 'massbank', 'mzml', or 'arrays'.")
        .def_readonly("description", &SpectrumData::description,
                      "Which spectrum was taken: 'scan=17 (id \"...\")'; '' for plain lists.")
        .def_property_readonly(
            "formula", [](const SpectrumData& s) { return OptionalText(s.formulaHint); },
            "A MassBank record's CH$FORMULA, or None.")
        .def_property_readonly(
            "precursor_type", [](const SpectrumData& s) { return OptionalText(s.precursorType); },
            "A MassBank record's PRECURSOR_TYPE ('[M+H]+'), or None.")
        .def_property_readonly(
            "instrument_type", [](const SpectrumData& s) { return OptionalText(s.instrumentType); },
            "A MassBank record's AC$INSTRUMENT_TYPE ('LC-ESI-QTOF'), or None.")
        .def_readonly("polarity", &SpectrumData::polarity,
                      "1 positive, -1 negative, 0 when the file does not say.")
        .def_readonly("notes", &SpectrumData::notes,
                      "What the reader noticed ('MS_TYPE is MS2: ...').")
        .def("__len__", [](const SpectrumData& s) { return s.peaks.size(); })
        .def("__repr__",
             [](const SpectrumData& s) {
                 return "<quarvex.Spectrum " + (s.source.empty() ? s.format : s.source) + ": " +
                        std::to_string(s.peaks.size()) + (s.bProfile ? " points>" : " peaks>");
             })
        .def(py::pickle(&SpectrumState, &SpectrumFromState));

    py::class_<FindResult>(m, "FindResult", R"doc(The formulas found for one m/z, best first.

What find() and find_many() return: each neutral formula M whose ion lies within the
tolerance, with the ion's calculated m/z, the error in ppm ((query - mz) / mz x 10^6) and
M's RDBE; with a spectrum also the score (0..1, the ranking's), the pattern score alone
and the log-likelihood (NaN without a spectrum).
)doc")
        .def_readonly("query_mz", &FindResult::queryMz, "The m/z searched (Da for no ion).")
        .def_readonly("ion", &FindResult::ion, "The ion, '[M+H]+', or 'M' for a neutral mass.")
        .def_readonly("z", &FindResult::z, "The ion's charge; 0 for a neutral mass.")
        .def_readonly("tolerance", &FindResult::tolerance, "The tolerance, in ppm or mDa.")
        .def_property_readonly(
            "tolerance_unit", [](const FindResult& r) { return r.bMda ? "mDa" : "ppm"; },
            "'ppm' or 'mDa'.")
        .def_readonly("formula", &FindResult::formulas, "Each formula M in Hill order, best first.")
        .def_property_readonly(
            "mz",
            [](py::object self) { return DoubleView(self.cast<const FindResult&>().mz, self); },
            "The ion's calculated m/z (Da of M for a neutral mass).")
        .def_property_readonly(
            "error_ppm",
            [](py::object self) {
                return DoubleView(self.cast<const FindResult&>().errorPpm, self);
            },
            "(query - mz) / mz x 10^6.")
        .def_property_readonly(
            "rdbe",
            [](py::object self) { return DoubleView(self.cast<const FindResult&>().rdbe, self); },
            "Rings plus double bonds of M.")
        .def_property_readonly(
            "score",
            [](py::object self) { return DoubleView(self.cast<const FindResult&>().score, self); },
            "With a spectrum: the ranking's score, 0..1 (the pattern's log-likelihood plus "
            "the formula's prior); NaN without one.")
        .def_property_readonly(
            "pattern_score",
            [](py::object self) {
                return DoubleView(self.cast<const FindResult&>().patternScore, self);
            },
            "With a spectrum: the isotope pattern's score alone, 0..1; NaN without one.")
        .def_property_readonly(
            "log_likelihood",
            [](py::object self) {
                return DoubleView(self.cast<const FindResult&>().logLikelihood, self);
            },
            "With a spectrum: the pattern's log-likelihood plus the prior, nats; NaN without.")
        .def_property_readonly(
            "error", [](const FindResult& r) -> py::object { return OptionalText(r.error); },
            "Why nothing is listed (find_many with errors='keep'), else None.")
        .def_property_readonly(
            "ok", [](const FindResult& r) { return r.error.empty(); }, "True when the search ran.")
        .def("__len__", [](const FindResult& r) { return r.formulas.size(); })
        .def("__repr__",
             [](const FindResult& r) {
                 char buffer[32];
                 const auto end = std::to_chars(buffer, buffer + sizeof buffer, r.queryMz).ptr;
                 std::string text = "<quarvex.FindResult " + std::string(buffer, end) + " " + r.ion;
                 if (!r.error.empty()) return text + ": " + r.error + ">";
                 return text + ": " + std::to_string(r.formulas.size()) + " formulas>";
             })
        .def(py::pickle(
            [](const FindResult& r) {
                return py::make_tuple(r.queryMz, r.ion, r.z, r.tolerance, r.bMda, r.bScored,
                                      r.formulas, VectorBytes(r.mz), VectorBytes(r.errorPpm),
                                      VectorBytes(r.rdbe), VectorBytes(r.score),
                                      VectorBytes(r.patternScore), VectorBytes(r.logLikelihood),
                                      r.error);
            },
            [](const py::tuple& t) {
                if (t.size() != 14) throw std::runtime_error("quarvex: unknown pickled state");
                FindResult r;
                r.queryMz = t[0].cast<double>();
                r.ion = t[1].cast<std::string>();
                r.z = t[2].cast<int>();
                r.tolerance = t[3].cast<double>();
                r.bMda = t[4].cast<bool>();
                r.bScored = t[5].cast<bool>();
                r.formulas = t[6].cast<std::vector<std::string>>();
                r.mz = VectorFromBytes<double>(t[7]);
                r.errorPpm = VectorFromBytes<double>(t[8]);
                r.rdbe = VectorFromBytes<double>(t[9]);
                r.score = VectorFromBytes<double>(t[10]);
                r.patternScore = VectorFromBytes<double>(t[11]);
                r.logLikelihood = VectorFromBytes<double>(t[12]);
                r.error = t[13].cast<std::string>();
                return r;
            }));

    py::class_<ComparisonResult>(m, "Comparison", R"doc(Candidates ranked against a spectrum.

What compare() returns: every candidate formula (as each ion) simulated at the resolving
power and scored against the measured peaks, best first: the score (0..1), the cosine for
reference, the log-likelihood, the monoisotopic m/z and its error, and the peaks matched,
missing and unexplained; .peaks has each candidate's peak-by-peak comparison.
)doc")
        .def_readonly("formula", &ComparisonResult::formulas, "Candidates as given, best first.")
        .def_readonly("ion", &ComparisonResult::ions, "Each candidate's ion.")
        .def_property_readonly(
            "score",
            [](py::object self) {
                return DoubleView(self.cast<const ComparisonResult&>().score, self);
            },
            "0..1, higher is better.")
        .def_property_readonly(
            "cosine",
            [](py::object self) {
                return DoubleView(self.cast<const ComparisonResult&>().cosine, self);
            },
            "Normalised dot product over the window, for reference.")
        .def_property_readonly(
            "log_likelihood",
            [](py::object self) {
                return DoubleView(self.cast<const ComparisonResult&>().logLikelihood, self);
            },
            "nats against 'every peak is background'; NaN when the anchor found no peak.")
        .def_property_readonly(
            "monoisotopic_mz",
            [](py::object self) {
                return DoubleView(self.cast<const ComparisonResult&>().monoisotopicMz, self);
            },
            "The candidate's monoisotopic m/z.")
        .def_property_readonly(
            "ppm_error",
            [](py::object self) {
                return DoubleView(self.cast<const ComparisonResult&>().ppmError, self);
            },
            "Measured - expected of the monoisotopic peak, ppm; NaN when not found.")
        .def_property_readonly(
            "matched",
            [](py::object self) {
                return IntView(self.cast<const ComparisonResult&>().matched, self);
            },
            "Expected peaks found.")
        .def_property_readonly(
            "missing",
            [](py::object self) {
                return IntView(self.cast<const ComparisonResult&>().missing, self);
            },
            "Expected peaks above the cut, not found.")
        .def_property_readonly(
            "unexplained",
            [](py::object self) {
                return IntView(self.cast<const ComparisonResult&>().unexplained, self);
            },
            "Measured peaks above the noise that the candidate does not explain.")
        .def_property_readonly(
            "peaks",
            [](const ComparisonResult& r) {
                py::list list(r.details.size());
                for (std::size_t i = 0; i < r.details.size(); ++i)
                    list[i] = PeakDetails(r.details[i]);
                return list;
            },
            "Per candidate (best first), a dict of arrays: expected_mz, expected_intensity, "
            "found, measured_mz, measured_intensity (% of the anchor), ppm_error, agreement, "
            "weight, anchor; unexplained_mz, unexplained_intensity.")
        .def_property_readonly(
            "window",
            [](const ComparisonResult& r) { return py::make_tuple(r.window.low, r.window.high); },
            "(low, high) m/z compared.")
        .def_property_readonly(
            "noise", [](const ComparisonResult& r) { return r.window.noise * 100; },
            "The noise level, % of the cluster's tallest measured peak.")
        .def_property_readonly(
            "noise_source",
            [](const ComparisonResult& r) {
                switch (r.window.noiseSource) {
                    case NoiseSource::Given:
                        return "given";
                    case NoiseSource::Estimated:
                        return "estimated";
                    case NoiseSource::Fallback:
                        break;
                }
                return "fallback";
            },
            "'given' (noise=), 'estimated' (from the peaks outside the window) or 'fallback'.")
        .def_property_readonly(
            "resolution", [](const ComparisonResult& r) { return r.power.r; },
            "The resolving power the candidates were simulated at.")
        .def_property_readonly(
            "reference_mz", [](const ComparisonResult& r) { return r.power.referenceMz; },
            "The m/z at which R is given.")
        .def_property_readonly(
            "instrument",
            [](const ComparisonResult& r) { return std::string(InstrumentId(r.power.instrument)); },
            "'tof', 'orbitrap' or 'fticr'.")
        .def_readonly("ppm", &ComparisonResult::ppm, "The anchor peak's matching tolerance, ppm.")
        .def_property_readonly(
            "source", [](const ComparisonResult& r) { return OptionalText(r.source); },
            "The file compared with, or None for arrays.")
        .def_readonly("description", &ComparisonResult::description,
                      "Which spectrum of the file was taken.")
        .def("__len__", [](const ComparisonResult& r) { return r.formulas.size(); })
        .def("__repr__", [](const ComparisonResult& r) {
            std::string text = "<quarvex.Comparison " + std::to_string(r.formulas.size()) +
                               (r.formulas.size() == 1 ? " candidate" : " candidates");
            if (!r.formulas.empty()) text += ", best " + r.formulas[0] + " " + r.ions[0];
            return text + ">";
        });

    m.def("_read_spectrum",
          [](py::handle path, py::handle select) { return ReadSpectrumFile(path, select); });
    m.def("_find", &FindCall);
    m.def("_find_many", &FindManyCall);
    m.def("_compare", &CompareCall);
}

}  // namespace quarvex::python
