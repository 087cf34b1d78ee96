// SPDX-License-Identifier: MIT
// Whole calculation runs (edit texts in, expansion, parse, pattern, weight summary) on a batch
// of 10,000 generated small-molecule formulas, as a user pasting a list would cause.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/formula_gen.h"
#include "bench/null_display.h"
#include "engine/calculation.h"
#include "engine/ion.h"

namespace quarvex {
namespace {

void SmallMoleculeBatch(benchmark::State& state) {
    bench::FormulaGenerator generator;
    std::vector<std::string> formulas;
    for (int i = 0; i < 10000; ++i) formulas.push_back(generator.Next());
    CalculationState calculation;
    bench::NullDisplay display;
    for (auto _ : state) {
        for (const std::string& formula : formulas) {
            display.formula = &formula;
            calculation.OnCalculate(display);
        }
        benchmark::DoNotOptimize(display.peaks);
    }
    state.counters["formulas"] = benchmark::Counter(
        static_cast<double>(formulas.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(SmallMoleculeBatch)->Unit(benchmark::kMillisecond);

// The same 10,000 formulas as [M+H]+ ions: the composition read, calculated as a formula,
// and moved to m/z.
void SmallMoleculeIonBatch(benchmark::State& state) {
    bench::FormulaGenerator generator;
    std::vector<std::string> formulas;
    for (int i = 0; i < 10000; ++i) formulas.push_back(generator.Next());
    Ion ion;
    std::string error;
    ParseIon("[M+H]+", ion, error);
    CalculationState calculation;
    bench::NullDisplay display;
    std::string composition;
    for (auto _ : state) {
        for (const std::string& formula : formulas) {
            IonComposition(ion, formula, composition, error);
            display.formula = &composition;
            calculation.OnCalculate(display);
            calculation.ShowAsIon(ion, display);
        }
        benchmark::DoNotOptimize(display.peaks);
    }
    state.counters["formulas"] = benchmark::Counter(
        static_cast<double>(formulas.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(SmallMoleculeIonBatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvex
