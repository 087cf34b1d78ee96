// SPDX-License-Identifier: MIT
// quarvex.Formula, quarvex.Pattern, pattern() and patterns().
#include "unit.h"

#include <chrono>
#include <cstring>

#include "batch.h"
#include "engine/formula.h"
#include "engine/tables.h"
#include "engine/weights.h"
#include "parts.h"

namespace quarvex::python {

namespace {

// One calculator per thread: it keeps the convolution's two lists (400 KB) between calls.
struct ThreadCalculator {
    UnitCalculator calculator;
    UnitResult result;
};
ThreadCalculator& Calculator() {
    thread_local ThreadCalculator calculator;
    return calculator;
}

constexpr std::string_view kTooManyPeaks = "Too many peaks for this intensity limit";
constexpr std::string_view kOutOfMemory = "Out of Memory!";

FormulaInfo ReadFormula(std::string_view given) {
    FormulaInfo info;
    info.text = given;
    std::string typed;
    std::string error;
    if (!TypeFormula(given, typed, error)) ThrowInput(error, given, "text");
    const Formula formula(typed);
    if (formula.TooLong()) ThrowInput(kFormulaTooLongText, given, "text");
    if (!formula.Ok()) ThrowInput(FormulaErrorText(formula.Error()), given, "text");
    info.expanded = formula.Expanded();
    for (const ElementCount& c : formula.Counts()) {
        info.counts.emplace_back(ElementAt(c.element).symbol, c.count);
    }
    WeightFigures weights;
    ComputeWeightFigures(formula.Terms(), kNeutral, weights);
    info.monoisotopic = weights.monoisotopic;
    info.average = weights.average;
    for (const ElementPercent& p : weights.percents) {
        info.percents.emplace_back(std::string(p.symbol), p.percent);
    }
    info.dropped = formula.Dropped();
    return info;
}

py::object PatternCall(py::handle formula, py::handle ion, py::handle charge, py::handle limit) {
    const std::string_view text = TextView(formula, "formula");
    Ion parsed;
    const bool hasIon = ReadIon(ion, parsed, "ion");
    const ChargeState state = ReadCharge(charge, hasIon);
    const float intensityLimit = ReadLimit(limit);
    PatternResult result;
    Interrupts interrupts;
    bool done = false;
    {
        py::gil_scoped_release release;
        done = CalculatePattern(text, hasIon ? &parsed : nullptr, state, intensityLimit, result,
                                interrupts);
    }
    interrupts.ThrowIfInterrupted();
    if (!done) ThrowResultError(result, "formula");
    if (!result.dropped.empty()) WarnDropped(result.formula, result.dropped);
    return py::cast(std::move(result));
}

py::list PatternsCall(py::handle formulas, py::handle ion, py::handle charge, py::handle limit,
                      py::handle threads, py::handle errors) {
    const TextItems items(formulas, "formulas");
    const IonItems ions(ion, items.size(), "ion");
    const ChargeState state = ReadCharge(charge, ions.Any());
    const float intensityLimit = ReadLimit(limit);
    const int threadCount = ReadThreads(threads);
    const bool raise = ReadRaise(errors);

    const std::size_t n = items.size();
    std::vector<PatternResult> results(n);
    Interrupts interrupts;
    const std::size_t failed = RunBatch(n, threadCount, raise, interrupts, [&]() -> ItemWork {
        return [&](std::size_t i) {
            return CalculatePattern(items[i], ions[i], state, intensityLimit, results[i],
                                    interrupts);
        };
    });
    interrupts.ThrowIfInterrupted();
    if (raise && failed < n) ThrowResultError(results[failed], ItemArgument("formulas", failed));
    WarnDroppedInBatch(results);
    py::list list(n);
    for (std::size_t i = 0; i < n; ++i) {
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i),
                        py::cast(std::move(results[i])).release().ptr());
    }
    return list;
}

