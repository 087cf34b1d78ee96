// SPDX-License-Identifier: MIT
// Labelled molecules against their natural selves: the unit pattern (UnitCalculator, formula
// text to peaks and weights) and the fine structure, each with the labels applied inside the
// timed loop; enrichments on their own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fine_structure.h"
#include "engine/formula.h"
#include "engine/labels.h"
#include "engine/unit_pattern.h"

namespace quarvex {
namespace {

struct Molecule {
    const char* formula;
    const char* labels;  // "" for the natural molecule
};

// Natural and labelled, the labels as users give them: 13C6-glucose, 13C3-caffeine (an
// internal standard), SILAC lysine's 13C6 15N2 on insulin and on albumin.
const Molecule kGlucose{"C6H12O6", ""};
const Molecule kGlucose13C6{"C6H12O6", "13C6"};
const Molecule kCaffeine{"C8H10N4O2", ""};
const Molecule kCaffeine13C3{"C8H10N4O2", "13C3"};
const Molecule kInsulin{"C257H383N65O77S6", ""};
const Molecule kInsulinSilac{"C257H383N65O77S6", "13C6, 15N2"};
const Molecule kAlbumin{"C2934H4615N781O897S39", ""};
const Molecule kAlbuminSilac{"C2934H4615N781O897S39", "13C6, 15N2"};
// Enrichments: every atom of an element at a new distribution.
const Molecule kGlucose13C99{"C6H12O6", "13C=99"};
const Molecule kGlucose13C50{"C6H12O6", "13C=50"};  // the widest carbon distribution
const Molecule kInsulin15N99{"C257H383N65O77S6", "15N=99"};
const Molecule kAlbumin15N99{"C2934H4615N781O897S39", "15N=99"};
const Molecule kInsulin13C99{"C257H383N65O77S6", "13C=99"};

Labelling LabellingOf(const Molecule& m) {
    Labelling labelling;
    std::string error;
    if (!ParseLabelling(m.labels, labelling, error)) std::abort();
    return labelling;
}

// The whole unit-resolution calculation at the default limit.
void UnitPattern(benchmark::State& state, Molecule m) {
    UnitCalculator calculator;
    const Labelling labelling = LabellingOf(m);
    if (!labelling.Empty()) calculator.SetIsotopes(IsotopeTable::BuiltIn(), labelling);
    const float limit = ReadIntensityLimit("0.000001");
    UnitResult result;
    for (auto _ : state) {
        if (!calculator.Calculate(m.formula, limit, kNeutral, result))
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(result.peaks.data());
    }
    state.counters["peaks"] = static_cast<double>(result.peaks.size());
}

// The fine structure at coverage 0.999, the formula read and the labels applied each time.
void FinePattern(benchmark::State& state, Molecule m) {
    const Labelling labelling = LabellingOf(m);
    const FineLimit limit{FineLimitKind::Coverage, 0.999};
    FineStructure fine;
    LabelledFormula labelled;
    Formula formula;
    std::string error;
    for (auto _ : state) {
        formula.Read(m.formula);
        HighResOutcome outcome;
        if (labelling.Empty()) {
            outcome = ComputeFineStructure(formula.Counts(), limit, fine, error);
        } else {
            if (!labelled.Apply(IsotopeTable::BuiltIn(), labelling, formula.Counts(), error))
                state.SkipWithError(error.c_str());
            outcome =
                ComputeFineStructure(labelled.Counts(), limit, fine, error, {}, labelled.Table());
        }
        if (outcome != HighResOutcome::Done) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(fine.Peaks().data());
    }
    state.counters["isotopologues"] = static_cast<double>(fine.Peaks().size());
}

// The labels applied alone: the counts and the added rows, no pattern.
void ApplyLabels(benchmark::State& state, Molecule m) {
    const Labelling labelling = LabellingOf(m);
    Formula formula(m.formula);
    LabelledFormula labelled;
    std::string error;
    for (auto _ : state) {
        if (!labelled.Apply(IsotopeTable::BuiltIn(), labelling, formula.Counts(), error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(labelled.Counts().data());
    }
}

BENCHMARK_CAPTURE(ApplyLabels, glucose_13C6, kGlucose13C6);
BENCHMARK_CAPTURE(ApplyLabels, insulin_13C6_15N2, kInsulinSilac);
BENCHMARK_CAPTURE(ApplyLabels, insulin_15N_99, kInsulin15N99);

BENCHMARK_CAPTURE(UnitPattern, glucose, kGlucose);
BENCHMARK_CAPTURE(UnitPattern, glucose_13C6, kGlucose13C6);
BENCHMARK_CAPTURE(UnitPattern, caffeine, kCaffeine);
BENCHMARK_CAPTURE(UnitPattern, caffeine_13C3, kCaffeine13C3);
BENCHMARK_CAPTURE(UnitPattern, insulin, kInsulin);
BENCHMARK_CAPTURE(UnitPattern, insulin_13C6_15N2, kInsulinSilac);
BENCHMARK_CAPTURE(UnitPattern, albumin, kAlbumin)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UnitPattern, albumin_13C6_15N2, kAlbuminSilac)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(FinePattern, glucose, kGlucose);
BENCHMARK_CAPTURE(FinePattern, glucose_13C6, kGlucose13C6);
BENCHMARK_CAPTURE(FinePattern, caffeine, kCaffeine);
BENCHMARK_CAPTURE(FinePattern, caffeine_13C3, kCaffeine13C3);
BENCHMARK_CAPTURE(FinePattern, insulin, kInsulin)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FinePattern, insulin_13C6_15N2, kInsulinSilac)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(UnitPattern, glucose_13C_99, kGlucose13C99);
BENCHMARK_CAPTURE(UnitPattern, glucose_13C_50, kGlucose13C50);
BENCHMARK_CAPTURE(UnitPattern, insulin_15N_99, kInsulin15N99);
BENCHMARK_CAPTURE(UnitPattern, insulin_13C_99, kInsulin13C99);
BENCHMARK_CAPTURE(UnitPattern, albumin_15N_99, kAlbumin15N99)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FinePattern, glucose_13C_50, kGlucose13C50);
BENCHMARK_CAPTURE(FinePattern, insulin_15N_99, kInsulin15N99)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FinePattern, insulin_13C_99, kInsulin13C99)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvex
