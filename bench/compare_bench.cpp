// SPDX-License-Identifier: MIT
// Scoring 1,000 candidate formulas against one measured spectrum at R = 60,000: the patterns
// simulated by the high-resolution engine and compared, as quarvex-cli --compare does; and
// the comparison alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/candidate_formulas.h"
#include "engine/centroids.h"
#include "engine/pattern_compare.h"
#include "tests/support/simple_centroids.h"

namespace {

using namespace quarvex;

// Settings of `ppm` and `noise`, the rest as default.
CompareSettings With(double ppm, double noise) {
    CompareSettings settings;
    settings.ppm = ppm;
    settings.noise = noise;
    return settings;
}

struct Workload {
    std::vector<MeasuredPeak> measured;
    std::vector<bench::CandidateFormula> candidates;
};

// The measured cluster of C12H17Cl2N3O2 [M+H]+ (m/z 306.0771) with noise, and the first
// 1,000 formulas of the candidate space whose [M+H]+ lies within 300 ppm of it.
const Workload& Load() {
    static const Workload workload = [] {
        Workload w;
        test::NoiseModel model;
        model.shiftPpm = 1;
        model.intensityShare = 0.05;
        model.threshold = 0.1;
        model.noisePeaks = 200;
        model.noiseLevel = 0.3;
        w.measured =
            test::SimulateMeasured(test::EngineCentroids("C12H18Cl2N3O2", 1, 60000), model);
        w.candidates = bench::EnumerateCandidates(306.07706, 300, 1);
        if (w.candidates.size() > 1000) w.candidates.resize(1000);
        return w;
    }();
    return workload;
}

std::vector<CandidatePattern> Patterns(const Workload& w, const ResolvingPower& power) {
    std::vector<CandidatePattern> patterns;
    HighResPattern pattern;
    std::string error;
    for (const bench::CandidateFormula& f : w.candidates) {
        CandidatePattern c;
        if (ComputeHighResPattern(f.counts, 1, power, pattern, error) == HighResOutcome::Done) {
            for (const Centroid& centroid : pattern.centroids)
                c.peaks.push_back({centroid.mz, centroid.intensity});
        }
        c.monoisotopicMz = 306.07706 * (1 + f.ppm * 1e-6);
        patterns.push_back(std::move(c));
    }
    return patterns;
}

void BM_Score1000CandidatesAt60000(benchmark::State& state) {
    const Workload& w = Load();
    ResolvingPower power;
    power.r = 60000;
    for (auto _ : state) {
        const std::vector<CandidatePattern> patterns = Patterns(w, power);
        ComparisonWindow window;
        std::vector<CandidateScore> scores;
        std::string error;
        ComparePatterns(w.measured, patterns, With(5, -1), window, scores, error);
        benchmark::DoNotOptimize(BestFirstOrder(scores));
    }
    state.counters["candidates"] = static_cast<double>(w.candidates.size());
}
BENCHMARK(BM_Score1000CandidatesAt60000)->Unit(benchmark::kMillisecond);

void BM_Compare1000PatternsOnly(benchmark::State& state) {
    const Workload& w = Load();
    ResolvingPower power;
    power.r = 60000;
    const std::vector<CandidatePattern> patterns = Patterns(w, power);
    for (auto _ : state) {
        ComparisonWindow window;
        std::vector<CandidateScore> scores;
        std::string error;
        ComparePatterns(w.measured, patterns, With(5, -1), window, scores, error);
        benchmark::DoNotOptimize(scores.data());
    }
}
BENCHMARK(BM_Compare1000PatternsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
