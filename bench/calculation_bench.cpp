// SPDX-License-Identifier: MIT
// Whole calculation runs (formula text in, expansion, parse, pattern by mass, weights) on a
// batch of 10,000 generated small-molecule formulas, as a user pasting a list would cause.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/formula_gen.h"
#include "engine/ion.h"
#include "engine/unit_pattern.h"

namespace quarvex {
namespace {

void SmallMoleculeBatch(benchmark::State& state) {
    bench::FormulaGenerator generator;
    std::vector<std::string> formulas;
    for (int i = 0; i < 10000; ++i) formulas.push_back(generator.Next());
    const float limit = ReadIntensityLimit("0.000001");
    UnitCalculator calculator;
    UnitResult result;
    size_t peaks = 0;
    for (auto _ : state) {
        for (const std::string& formula : formulas) {
            calculator.Calculate(formula, limit, kNeutral, result);
            peaks += result.peaks.size();
        }
        benchmark::DoNotOptimize(peaks);
    }
    state.counters["formulas"] = benchmark::Counter(
        static_cast<double>(formulas.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(SmallMoleculeBatch)->Unit(benchmark::kMillisecond);

// The same 10,000 formulas as [M+H]+ ions: the composition made and calculated as a formula,
// and moved to m/z.
void SmallMoleculeIonBatch(benchmark::State& state) {
    bench::FormulaGenerator generator;
    std::vector<std::string> formulas;
    for (int i = 0; i < 10000; ++i) formulas.push_back(generator.Next());
    Ion ion;
    std::string error;
    ParseIon("[M+H]+", ion, error);
    const float limit = ReadIntensityLimit("0.000001");
    UnitCalculator calculator;
    UnitResult result;
    size_t peaks = 0;
    for (auto _ : state) {
        for (const std::string& formula : formulas) {
            calculator.Calculate(formula, ion, limit, result);
            peaks += result.peaks.size();
        }
        benchmark::DoNotOptimize(peaks);
    }
    state.counters["formulas"] = benchmark::Counter(
        static_cast<double>(formulas.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(SmallMoleculeIonBatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvex
