// SPDX-License-Identifier: MIT
// The isotope convolution alone, production against the step-by-step reference, on molecules
// from benzene to a synthetic 160,000-atom formula, at the default limit ("0.000001").
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/tables.h"
#include "tests/support/literal_convolution.h"

namespace quarvex {
namespace {

struct Molecule {
    const char* name;
    std::vector<std::pair<const char*, int>> atoms;
};

const Molecule kBenzene{"C6H6", {{"C", 6}, {"H", 6}}};
const Molecule kCaffeine{"caffeine", {{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}}};
const Molecule kInsulin{"insulin", {{"C", 257}, {"H", 383}, {"N", 65}, {"O", 77}, {"S", 6}}};
const Molecule kAlbumin{"albumin", {{"C", 2934}, {"H", 4615}, {"N", 781}, {"O", 897}, {"S", 39}}};
const Molecule kAntibody{"antibody",
                         {{"C", 6464}, {"H", 9950}, {"N", 1706}, {"O", 2014}, {"S", 44}}};
const Molecule kHuge{"C50000H80000N14000O15000S400",
                     {{"C", 50000}, {"H", 80000}, {"N", 14000}, {"O", 15000}, {"S", 400}}};

std::vector<ElementCount> CountsOf(const Molecule& molecule) {
    std::vector<ElementCount> counts;
    for (const auto& [symbol, n] : molecule.atoms) counts.push_back({FindElement(symbol), n});
    return counts;
}

struct Lists {
    PeakList a{new IsotopePeak[kPeakListCapacity]};
    PeakList b{new IsotopePeak[kPeakListCapacity]};
    IsotopePeak* ptrs[2] = {a.get(), b.get()};
};

const float kDefaultLimit = ReadIntensityLimit("0.000001");

void Report(benchmark::State& state, const ConvolutionResult& result) {
    if (result.outcome != ConvolutionOutcome::Done) state.SkipWithError("convolution failed");
    state.counters["peaks"] = result.nPeaks;
}

void Production(benchmark::State& state, const Molecule* molecule) {
    const std::vector<ElementCount> counts = CountsOf(*molecule);
    Lists lists;
    ConvolutionResult result;
    for (auto _ : state) {
        result = ConvolveIsotopes(counts, kDefaultLimit, lists.ptrs, nullptr);
        benchmark::DoNotOptimize(lists.ptrs[result.list][0]);
        benchmark::ClobberMemory();
    }
    Report(state, result);
}

void Literal(benchmark::State& state, const Molecule* molecule) {
    const std::vector<ElementCount> counts = CountsOf(*molecule);
    Lists lists;
    ConvolutionResult result;
    for (auto _ : state) {
        result = testing::LiteralConvolveIsotopes(counts, kDefaultLimit, lists.ptrs);
        benchmark::DoNotOptimize(lists.ptrs[result.list][0]);
        benchmark::ClobberMemory();
    }
    Report(state, result);
}

#define QUARVEX_CONVOLUTION_PAIR(id, molecule, unit)          \
    BENCHMARK_CAPTURE(Production, id, &molecule)->Unit(unit); \
    BENCHMARK_CAPTURE(Literal, id, &molecule)->Unit(unit)

QUARVEX_CONVOLUTION_PAIR(benzene, kBenzene, benchmark::kMicrosecond);
QUARVEX_CONVOLUTION_PAIR(caffeine, kCaffeine, benchmark::kMicrosecond);
QUARVEX_CONVOLUTION_PAIR(insulin, kInsulin, benchmark::kMicrosecond);
QUARVEX_CONVOLUTION_PAIR(albumin, kAlbumin, benchmark::kMillisecond);
QUARVEX_CONVOLUTION_PAIR(antibody, kAntibody, benchmark::kMillisecond);
BENCHMARK_CAPTURE(Production, huge, &kHuge)->Unit(benchmark::kMillisecond);
// About twelve seconds a run: one iteration is enough to compare.
BENCHMARK_CAPTURE(Literal, huge, &kHuge)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quarvex
