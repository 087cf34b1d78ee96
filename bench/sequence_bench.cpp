// SPDX-License-Identifier: MIT
// Sequences read and expanded to their Hill formula: a 500-residue protein (goal: at most
// 50 µs), the same with modifications, 5,000 and 100,000 residues, a 500-mer of DNA.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/sequence.h"

namespace quarvex {
namespace {

// Residues drawn with their frequency in UniProt (per mille, rounded), from a fixed seed.
std::string Protein(int length, std::uint32_t seed) {
    static const std::string kWeighted = [] {
        const std::pair<char, int> frequency[] = {
            {'A', 83}, {'R', 55}, {'N', 41}, {'D', 55}, {'C', 14}, {'Q', 39}, {'E', 67},
            {'G', 71}, {'H', 23}, {'I', 59}, {'L', 97}, {'K', 58}, {'M', 24}, {'F', 39},
            {'P', 47}, {'S', 66}, {'T', 54}, {'W', 11}, {'Y', 29}, {'V', 69}};
        std::string text;
        for (const auto& [letter, count] : frequency)
            text.append(static_cast<size_t>(count), letter);
        return text;
    }();
    std::mt19937 random(seed);
    std::string protein;
    for (int i = 0; i < length; ++i) protein += kWeighted[random() % kWeighted.size()];
    return protein;
}

void Run(benchmark::State& state, const std::string& text, const SequenceOptions& options) {
    SequenceComposition composition;
    std::string error;
    if (!ParseSequence(text, options, composition, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        ParseSequence(text, options, composition, error);
        benchmark::DoNotOptimize(composition.formula.data());
    }
    state.counters["residues"] = composition.residues;
}

void Protein500(benchmark::State& state) { Run(state, Protein(500, 1), {}); }
BENCHMARK(Protein500)->Unit(benchmark::kMicrosecond);

// Every cysteine carbamidomethylated (fixed), an oxidation after every M and a phosphate on
// every tenth S, T or Y, written in the text; acetylated N-terminus.
void Protein500Modified(benchmark::State& state) {
    const std::string plain = Protein(500, 1);
    std::string text = "[Acetyl]-";
    int sites = 0;
    for (const char c : plain) {
        text += c;
        if (c == 'M') text += "[Oxidation]";
        if ((c == 'S' || c == 'T' || c == 'Y') && ++sites % 10 == 0) text += "[Phospho]";
    }
    SequenceOptions options;
    options.fixedModifications = {"Carbamidomethyl@C"};
    Run(state, text, options);
}
BENCHMARK(Protein500Modified)->Unit(benchmark::kMicrosecond);

void Protein5000(benchmark::State& state) { Run(state, Protein(5000, 2), {}); }
BENCHMARK(Protein5000)->Unit(benchmark::kMicrosecond);

void Protein100000(benchmark::State& state) {
    Run(state, Protein(static_cast<int>(kMaxSequenceResidues), 3), {});
}
BENCHMARK(Protein100000)->Unit(benchmark::kMicrosecond);

void Dna500(benchmark::State& state) {
    std::mt19937 random(4);
    std::string dna;
    for (int i = 0; i < 500; ++i) dna += "ACGT"[random() % 4];
    SequenceOptions options;
    options.kind = SequenceKind::Dna;
    Run(state, dna, options);
}
BENCHMARK(Dna500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarvex
