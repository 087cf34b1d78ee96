// SPDX-License-Identifier: MIT
// The formula finder per query: [M+H]+ at 5 ppm, m/z spread evenly over 100-1000, with the
// eight-element ranges the npm peer is measured with and with the default ranges (which add
// F, I and Si); default rules. The tables are built once, outside the timing (BM_FinderInit
// times that).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/centroids.h"
#include "engine/formula_finder.h"
#include "engine/tables.h"

namespace {

using namespace quarvex;

constexpr const char* kPeerRanges = "C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3";
constexpr int kTargets = 901;  // m/z 100.5, 101.5, ... 1000.5 less a little, never round

FinderIon ProtonatedIon() {
    Ion ion;
    std::string error;
    ParseIon("[M+H]+", ion, error);
    FinderIon finderIon;
    MakeFinderIon(ion, finderIon, error);
    return finderIon;
}

FinderOptions OptionsWith(const char* ranges) {
    FinderOptions options;
    std::string error;
    ParseElementRanges(ranges, options.ranges, error);
    return options;
}

void RunQueries(benchmark::State& state, const char* ranges) {
    FormulaFinder finder;
    std::string error;
    if (!finder.Init(OptionsWith(ranges), error)) state.SkipWithError(error.c_str());
    const FinderIon ion = ProtonatedIon();
    std::vector<FinderCandidate> found;
    std::string message;
    size_t candidates = 0;
    int i = 0;
    for (auto _ : state) {
        const double target = 100.0 + (i % kTargets) * 0.999 + 0.5123;
        ++i;
        finder.Find(target, ion, found, message);
        candidates += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["candidates"] =
        benchmark::Counter(static_cast<double>(candidates), benchmark::Counter::kAvgIterations);
}

void BM_FinderQuery_PeerRanges(benchmark::State& state) { RunQueries(state, kPeerRanges); }
void BM_FinderQuery_DefaultRanges(benchmark::State& state) { RunQueries(state, kDefaultRanges); }

// The three m/z values whose peer figures the README quotes.
void BM_FinderQuery_Named(benchmark::State& state) {
    FormulaFinder finder;
    std::string error;
    finder.Init(OptionsWith(kPeerRanges), error);
    const FinderIon ion = ProtonatedIon();
    const double targets[] = {195.08765, 457.23345, 823.41225};
    const double target = targets[state.range(0)];
    std::vector<FinderCandidate> found;
    std::string message;
    for (auto _ : state) {
        finder.Find(target, ion, found, message);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["candidates"] = static_cast<double>(found.size());
    state.SetLabel(std::to_string(target));
}

void BM_FinderInit(benchmark::State& state) {
    const FinderOptions options = OptionsWith(state.range(0) == 0 ? kPeerRanges : kDefaultRanges);
    for (auto _ : state) {
        FormulaFinder finder;
        std::string error;
        finder.Init(options, error);
        benchmark::DoNotOptimize(&finder);
    }
}

// --find --compare: one search with the peer's ranges, then every candidate simulated as
// [M+H]+ at R = 60,000 and scored against a measured cluster (the engine's centroids of the
// best candidate by mass), ranked by the combination. The search alone is BM_FinderQuery_Named.
void BM_FinderQueryScored(benchmark::State& state) {
    FormulaFinder finder;
    std::string error;
    finder.Init(OptionsWith(kPeerRanges), error);
    const FinderIon ion = ProtonatedIon();
    const double targets[] = {195.08765, 457.23345, 823.41225};
    const double target = targets[state.range(0)];
    std::vector<FinderCandidate> found;
    std::string message;
    finder.Find(target, ion, found, message);
    ResolvingPower power;
    power.r = 60000;
    std::vector<ElementCount> counts = found.front().counts;
    counts.push_back({FindElement("H"), 1});
    HighResPattern pattern;
    ComputeHighResPattern(counts, 1, power, pattern, error);
    std::vector<MeasuredPeak> measured;
    for (const Centroid& c : pattern.centroids) measured.push_back({c.mz, c.intensity * 1e4});
    CompareSettings settings;
    for (auto _ : state) {
        finder.Find(target, ion, found, message);
        if (ScoreFinderCandidates(measured, ion, power, settings, 5, found, error) !=
            FinderScoreOutcome::Done) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["candidates"] = static_cast<double>(found.size());
    state.SetLabel(std::to_string(target));
}

// --find --compare with the default ranges: [M+H]+ at m/z 500.2345 (a typical mass defect)
// and 499.9871 (a halogen-rich one, about ten times the candidates), every candidate
// simulated at R = 60,000 at m/z 200 (Orbitrap) and scored against a measured cluster (the
// engine's centroids of the best candidate by mass), ranked with the prior.
void BM_FinderQueryScoredDefaultRanges(benchmark::State& state) {
    FormulaFinder finder;
    std::string error;
    finder.Init(FinderOptions{}, error);
    const FinderIon ion = ProtonatedIon();
    const double targets[] = {500.2345, 499.9871};
    const double target = targets[state.range(0)];
    std::vector<FinderCandidate> found;
    std::string message;
    finder.Find(target, ion, found, message);
    ResolvingPower power;
    ParseResolvingPower("60000@200", "orbitrap", power, error);
    std::vector<ElementCount> counts = found.front().counts;
    counts.push_back({FindElement("H"), 1});
    HighResPattern pattern;
    ComputeHighResPattern(counts, 1, power, pattern, error);
    std::vector<MeasuredPeak> measured;
    for (const Centroid& c : pattern.centroids) measured.push_back({c.mz, c.intensity * 1e4});
    CompareSettings settings;
    settings.instrument = Instrument::Orbitrap;
    for (auto _ : state) {
        finder.Find(target, ion, found, message);
        if (ScoreFinderCandidates(measured, ion, power, settings, 5, found, error) !=
            FinderScoreOutcome::Done) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["candidates"] = static_cast<double>(found.size());
    state.SetLabel(std::to_string(target));
}

}  // namespace

BENCHMARK(BM_FinderQueryScoredDefaultRanges)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderQueryScored)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderQuery_PeerRanges)->Iterations(kTargets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderQuery_DefaultRanges)->Iterations(kTargets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderQuery_Named)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderInit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