// The engine's own time for `count` calculations of one formula, seconds: the yardstick of
// the call overhead (bench/python).
double EngineLoop(const std::string& formula, py::handle ion, py::handle limit, long count) {
    Ion parsed;
    const bool hasIon = ReadIon(ion, parsed, "ion");
    const float intensityLimit = ReadLimit(limit);
    py::gil_scoped_release release;
    ThreadCalculator& c = Calculator();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        if (hasIon) {
            c.calculator.Calculate(formula, parsed, intensityLimit, c.result);
        } else {
            c.calculator.Calculate(formula, intensityLimit, kNeutral, c.result);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

py::tuple PatternState(const PatternResult& r) {
    return py::make_tuple(SubjectState(r), r.monoisotopic, r.average, VectorBytes(r.mz),
                          VectorBytes(r.intensity));
}

PatternResult PatternFromState(const py::tuple& t) {
    if (t.size() != 5) throw std::runtime_error("quarvex.Pattern: unknown pickled state");
    PatternResult r;
    SubjectFromState(t[0].cast<py::tuple>(), r);
    r.monoisotopic = t[1].cast<double>();
    r.average = t[2].cast<double>();
    r.mz = VectorFromBytes<double>(t[3]);
    r.intensity = VectorFromBytes<double>(t[4]);
    return r;
}

}  // namespace

bool CalculatePattern(std::string_view given, const Ion* ion, ChargeState charge, float limit,
                      PatternResult& result, Interrupts& interrupts) {
    result.formula = given;
    result.charge = ion ? kNeutral : charge;
    result.z = ion ? ion->charge : charge;
    if (ion) result.ion = IonText(*ion);
    std::string typed;
    if (!TypeFormula(given, typed, result.error)) {
        result.errorArgument = "formula";
        return false;
    }
    ThreadCalculator& c = Calculator();
    const AtomProgress progress = [&interrupts](long long, long long) { return interrupts.Poll(); };
    UnitResult& r = c.result;
    if (ion) {
        c.calculator.Calculate(typed, *ion, limit, r, progress);
    } else {
        c.calculator.Calculate(typed, limit, charge, r, progress);
    }
    result.dropped = r.dropped;
    if (r.bCancelled) return false;
    if (!r.messages.empty()) {
        const UnitMessage& first = r.messages.front();
        result.error = first.text;
        result.bOutOfMemory = first.text == kOutOfMemory;
        result.errorArgument = first.caption == kIonErrorCaption ? "ion"
                               : first.text == kTooManyPeaks     ? "limit"
                                                                 : "formula";
        return false;
    }
    result.expanded = r.formula.Expanded();
    result.monoisotopic = r.weights.monoisotopic;
    result.average = r.weights.average;
    result.mz.resize(r.peaks.size());
    result.intensity.resize(r.peaks.size());
    for (std::size_t i = 0; i < r.peaks.size(); ++i) {
        result.mz[i] = r.peaks[i].mass;
        result.intensity[i] = SinglePrecisionDecimal(r.peaks[i].intensity);
    }
    return true;
}

void BindUnit(py::module_& m) {
    py::class_<FormulaInfo>(m, "Formula", R"doc(A formula read as a calculation reads it.

Formula(text) expands brackets, hydrate periods and abbreviations ("CuSO4.5H2O",
"(CH3)3COH", "ProGlyGlu") and reads the element counts. Raises InputError (a ValueError)
for a formula without a known element, a count beyond 2147483647, 50 element counts or
more, or more than 1024 characters. Symbols that are neither element nor abbreviation
("M" of "DMSO") are dropped and listed in .dropped.

>>> f = Formula("CH3CH2OH")
>>> f.expanded
'C2H6O'
>>> f.counts
{'C': 2, 'H': 6, 'O': 1}
>>> round(f.monoisotopic_mass, 6)
46.041865
)doc")
        .def(py::init([](py::handle text) {
                 const std::string_view given = TextView(text, "text");
                 FormulaInfo info = ReadFormula(given);
                 if (!info.dropped.empty()) WarnDropped(info.text, info.dropped);
                 return info;
             }),
             py::arg("text"))
        .def_readonly("text", &FormulaInfo::text, "The formula as given.")
        .def_readonly("expanded", &FormulaInfo::expanded,
                      "The expanded formula, each element once: 'CuSO4.5H2O' -> 'H10O9CuS'.")
        .def_property_readonly(
            "counts",
            [](const FormulaInfo& f) {
                py::dict counts;
                for (const auto& [symbol, count] : f.counts) counts[py::str(symbol)] = count;
                return counts;
            },
            "Atoms per element, {'C': 2, 'H': 6, 'O': 1}, in the expanded formula's order.")
        .def_readonly("monoisotopic_mass", &FormulaInfo::monoisotopic,
                      "Monoisotopic mass in Da: each element's most abundant isotope.")
        .def_readonly("average_mass", &FormulaInfo::average, "Average mass in Da.")
        .def_property_readonly(
            "mass_percent",
            [](const FormulaInfo& f) {
                py::dict percents;
                for (const auto& [symbol, percent] : f.percents) {
                    percents[py::str(symbol)] = percent;
                }
                return percents;
            },
            "Each element's share of the average mass in %, {'C': 52.14, ...}.")
        .def_readonly("dropped", &FormulaInfo::dropped,
                      "Symbols dropped as neither element nor abbreviation.")
        .def("__repr__",
             [](const FormulaInfo& f) {
                 return "Formula(" + std::string(py::repr(py::str(f.text))) + ")";
             })
        .def(py::pickle([](const FormulaInfo& f) { return py::make_tuple(f.text); },
                        [](const py::tuple& t) { return ReadFormula(t[0].cast<std::string>()); }));

    py::class_<PatternResult> pattern(m, "Pattern", R"doc(A unit-resolution isotope pattern.

What pattern() and patterns() return: the peaks by m/z (mass in Da for a neutral
molecule) with intensities in % of the tallest peak, the numbers quarvex-cli --format csv
prints. The arrays are read-only views of the result's own memory.
)doc");
    AddSubjectProperties(pattern);
    pattern
        .def_readonly("monoisotopic", &PatternResult::monoisotopic,
                      "Monoisotopic mass in Da (with the charge state's electron), or m/z of "
                      "an ion.")
        .def_readonly("average", &PatternResult::average, "Average mass in Da, or m/z of an ion.")
        .def_property_readonly(
            "mz",
            [](py::object self) { return DoubleView(self.cast<const PatternResult&>().mz, self); },
            "Peak m/z (Da for a neutral molecule), float64, ascending.")
        .def_property_readonly(
            "intensity",
            [](py::object self) {
                return DoubleView(self.cast<const PatternResult&>().intensity, self);
            },
            "Peak intensities in % of the tallest (100), float64: the shortest decimal of the "
            "engine's single-precision value, as quarvex-cli prints it (6.6, not "
            "6.599999904632568).")
        .def("__len__", [](const PatternResult& r) { return r.mz.size(); })
        .def("__repr__",
             [](const PatternResult& r) {
                 std::string text = "<quarvex.Pattern " + r.formula;
                 if (!r.ion.empty()) text += " " + r.ion;
                 if (!r.error.empty()) return text + ": " + r.error + ">";
                 return text + ": " + std::to_string(r.mz.size()) + " peaks>";
             })
        .def(py::pickle(&PatternState, &PatternFromState));

    m.def("_pattern", &PatternCall);
    m.def("_patterns", &PatternsCall);
    m.def("_engine_loop", &EngineLoop);
}

}  // namespace quarvex::python
