// SPDX-License-Identifier: MIT
// quarvex.FineStructure, quarvex.Centroids, quarvex.Profile and the functions that make them.
#include "high_res.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "batch.h"
#include "engine/formula.h"
#include "parts.h"

namespace quarvex::python {

namespace {

// The fine structure's working memory (one nominal mass's run) kept per thread.
FineStructure& ThreadLayout() {
    thread_local FineStructure layout;
    return layout;
}

// coverage= and threshold= as quarvex-cli's --coverage and --threshold take them: coverage P
// in (0, 1), threshold T in (0, 1]; neither: coverage 0.9999.
FineLimit ReadFineLimit(py::handle coverage, py::handle threshold) {
    FineLimit limit;
    if (!coverage.is_none() && !threshold.is_none()) {
        throw InputError("coverage and threshold cannot be combined (coverage=, threshold=)");
    }
    if (!threshold.is_none()) {
        limit.kind = FineLimitKind::Threshold;
        limit.value = ReadNumber(threshold, "threshold");
        if (!(limit.value > 0) || limit.value > 1) {
            ThrowInput("threshold T must be above 0 and at most 1",
                       NumberText(threshold, "threshold"), "threshold");
        }
    } else if (!coverage.is_none()) {
        limit.kind = FineLimitKind::Coverage;
        limit.value = ReadNumber(coverage, "coverage");
        if (!(limit.value > 0) || !(limit.value < 1)) {
            ThrowInput("coverage P must lie between 0 and 1 (both excluded)",
                       NumberText(coverage, "coverage"), "coverage");
        }
    }
    return limit;
}

// A fine structure's compositions as a numpy str array (dtype <U{width}), kept alive by
// `owner`: no copy.
py::object CompositionView(const FineResult& r, py::handle owner) {
    if (!r.bCompositions) return py::none();
    const py::dtype type("<U" + std::to_string(r.width));
    static const std::uint32_t kNone = 0;
    py::array array(type, {static_cast<py::ssize_t>(r.probability.size())},
                    {static_cast<py::ssize_t>(r.width * sizeof(std::uint32_t))},
                    r.compositions.empty() ? &kNone : r.compositions.data(), owner);
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return array;
}

py::object FineCall(py::handle formula, py::handle coverage, py::handle threshold, py::handle ion,
                    py::handle charge, bool compositions) {
    const std::string_view text = TextView(formula, "formula");
    const FineLimit limit = ReadFineLimit(coverage, threshold);
    Ion parsed;
    const bool hasIon = ReadIon(ion, parsed, "ion");
    const ChargeState state = ReadCharge(charge, hasIon);
    FineResult result;
    Interrupts interrupts;
    bool done = false;
    {
        py::gil_scoped_release release;
        done = CalculateFine(text, hasIon ? &parsed : nullptr, state, limit, compositions, result,
                             interrupts);
    }
    interrupts.ThrowIfInterrupted();
    if (!done) ThrowResultError(result, "formula");
    if (!result.dropped.empty()) WarnDropped(result.formula, result.dropped);
    return py::cast(std::move(result));
}

template <typename Result>
py::list ResultList(std::vector<Result>& results) {
    py::list list(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i),
                        py::cast(std::move(results[i])).release().ptr());
    }
    return list;
}

py::list FineBatchCall(py::handle formulas, py::handle coverage, py::handle threshold,
                       py::handle ion, py::handle charge, bool compositions, py::handle threads,
                       py::handle errors) {
    const TextItems items(formulas, "formulas");
    const FineLimit limit = ReadFineLimit(coverage, threshold);
    const IonItems ions(ion, items.size(), "ion");
    const ChargeState state = ReadCharge(charge, ions.Any());
    const int threadCount = ReadThreads(threads);
    const bool raise = ReadRaise(errors);
    std::vector<FineResult> results(items.size());
    Interrupts interrupts;
    const std::size_t failed =
        RunBatch(items.size(), threadCount, raise, interrupts, [&]() -> ItemWork {
            return [&](std::size_t i) {
                return CalculateFine(items[i], ions[i], state, limit, compositions, results[i],
                                     interrupts);
            };
        });
    interrupts.ThrowIfInterrupted();
    if (raise && failed < items.size()) {
        ThrowResultError(results[failed], ItemArgument("formulas", failed));
    }
    WarnDroppedInBatch(results);
    return ResultList(results);
}

