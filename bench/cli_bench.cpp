// SPDX-License-Identifier: MIT
// quarvex-cli end to end in-process: 10,000 generated small-molecule formulas from standard
// input through --format csv (and the other formats for comparison).
#include <benchmark/benchmark.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "bench/formula_gen.h"
#include "cli/quarvex_cli.h"

namespace {

constexpr int kFormulas = 10000;

// Standard output sent to /dev/null: counts the bytes and keeps none.
class CountingBuffer final : public std::streambuf {
  public:
    size_t bytes = 0;

  protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += static_cast<size_t>(n);
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++bytes;
        return traits_type::not_eof(c);
    }
};

void RunFormat(benchmark::State& state, const char* format) {
    const std::string input = quarvex::bench::FormulaGenerator().Lines(kFormulas);
    // One thread: the figures in docs/benchmarks.md are of one (--jobs has its own script).
    const char* argv[] = {"quarvex-cli", "--jobs", "1", "--format", format, "-"};
    size_t bytes = 0;
    for (auto _ : state) {
        std::istringstream in(input);
        CountingBuffer sink;
        std::ostream out(&sink);
        std::ostringstream err;
        const int status = quarvex::cli::RunQuarvexCli(6, argv, in, out, err);
        if (status != 0) state.SkipWithError("a formula failed");
        bytes = sink.bytes;
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kFormulas);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_CliCsv(benchmark::State& state) { RunFormat(state, "csv"); }
void BM_CliJson(benchmark::State& state) { RunFormat(state, "json"); }
void BM_CliTable(benchmark::State& state) { RunFormat(state, "table"); }
void BM_CliReport(benchmark::State& state) { RunFormat(state, "report"); }

}  // namespace

BENCHMARK(BM_CliCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliReport)->Unit(benchmark::kMillisecond);
