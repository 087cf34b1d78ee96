// SPDX-License-Identifier: MIT
// The slowest texts we know of that fit the formula entry, each through one whole calculation
// run: how long a user waits before the result or the message. Every case is one iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/unit_pattern.h"

namespace quarvex {
namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

void WorstCase(benchmark::State& state, std::string formula, std::string limit) {
    UnitResult result;
    for (auto _ : state) {
        UnitCalculator calculator;
        calculator.Calculate(formula, ReadIntensityLimit(limit.c_str()), kNeutral, result);
    }
    state.counters["peaks"] = static_cast<double>(result.peaks.size());
    state.counters["refused"] = static_cast<double>(result.messages.size());
}

#define WORST_CASE(name, formula, limit) \
    BENCHMARK_CAPTURE(WorstCase, name, formula, limit)->Iterations(1)->Unit(benchmark::kMillisecond)

// Texts: brackets, periods, counts and element lists at the limits of the entry.
WORST_CASE(nested_doubling, Repeat("(", 100) + "C" + Repeat(")2", 100), "0.000001");
WORST_CASE(groups_200, Repeat("(CH3)", 200), "0.000001");
WORST_CASE(periods_200, "C" + Repeat(".2H2O", 200), "0.000001");
WORST_CASE(unmatched_1000, Repeat("(", 1000) + "CH4", "0.000001");
WORST_CASE(elements_80_chars, "HHeLiBeBCNOFNeNaMgAlSiPSClArKCaScTiVCrMnFeCoNiCuZnGaGeAsSeBrKrRb",
           "0");
// 100,000 atoms: organic, and heavy polyisotopic elements, at several limits.
WORST_CASE(C100000_default, "C100000", "0.000001");
WORST_CASE(C100000_zero, "C100000", "0");
WORST_CASE(C100000_negative, "C100000", "-1");
WORST_CASE(C40000H60000_zero, "C40000H60000", "0");
WORST_CASE(O100000_zero, "O100000", "0");
WORST_CASE(Sn100000_default, "Sn100000", "0.000001");
WORST_CASE(Sn100000_zero, "Sn100000", "0");
WORST_CASE(Sn100000_nan, "Sn100000", "nan");
WORST_CASE(Sn20000_default, "Sn20000", "0.000001");
WORST_CASE(Xe100000_zero, "Xe100000", "0");
WORST_CASE(Hg100000_zero, "Hg100000", "0");
WORST_CASE(Cd50000Te50000_default, "Cd50000Te50000", "0.000001");
WORST_CASE(S100000_zero, "S100000", "0");
WORST_CASE(S20000_zero, "S20000", "0");
WORST_CASE(Si100000_zero, "Si100000", "0");
// The largest accepted: a million atoms.
WORST_CASE(C400000H600000_default, "C400000H600000", "0.000001");

}  // namespace
}  // namespace quarvex