HighResResult HighResCall(py::handle formula, py::handle resolution, py::handle instrument,
                          py::handle ion, py::handle charge, bool profile) {
    const std::string_view text = TextView(formula, "formula");
    const ResolvingPower power = ReadResolvingPower(resolution, instrument);
    Ion parsed;
    const bool hasIon = ReadIon(ion, parsed, "ion");
    const ChargeState state = ReadCharge(charge, hasIon);
    HighResResult result;
    Interrupts interrupts;
    bool done = false;
    {
        py::gil_scoped_release release;
        done = CalculateHighRes(text, hasIon ? &parsed : nullptr, state, power, profile, result,
                                interrupts);
    }
    interrupts.ThrowIfInterrupted();
    if (!done) ThrowResultError(result, "formula");
    if (!result.dropped.empty()) WarnDropped(result.formula, result.dropped);
    return result;
}

py::list CentroidsBatchCall(py::handle formulas, py::handle resolution, py::handle instrument,
                            py::handle ion, py::handle charge, py::handle threads,
                            py::handle errors) {
    const TextItems items(formulas, "formulas");
    const ResolvingPower power = ReadResolvingPower(resolution, instrument);
    const IonItems ions(ion, items.size(), "ion");
    const ChargeState state = ReadCharge(charge, ions.Any());
    const int threadCount = ReadThreads(threads);
    const bool raise = ReadRaise(errors);
    std::vector<HighResResult> results(items.size());
    Interrupts interrupts;
    const std::size_t failed =
        RunBatch(items.size(), threadCount, raise, interrupts, [&]() -> ItemWork {
            return [&](std::size_t i) {
                return CalculateHighRes(items[i], ions[i], state, power, false, results[i],
                                        interrupts);
            };
        });
    interrupts.ThrowIfInterrupted();
    if (raise && failed < items.size()) {
        ThrowResultError(results[failed], ItemArgument("formulas", failed));
    }
    WarnDroppedInBatch(results);
    return ResultList(results);
}

py::list PartsList(const std::vector<CentroidPart>& parts) {
    py::list list(parts.size());
    for (std::size_t j = 0; j < parts.size(); ++j) {
        list[j] = py::make_tuple(parts[j].composition, parts[j].share);
    }
    return list;
}

py::tuple HighResState(const HighResResult& r) {
    py::list parts;
    for (const auto& p : r.parts) parts.append(PartsList(p));
    return py::make_tuple(SubjectState(r), r.power.r, r.power.referenceMz,
                          std::string(InstrumentId(r.power.instrument)), VectorBytes(r.centroidMz),
                          VectorBytes(r.centroidIntensity), parts, VectorBytes(r.profileMz),
                          VectorBytes(r.profileIntensity), static_cast<int>(r.method));
}

HighResResult HighResFromState(const py::tuple& t) {
    if (t.size() != 10) throw std::runtime_error("quarvex: unknown pickled state");
    HighResResult r;
    SubjectFromState(t[0].cast<py::tuple>(), r);
    r.power.r = t[1].cast<double>();
    r.power.referenceMz = t[2].cast<double>();
    InstrumentFromId(t[3].cast<std::string>(), r.power.instrument);
    r.centroidMz = VectorFromBytes<double>(t[4]);
    r.centroidIntensity = VectorFromBytes<double>(t[5]);
    for (py::handle centroid : t[6].cast<py::list>()) {
        std::vector<CentroidPart> parts;
        for (py::handle part : centroid.cast<py::list>()) {
            const auto pair = part.cast<py::tuple>();
            parts.push_back({pair[0].cast<std::string>(), pair[1].cast<double>()});
        }
        r.parts.push_back(std::move(parts));
    }
    r.profileMz = VectorFromBytes<double>(t[7]);
    r.profileIntensity = VectorFromBytes<double>(t[8]);
    r.method = static_cast<ProfileMethod>(t[9].cast<int>());
    return r;
}

py::tuple FineState(const FineResult& r) {
    return py::make_tuple(SubjectState(r), r.limit.kind == FineLimitKind::Coverage, r.limit.value,
                          r.totalProbability, VectorBytes(r.mz), VectorBytes(r.probability),
                          r.bCompositions, r.width, VectorBytes(r.compositions));
}

FineResult FineFromState(const py::tuple& t) {
    if (t.size() != 9) throw std::runtime_error("quarvex: unknown pickled state");
    FineResult r;
    SubjectFromState(t[0].cast<py::tuple>(), r);
    r.limit.kind = t[1].cast<bool>() ? FineLimitKind::Coverage : FineLimitKind::Threshold;
    r.limit.value = t[2].cast<double>();
    r.totalProbability = t[3].cast<double>();
    r.mz = VectorFromBytes<double, LargeDoubles>(t[4]);
    r.probability = VectorFromBytes<double, LargeDoubles>(t[5]);
    r.bCompositions = t[6].cast<bool>();
    r.width = t[7].cast<std::size_t>();
    r.compositions = VectorFromBytes<std::uint32_t, decltype(r.compositions)>(t[8]);
    return r;
}

// The resolving power's properties shared by Centroids and Profile.
template <typename Result>
void AddPowerProperties(py::class_<Result>& c) {
    c.def_property_readonly(
         "resolution", [](const Result& r) { return r.power.r; },
         "The resolving power R at the reference m/z.")
        .def_property_readonly(
            "reference_mz", [](const Result& r) { return r.power.referenceMz; },
            "The m/z at which R is given (m0).")
        .def_property_readonly(
            "instrument",
            [](const Result& r) { return std::string(InstrumentId(r.power.instrument)); },
            "'tof', 'orbitrap' or 'fticr': how R changes with m/z.");
}

// The Centroids part of a profile result, for Profile.centroids.
HighResResult CentroidsOf(const HighResResult& r) {
    HighResResult c;
    static_cast<Subject&>(c) = r;
    c.power = r.power;
    c.centroidMz = r.centroidMz;
    c.centroidIntensity = r.centroidIntensity;
    c.parts = r.parts;
    c.method = r.method;
    return c;
}

}  // namespace

bool ReadSubject(std::string_view given, const Ion* ion, ChargeState charge, Subject& subject,
                 std::vector<ElementCount>& counts) {
    subject.formula = given;
    subject.charge = ion ? kNeutral : charge;
    subject.z = ion ? ion->charge : charge;
    if (ion) subject.ion = IonText(*ion);
    subject.errorArgument = "formula";
    std::string typed;
    if (!TypeFormula(given, typed, subject.error)) return false;
    std::string composition;
    if (ion) {
        if (!IonComposition(*ion, typed, composition, subject.error, &subject.dropped)) {
            subject.errorArgument = "ion";
            return false;
        }
    }
    const Formula read(ion ? composition : typed);
    if (!ion) subject.dropped = read.Dropped();
    if (read.TooLong()) {
        subject.error = kFormulaTooLongText;
        return false;
    }
    if (!read.Ok()) {
        subject.error = FormulaErrorText(read.Error());
        return false;
    }
    subject.expanded = read.Expanded();
    counts.assign(read.Counts().begin(), read.Counts().end());
    subject.errorArgument.clear();
    return true;
}

bool CalculateFine(std::string_view given, const Ion* ion, ChargeState charge,
                   const FineLimit& limit, bool compositions, FineResult& result,
                   Interrupts& interrupts) {
    result.limit = limit;
    std::vector<ElementCount> counts;
    if (!ReadSubject(given, ion, charge, result, counts)) return false;
    const int z = result.z;
    // Room for twice the estimate (good to a factor of about 2), so that the arrays are
    // rarely moved while they grow; pages beyond the end are never touched.
    const double estimate = EstimateIsotopologues(counts, limit);
    if (estimate > 0) {
        const auto room = static_cast<std::size_t>(
            std::min(estimate * 2 + 64, static_cast<double>(kMaxIsotopologues)));
        result.mz.reserve(room);
        result.probability.reserve(room);
    }
    std::vector<std::uint64_t> codes;
    FineStructure& layout = ThreadLayout();
    const FineSink sink = [&](std::span<const FinePeak> peaks) {
        for (const FinePeak& p : peaks) {
            result.mz.push_back(z == 0 ? p.mass : MassToCharge(p.mass, z));
            result.probability.push_back(p.probability);
        }
        if (compositions) {
            for (const FinePeak& p : peaks) codes.push_back(p.code);
        }
        return true;
    };
    const WorkProgress progress = [&interrupts](double) { return interrupts.Poll(); };
    std::string error;
    const HighResOutcome outcome =
        StreamFineStructure(counts, limit, layout, sink, error, progress, FineOrder::ByMass);
    if (outcome == HighResOutcome::Cancelled) return false;
    if (outcome != HighResOutcome::Done) {
        result.mz = {};
        result.probability = {};
        result.error = error;
        result.errorArgument =
            outcome == HighResOutcome::TooMany
                ? (limit.kind == FineLimitKind::Coverage ? "coverage" : "threshold")
                : "formula";
        return false;
    }
    // The sum in mass order, as ComputeFineStructure (and quarvex-cli's json) gives it.
    for (const double p : result.probability) result.totalProbability += p;
    if (compositions) {
        result.bCompositions = true;
        result.width = std::max<std::size_t>(1, layout.MaxCompositionLength());
        result.compositions.assign(codes.size() * result.width, 0);
        std::vector<char> text(layout.MaxCompositionLength() + 32);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const char* end = layout.WriteCompositionOf(codes[i], text.data());
            std::uint32_t* to = &result.compositions[i * result.width];
            for (const char* c = text.data(); c != end; ++c) {
                *to++ = static_cast<unsigned char>(*c);
            }
        }
    }
    return true;
}

bool CalculateHighRes(std::string_view given, const Ion* ion, ChargeState charge,
                      const ResolvingPower& power, bool profile, HighResResult& result,
                      Interrupts& interrupts) {
    result.power = power;
    std::vector<ElementCount> counts;
    if (!ReadSubject(given, ion, charge, result, counts)) return false;
    HighResPattern pattern;
    std::string error;
    const WorkProgress progress = [&interrupts](double) { return interrupts.Poll(); };
    const HighResOutcome outcome =
        ComputeHighResPattern(counts, result.z, power, pattern, error, progress);
    if (outcome == HighResOutcome::Cancelled) return false;
    if (outcome != HighResOutcome::Done) {
        result.error = error;
        result.errorArgument = outcome == HighResOutcome::TooMany ? "resolution" : "formula";
        return false;
    }
    result.centroidMz.reserve(pattern.centroids.size());
    result.centroidIntensity.reserve(pattern.centroids.size());
    result.parts.reserve(pattern.centroids.size());
    for (Centroid& c : pattern.centroids) {
        result.centroidMz.push_back(c.mz);
        result.centroidIntensity.push_back(c.intensity);
        result.parts.push_back(std::move(c.parts));
    }
    result.method = pattern.method;
    if (profile) {
        result.profileMz = std::move(pattern.profileMz);
        result.profileIntensity = std::move(pattern.profileIntensity);
    }
    return true;
}

std::string PartsText(const std::vector<CentroidPart>& parts) {
    std::string text;
    for (std::size_t j = 0; j < parts.size(); ++j) {
        if (j > 0) text += "; ";
        text += parts[j].composition.empty() ? "monoisotopic" : parts[j].composition;
        text += " (";
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, parts[j].share * 100,
                                       std::chars_format::fixed, 0)
                             .ptr;
        text.append(buffer, end);
        text += "%)";
    }
    return text;
}

