// SPDX-License-Identifier: MIT
// Any measured peaks against any candidate patterns and settings: Done or BadInput, never a
// crash; a score and a cosine in [0, 1]; the ranking a permutation.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/pattern_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    using namespace quarvex;
    FuzzedDataProvider data(bytes, size);
    CompareSettings settings;
    settings.ppm = data.ConsumeFloatingPointInRange<double>(-1, 50);
    settings.noise = data.ConsumeFloatingPointInRange<double>(-0.5, 1.5);
    std::vector<MeasuredPeak> measured(data.ConsumeIntegralInRange<std::size_t>(0, 40));
    double mz = data.ConsumeFloatingPointInRange<double>(50, 2000);
    for (MeasuredPeak& p : measured) {
        mz += data.ConsumeFloatingPointInRange<double>(0, 2);
        p.mz = mz;
        p.intensity = data.ConsumeFloatingPointInRange<double>(0, 1e7);
    }
    std::vector<CandidatePattern> candidates(data.ConsumeIntegralInRange<std::size_t>(0, 6));
    for (CandidatePattern& c : candidates) {
        c.monoisotopicMz = data.ConsumeFloatingPointInRange<double>(0, 2100);
        c.peaks.resize(data.ConsumeIntegralInRange<std::size_t>(0, 12));
        for (ExpectedPeak& p : c.peaks) {
            p.mz = data.ConsumeFloatingPointInRange<double>(40, 2100);
            p.intensity = data.ConsumeFloatingPointInRange<double>(0, 100);
        }
    }
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    std::string error;
    const CompareOutcome outcome =
        ComparePatterns(measured, candidates, settings, window, scores, error);
    if (outcome == CompareOutcome::BadInput) {
        if (error.empty() || !scores.empty()) std::abort();
        return 0;
    }
    if (scores.size() != candidates.size()) std::abort();
    for (const CandidateScore& s : scores) {
        if (!(s.score >= 0 && s.score <= 1)) std::abort();
        if (!(s.cosine >= 0 && s.cosine <= 1 + 1e-12)) std::abort();
    }
    std::vector<std::size_t> order = BestFirstOrder(scores);
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != i) std::abort();
    }
    return 0;
}
