// SPDX-License-Identifier: MIT
// The spectrum workbench's work without a window: what one change of molecule, ion or
// resolving power costs (WorkbenchCore::Calculate: the unit pattern, the fine structure drawn
// and the profile with its centroids), and one repaint of the plot (DrawFigure on a device
// that measures text and records nothing), for the molecules of the README's figures.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/memory/recording_device.h"
#include "workbench/workbench_core.h"

namespace quarvex::workbench {
namespace {

struct Case {
    const char* molecule;
    const char* ion;
    double r;
    Instrument instrument;
};

const Case kCases[] = {
    {"C8H10N4O2", "[M+H]+", 500000, Instrument::Orbitrap},         // caffeine
    {"C257H383N65O77S6", "[M+5H]5+", 60000, Instrument::Tof},      // insulin
    {"C2934H4615N781O897S39", "", 100000, Instrument::Tof},        // albumin: 124,000 sticks
    {"C6464H9950N1706O2014S44", "", 100000, Instrument::Tof},      // antibody
    {"C50000H80000N14000O15000S400", "", 10000, Instrument::Tof},  // 159,000-atom assembly
};

void SetUp(WorkbenchCore& core, const Case& c) {
    core.SetMolecule(c.molecule, kNeutral);
    std::string error;
    core.SetIonText(c.ion, error);
    core.SetResolution(c.r, 200, c.instrument);
}

void BM_Calculate(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    WorkbenchCore core;
    SetUp(core, c);
    std::string message;
    for (auto _ : state) benchmark::DoNotOptimize(core.Calculate({}, message));
    state.SetLabel(std::string(c.molecule) + " " + c.ion);
}
BENCHMARK(BM_Calculate)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    WorkbenchCore core;
    SetUp(core, c);
    std::string message;
    core.Calculate({}, message);
    const FigureData& data = core.Figure();
    platform::RecordingDevice dc(1100, 700);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DrawFigure(dc, {0, 0, 760, 560}, data, FigureLayers{}, data.HomeRange()));
    state.SetLabel(std::to_string(data.fineSticks.size()) + " sticks, " +
                   std::to_string(data.profileMz.size()) + " profile points");
}
BENCHMARK(BM_Repaint)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvex::workbench
