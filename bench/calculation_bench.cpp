// SPDX-License-Identifier: MIT
// Whole calculation runs (edit texts in, expansion, parse, pattern, weight summary) on a batch
// of 10,000 generated small-molecule formulas, as a user pasting a list would cause.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/calculation.h"
#include "engine/display.h"

namespace quarvex {
namespace {

// Hands out one formula and the default limit; everything shown is dropped.
class NullDisplay final : public CalculationDisplay {
public:
    const std::string* formula = nullptr;
    long long peaks = 0;

    void GetEditTexts(std::string& formulaText, std::string& intensityLimit) override {
        formulaText = *formula;
        intensityLimit = "0.000001";
    }
    void SetLabelText(int, std::string_view) override {}
    void ClearSummary() override {}
    void AddSummaryLine(std::string_view) override {}
    void DeleteAllRows() override {}
    void InsertRow(std::string_view) override {}
    void FillPeakTable(const IsotopePeak*, int count, float) override { peaks += count; }
    void SortByNumber(int, bool) override {}
    void ClearPeakLines() override {}
    void ShowMessage(std::string_view, std::string_view) override {}
    void Repaint() override {}
};

// A fixed sequence (own generator, so that every standard library gives the same formulas):
// C5-40 H5-80 N0-6 O0-10 S0-2, absent elements left out, present ones always with a count,
// as in "C23H41N2O5S1".
std::vector<std::string> SmallMolecules(int n) {
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    const auto next = [&x](int lo, int hi) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return lo + static_cast<int>(x % static_cast<std::uint64_t>(hi - lo + 1));
    };
    std::vector<std::string> formulas;
    formulas.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string f;
        const auto add = [&f](const char* symbol, int count) {
            if (count > 0) f += symbol + std::to_string(count);
        };
        add("C", next(5, 40));
        add("H", next(5, 80));
        add("N", next(0, 6));
        add("O", next(0, 10));
        add("S", next(0, 2));
        formulas.push_back(std::move(f));
    }
    return formulas;
}

void SmallMoleculeBatch(benchmark::State& state) {
    const std::vector<std::string> formulas = SmallMolecules(10000);
    CalculationState calculation;
    NullDisplay display;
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

}  // namespace
}  // namespace quarvex