ResolvingPower ReadResolvingPower(py::handle resolution, py::handle instrument) {
    std::string instrumentText;
    if (!instrument.is_none()) {
        instrumentText = TextView(instrument, "instrument");
        Instrument known = Instrument::Tof;
        if (!InstrumentFromId(instrumentText, known)) {
            ThrowInput("unknown instrument model (" + InstrumentIdList() + ")", instrumentText,
                       "instrument");
        }
    }
    const std::string text = NumberText(resolution, "resolution");
    ResolvingPower power;
    std::string error;
    if (!ParseResolvingPower(text, instrumentText, power, error)) {
        ThrowInput(error, text, "resolution");
    }
    return power;
}

void BindHighRes(py::module_& m) {
    py::class_<FineResult> fine(m, "FineStructure", R"doc(The fine isotopic structure.

What fine_structure() and fine_structures() return: every isotopologue up to the coverage
(or above the threshold) by mass, with its exact m/z (mass in Da for a neutral molecule)
and probability, and, when asked for, its isotope composition ("13C2 15N"; "" for the
all-most-abundant one). The arrays are read-only views of the result's own memory.
)doc");
    AddSubjectProperties(fine);
    fine.def_property_readonly(
            "mz",
            [](py::object self) { return DoubleView(self.cast<const FineResult&>().mz, self); },
            "Isotopologue m/z (Da for a neutral molecule), float64, ascending.")
        .def_property_readonly(
            "probability",
            [](py::object self) {
                return DoubleView(self.cast<const FineResult&>().probability, self);
            },
            "Each isotopologue's probability (all isotopologues of the formula sum to 1).")
        .def_property_readonly(
            "composition",
            [](py::object self) { return CompositionView(self.cast<const FineResult&>(), self); },
            "The isotopes other than each element's most abundant one ('13C2 15N'), a numpy "
            "str array; None unless compositions=True was given.")
        .def_readonly("total_probability", &FineResult::totalProbability,
                      "The sum of the listed probabilities (at least the coverage).")
        .def_property_readonly(
            "coverage",
            [](const FineResult& r) -> py::object {
                if (r.limit.kind != FineLimitKind::Coverage) return py::none();
                return py::float_(r.limit.value);
            },
            "The coverage asked for, or None for a threshold.")
        .def_property_readonly(
            "threshold",
            [](const FineResult& r) -> py::object {
                if (r.limit.kind != FineLimitKind::Threshold) return py::none();
                return py::float_(r.limit.value);
            },
            "The threshold asked for, or None for a coverage.")
        .def("__len__", [](const FineResult& r) { return r.mz.size(); })
        .def("__repr__",
             [](const FineResult& r) {
                 std::string text = "<quarvex.FineStructure " + r.formula;
                 if (!r.ion.empty()) text += " " + r.ion;
                 if (!r.error.empty()) return text + ": " + r.error + ">";
                 return text + ": " + std::to_string(r.mz.size()) + " isotopologues>";
             })
        .def(py::pickle(&FineState, &FineFromState));

    py::class_<HighResResult> centroids(m, "Centroids", R"doc(Centroids at a resolving power.

What centroids() and centroids_many() return, and Profile.centroids: the peaks a peak
picker reports from the profile, by m/z, with intensities in % of the tallest centroid and
the isotopologues that make up each one.
)doc");
    AddSubjectProperties(centroids);
    AddPowerProperties(centroids);
    centroids
        .def_property_readonly(
            "mz",
            [](py::object self) {
                return DoubleView(self.cast<const HighResResult&>().centroidMz, self);
            },
            "Centroid m/z (Da for a neutral molecule), float64, ascending.")
        .def_property_readonly(
            "intensity",
            [](py::object self) {
                return DoubleView(self.cast<const HighResResult&>().centroidIntensity, self);
            },
            "Centroid heights in % of the tallest (100).")
        .def_property_readonly(
            "parts",
            [](const HighResResult& r) {
                py::list list(r.parts.size());
                for (std::size_t i = 0; i < r.parts.size(); ++i) list[i] = PartsList(r.parts[i]);
                return list;
            },
            "Per centroid, the isotopologues making up most of it, largest first: "
            "[('', 0.93), ('13C', 0.07)] ('' for the monoisotopic one), shares of 1.")
        .def_property_readonly(
            "composition",
            [](const HighResResult& r) {
                py::list list(r.parts.size());
                for (std::size_t i = 0; i < r.parts.size(); ++i) list[i] = PartsText(r.parts[i]);
                return list;
            },
            "Per centroid, its parts as quarvex-cli's csv writes them: "
            "'13C2 (71%); 13C 15N (18%)'.")
        .def("__len__", [](const HighResResult& r) { return r.centroidMz.size(); })
        .def("__repr__",
             [](const HighResResult& r) {
                 std::string text = "<quarvex.Centroids " + r.formula;
                 if (!r.ion.empty()) text += " " + r.ion;
                 if (!r.error.empty()) return text + ": " + r.error + ">";
                 return text + ": " + std::to_string(r.centroidMz.size()) + " centroids>";
             })
        .def(py::pickle(&HighResState, &HighResFromState));

    py::class_<ProfileResult> profile(m, "Profile", R"doc(The profile at a resolving power.

What profile() returns: the sum of Gaussian peaks, one per isotopologue (or bin), sampled on
an even m/z grid, ten points per peak width at the lightest peak, with intensities in % of
the tallest point; and its centroids (.centroids).
)doc");
    AddSubjectProperties(profile);
    AddPowerProperties(profile);
    profile
        .def_property_readonly(
            "mz",
            [](py::object self) {
                return DoubleView(self.cast<const ProfileResult&>().profileMz, self);
            },
            "The sampled m/z (Da for a neutral molecule), float64, ascending.")
        .def_property_readonly(
            "intensity",
            [](py::object self) {
                return DoubleView(self.cast<const ProfileResult&>().profileIntensity, self);
            },
            "The curve in % of its tallest point.")
        .def_property_readonly(
            "centroids", [](const ProfileResult& r) { return CentroidsOf(r); },
            "The profile's centroids (a Centroids).")
        .def_property_readonly(
            "method",
            [](const ProfileResult& r) {
                return r.method == ProfileMethod::Binned ? "binned" : "isotopologues";
            },
            "How the curve was made: 'isotopologues' (each one a Gaussian) or 'binned'.")
        .def("__len__", [](const ProfileResult& r) { return r.profileMz.size(); })
        .def("__repr__",
             [](const ProfileResult& r) {
                 std::string text = "<quarvex.Profile " + r.formula;
                 if (!r.ion.empty()) text += " " + r.ion;
                 if (!r.error.empty()) return text + ": " + r.error + ">";
                 return text + ": " + std::to_string(r.profileMz.size()) + " points>";
             })
        .def(py::pickle([](const ProfileResult& r) { return HighResState(r); },
                        [](const py::tuple& t) {
                            ProfileResult r;
                            static_cast<HighResResult&>(r) = HighResFromState(t);
                            return r;
                        }));

    m.def("_fine_structure", &FineCall);
    m.def("_fine_structures", &FineBatchCall);
    m.def("_centroids", [](py::handle formula, py::handle resolution, py::handle instrument,
                           py::handle ion, py::handle charge) {
        return py::cast(HighResCall(formula, resolution, instrument, ion, charge, false));
    });
    m.def("_centroids_many", &CentroidsBatchCall);
    m.def("_profile", [](py::handle formula, py::handle resolution, py::handle instrument,
                         py::handle ion, py::handle charge) {
        ProfileResult result;
        static_cast<HighResResult&>(result) =
            HighResCall(formula, resolution, instrument, ion, charge, true);
        return py::cast(std::move(result));
    });
}

}  // namespace quarvex::python
