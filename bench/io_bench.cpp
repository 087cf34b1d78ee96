// SPDX-License-Identifier: MIT
// Reading one spectrum of a 100 MB mzML file by its scan number: through the file's offset
// index (the usual case: converters write indexedmzML), and streamed when the file has no
// index; and listing every spectrum of it (each decoded and centroided for its summary). The
// files are written by the benchmark into the temporary directory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/measured_file.h"
#include "io/mzml.h"
#include "tests/support/mzml_writer.h"

namespace {

using namespace quarvex;

// 640 profile spectra of 10,000 points (64-bit m/z, 32-bit intensity, uncompressed):
// about 100 MB, as a short LC run from an Orbitrap converted by msconvert.
const std::string& RunFile(bool indexed) {
    static std::string paths[2];
    std::string& path = paths[indexed ? 1 : 0];
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() /
            (indexed ? "quarvex_bench_indexed.mzML" : "quarvex_bench_plain.mzML"))
               .string();
    std::vector<test::MzmlSpectrumData> spectra(640);
    for (std::size_t s = 0; s < spectra.size(); ++s) {
        test::MzmlSpectrumData& d = spectra[s];
        d.id = "controllerType=0 controllerNumber=1 scan=" + std::to_string(s + 1);
        d.bProfile = true;
        d.rtMinutes = 0.01 * static_cast<double>(s);
        d.mz.resize(10000);
        d.intensity.resize(10000);
        for (std::size_t i = 0; i < d.mz.size(); ++i) {
            d.mz[i] = 150.0 + 0.085 * static_cast<double>(i);
            d.intensity[i] = 1000.0 + 900.0 * std::sin(0.37 * static_cast<double>(i + s));
        }
    }
    test::MzmlWriteOptions options;
    options.bIndexed = indexed;
    std::ofstream file(path, std::ios::binary);
    test::WriteMzml(spectra, options, [&](const std::string& piece) { file << piece; });
    return path;
}

void ReadByScan(benchmark::State& state, bool indexed) {
    const std::string& path = RunFile(indexed);
    io::SpectrumChoice choice;
    std::string error;
    io::ParseSpectrumChoice("scan=600", choice, error);
    for (auto _ : state) {
        io::MeasuredSpectrum spectrum;
        if (!io::ReadMzmlFile(path, choice, spectrum, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(spectrum.peaks.data());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// One summary per spectrum: the whole file streamed, every array decoded, every profile
// centroided.
void BM_MzmlListSpectra(benchmark::State& state) {
    const std::string& path = RunFile(true);
    for (auto _ : state) {
        std::size_t rows = 0, peaks = 0;
        std::string error;
        io::MeasuredFormat format = io::MeasuredFormat::Mzml;
        const bool ok = io::ListMeasuredFile(
            path,
            [&](const io::SpectrumSummary& row) {
                ++rows;
                peaks += row.nPeaks;
                return true;
            },
            format, error);
        if (!ok || rows != 640) state.SkipWithError(error.empty() ? "not 640 rows" : error.c_str());
        benchmark::DoNotOptimize(peaks);
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_MzmlScanThroughIndex(benchmark::State& state) { ReadByScan(state, true); }
void BM_MzmlScanStreamed(benchmark::State& state) { ReadByScan(state, false); }
BENCHMARK(BM_MzmlScanThroughIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MzmlScanStreamed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MzmlListSpectra)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
