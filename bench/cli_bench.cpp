// SPDX-License-Identifier: MIT
// quarvex-cli end to end in-process: 10,000 generated small-molecule formulas from standard
// input through --format csv (and the other formats for comparison); the same with a fixed
// label; a library of 10,000 compounds x 3 adducts at R = 60,000 in each library format.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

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

void RunFormat(benchmark::State& state, const char* format, const char* label = nullptr) {
    const std::string input = quarvex::bench::FormulaGenerator().Lines(kFormulas);
    // One thread: the figures in docs/benchmarks.md are of one (--jobs has its own script).
    std::vector<const char*> argv = {"quarvex-cli", "--jobs", "1", "--format", format};
    if (label) {  // every generated formula has carbon
        argv.push_back("--label");
        argv.push_back(label);
    }
    argv.push_back("-");
    size_t bytes = 0;
    for (auto _ : state) {
        std::istringstream in(input);
        CountingBuffer sink;
        std::ostream out(&sink);
        std::ostringstream err;
        const int status =
            quarvex::cli::RunQuarvexCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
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
// A fixed label against the natural molecules above: the labelled position is one more row.
void BM_CliCsvLabelled(benchmark::State& state) { RunFormat(state, "csv", "13C1"); }

// --library: the generated formulas' first 10,000 as compounds, each as [M+H]+, [M+Na]+ and
// [M-H]-, centroids at R = 60,000.
void RunLibrary(benchmark::State& state, const char* format) {
    const std::string path = "/tmp/quarvex-library-bench.csv";
    {
        std::istringstream formulas(quarvex::bench::FormulaGenerator().Lines(kFormulas));
        std::ofstream file(path);
        file << "name,formula,ions\n";
        int i = 0;
        for (std::string formula; std::getline(formulas, formula);) {
            file << 'c' << i++ << ',' << formula << ",[M+H]+;[M+Na]+;[M-H]-\n";
        }
    }
    const char* argv[] = {"quarvex-cli", "--library", path.c_str(), "--resolution",
                          "60000",       "--format",  format};
    size_t bytes = 0;
    for (auto _ : state) {
        std::istringstream in;
        CountingBuffer sink;
        std::ostream out(&sink);
        std::ostringstream err;
        const int status = quarvex::cli::RunQuarvexCli(7, argv, in, out, err);
        if (status != 0) state.SkipWithError("a compound failed");
        bytes = sink.bytes;
        benchmark::DoNotOptimize(bytes);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kFormulas * 3);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
void BM_LibraryCsv(benchmark::State& state) { RunLibrary(state, "csv"); }
void BM_LibraryMsp(benchmark::State& state) { RunLibrary(state, "msp"); }
void BM_LibraryMgf(benchmark::State& state) { RunLibrary(state, "mgf"); }

}  // namespace

BENCHMARK(BM_CliCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCsvLabelled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryMsp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryMgf)->Unit(benchmark::kMillisecond);
