// SPDX-License-Identifier: MIT
// Fine structure and profiles against IsoSpec (Debian's libisospec++-dev), in the same run.
// IsoSpec gets the program's own isotope table, normalised per element, as the tests do.
#include <IsoSpec++/fixedEnvelopes.h>
#include <IsoSpec++/isoSpec++.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/centroids.h"
#include "engine/fine_structure.h"
#include "engine/tables.h"

namespace {

using quarvex::ElementCount;

struct Formula {
    const char* name;
    std::vector<std::pair<const char*, int>> atoms;
};

const Formula kFormulas[] = {
    {"caffeine", {{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}}},
    {"insulin", {{"C", 257}, {"H", 383}, {"N", 65}, {"O", 77}, {"S", 6}}},
    {"albumin", {{"C", 2934}, {"H", 4615}, {"N", 781}, {"O", 897}, {"S", 39}}},
    {"antibody", {{"C", 6464}, {"H", 9950}, {"N", 1706}, {"O", 2014}, {"S", 44}}},
    {"assembly", {{"C", 50000}, {"H", 80000}, {"N", 14000}, {"O", 15000}, {"S", 400}}},
    {"caffeine_MH", {{"C", 8}, {"H", 11}, {"N", 4}, {"O", 2}}},
};
constexpr double kCoverages[] = {0.99, 0.999, 0.9999};

std::vector<ElementCount> Counts(const Formula& f) {
    std::vector<ElementCount> counts;
    for (const auto& [symbol, n] : f.atoms)
        counts.push_back(ElementCount{quarvex::FindElement(symbol), n});
    return counts;
}

IsoSpec::Iso PeerIso(const std::vector<ElementCount>& counts) {
    std::vector<int> isotopes;
    std::vector<int> atoms;
    std::vector<double> masses;
    std::vector<double> probabilities;
    for (const ElementCount& c : counts) {
        const quarvex::ElementEntry& entry = quarvex::ElementAt(c.element);
        double sum = 0;
        for (int i = 0; i < entry.isotopeCount; ++i)
            sum += static_cast<double>(entry.isotopes[i].abundance);
        isotopes.push_back(entry.isotopeCount);
        atoms.push_back(c.count);
        for (int i = 0; i < entry.isotopeCount; ++i) {
            masses.push_back(entry.isotopes[i].mass);
            probabilities.push_back(static_cast<double>(entry.isotopes[i].abundance) / sum);
        }
    }
    return IsoSpec::Iso(static_cast<int>(counts.size()), isotopes.data(), atoms.data(),
                        masses.data(), probabilities.data());
}

// Quarvex: the smallest set reaching the coverage, ordered by mass.
void BM_QuarvexFine(benchmark::State& state, const Formula* f, double coverage) {
    const auto counts = Counts(*f);
    size_t n = 0;
    quarvex::FineStructure fine;  // used again, as a window does
    for (auto _ : state) {
        std::string error;
        quarvex::ComputeFineStructure(
            counts, quarvex::FineLimit{quarvex::FineLimitKind::Coverage, coverage}, fine, error);
        n = fine.Peaks().size();
        benchmark::DoNotOptimize(fine.Peaks().data());
    }
    state.counters["isotopologues"] = static_cast<double>(n);
}

// Quarvex streamed: the same smallest set, lightest first, one nominal mass at a time, each
// summed and dropped (kept nothing, as the IsoSpec loops below).
void BM_QuarvexFineStreamed(benchmark::State& state, const Formula* f, double coverage,
                            quarvex::FineOrder order) {
    const auto counts = Counts(*f);
    size_t n = 0;
    quarvex::FineStructure layout;  // used again: its working memory (one nominal mass) is kept
    for (auto _ : state) {
        std::string error;
        double sum = 0;
        n = 0;
        quarvex::StreamFineStructure(
            counts, quarvex::FineLimit{quarvex::FineLimitKind::Coverage, coverage}, layout,
            [&](std::span<const quarvex::FinePeak> peaks) {
                for (const quarvex::FinePeak& p : peaks) sum += p.probability;
                n += peaks.size();
                return true;
            },
            error, {}, order);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["isotopologues"] = static_cast<double>(n);
}

// IsoSpec's layered generator, stopped once the sum reaches the coverage (it streams a small
// superset of the smallest set, in no order).
void BM_IsoSpecLayered(benchmark::State& state, const Formula* f, double coverage) {
    const auto counts = Counts(*f);
    size_t n = 0;
    for (auto _ : state) {
        IsoSpec::IsoLayeredGenerator generator(PeerIso(counts), 1000, 1000, true, coverage);
        double sum = 0;
        n = 0;
        while (sum < coverage && generator.advanceToNextConfiguration()) {
            sum += generator.prob();
            benchmark::DoNotOptimize(generator.mass());
            ++n;
        }
    }
    state.counters["isotopologues"] = static_cast<double>(n);
}

// IsoSpec's optimal total-probability envelope (the smallest set, as Quarvex gives).
void BM_IsoSpecOptimal(benchmark::State& state, const Formula* f, double coverage) {
    const auto counts = Counts(*f);
    size_t n = 0;
    for (auto _ : state) {
        IsoSpec::FixedEnvelope envelope =
            IsoSpec::FixedEnvelope::FromTotalProb(PeerIso(counts), coverage, true);
        n = envelope.confs_no();
        benchmark::DoNotOptimize(envelope.masses());
    }
    state.counters["isotopologues"] = static_cast<double>(n);
}

void BM_QuarvexProfile(benchmark::State& state, const Formula* f, int charge, double r) {
    const auto counts = Counts(*f);
    quarvex::ResolvingPower power;
    power.r = r;
    size_t points = 0;
    for (auto _ : state) {
        quarvex::HighResPattern pattern;
        std::string error;
        quarvex::ComputeHighResPattern(counts, charge, power, pattern, error);
        points = pattern.profileMz.size();
        benchmark::DoNotOptimize(pattern.centroids.data());
    }
    state.counters["points"] = static_cast<double>(points);
}

const Formula* Named(const char* name) {
    for (const Formula& f : kFormulas) {
        if (std::string(f.name) == name) return &f;
    }
    return nullptr;
}

const bool kRegistered = [] {
    for (const char* name : {"caffeine", "insulin", "albumin", "antibody"}) {
        for (const double coverage : kCoverages) {
            const std::string suffix =
                std::string(name) + "/" + std::to_string(coverage).substr(0, 6);
            const bool large = std::string(name) == "antibody";
            auto* q = benchmark::RegisterBenchmark(("Fine/Quarvex/" + suffix).c_str(),
                                                   BM_QuarvexFine, Named(name), coverage);
            auto* s = benchmark::RegisterBenchmark(("Fine/QuarvexStreamed/" + suffix).c_str(),
                                                   BM_QuarvexFineStreamed, Named(name), coverage,
                                                   quarvex::FineOrder::ByMass);
            auto* u = benchmark::RegisterBenchmark(("Fine/QuarvexUnordered/" + suffix).c_str(),
                                                   BM_QuarvexFineStreamed, Named(name), coverage,
                                                   quarvex::FineOrder::AsFound);
            auto* l = benchmark::RegisterBenchmark(("Fine/IsoSpecLayered/" + suffix).c_str(),
                                                   BM_IsoSpecLayered, Named(name), coverage);
            auto* o = benchmark::RegisterBenchmark(("Fine/IsoSpecOptimal/" + suffix).c_str(),
                                                   BM_IsoSpecOptimal, Named(name), coverage);
            for (auto* b : {q, s, u, l, o}) {
                b->Unit(benchmark::kMillisecond);
                if (large) b->Iterations(coverage > 0.9995 ? 1 : 3);
            }
        }
    }
    // The profiles of the npm peer's cases (bench/npm_peer.js): caffeine [M+H]+ at 60,000 and
    // 500,000, insulin, the albumin and the antibody at 100,000, the 159,000-atom assembly at
    // 10,000.
    struct ProfileCase {
        const char* name;
        int charge;
        double r;
    };
    for (const ProfileCase& p :
         {ProfileCase{"caffeine_MH", 1, 60000}, ProfileCase{"caffeine_MH", 1, 500000},
          ProfileCase{"insulin", 0, 100000}, ProfileCase{"albumin", 0, 100000},
          ProfileCase{"antibody", 0, 100000}, ProfileCase{"assembly", 0, 10000}}) {
        benchmark::RegisterBenchmark(("Profile/Quarvex/" + std::string(p.name) + "/" +
                                      std::to_string(static_cast<long>(p.r)))
                                         .c_str(),
                                     BM_QuarvexProfile, Named(p.name), p.charge, p.r)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
