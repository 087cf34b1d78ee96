// SPDX-License-Identifier: MIT
// The window on the offscreen platform: Calculate until the rows are filled and the window
// is repainted, and a header-click sort of a 5000-row table with its repaint. In-memory
// settings and message boxes, so nothing is written and nothing waits for a click.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "app/dialog_ids.h"
#include "app/quarvex_dlg.h"
#include "platform/memory/memory_clipboard.h"
#include "platform/memory/memory_message_boxes.h"
#include "platform/memory/memory_settings.h"
#include "platform/qt/qt_list_view.h"

namespace {

using quarvex::CQuarvexDlg;

struct Window {
    quarvex::platform::MemorySettings settings;
    quarvex::platform::MemoryMessageBoxes messages;
    quarvex::platform::MemoryClipboard clipboard;
    std::unique_ptr<CQuarvexDlg> dlg;

    Window() {
        quarvex::QuarvexServices services;
        services.pSettings = &settings;
        services.pMessages = &messages;
        services.pClipboard = &clipboard;
        dlg = std::make_unique<CQuarvexDlg>(services);
        dlg->show();
        while (!dlg->Initialized()) QCoreApplication::processEvents();
    }
};

// Calculate: the edit's text through the whole calculation into the rows, the labels and
// the summary, then the window painted (list, labels and plot).
void Calculate(benchmark::State& state, const char* formula) {
    Window window;
    window.dlg->Controls()
        .Item<QLineEdit>(quarvex::IDC_FORMULA)
        ->setText(QString::fromLatin1(formula));
    for (auto _ : state) {
        window.dlg->OnCommand(quarvex::IDC_CALCULATE);
        window.dlg->repaint();
    }
    state.counters["rows"] = window.dlg->ResultsList().GetItemCount();
    if (!window.messages.Messages().empty()) state.SkipWithError("a message box appeared");
}
BENCHMARK_CAPTURE(Calculate, benzene_12_atoms, "C6H6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, insulin_788_atoms, "C257H383N65O77S6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, albumin_9266_atoms, "C2934H4615N781O897S39")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Calculate, polymer_10000_atoms, "C3333H6667")->Unit(benchmark::kMillisecond);

// A click on the "Intensity" header of a 5000-row table whose rows stand in a random order
// (refilled, untimed, before each click), and the repaint.
void HeaderClickSort5000(benchmark::State& state) {
    Window window;
    quarvex::platform::QtListView& list = window.dlg->ResultsList();
    constexpr int kRows = 5000;
    std::mt19937 random(20240517);
    std::uniform_real_distribution<double> intensity(0.0, 100.0);
    std::vector<std::array<std::string, 3>> rows;
    char text[64];
    for (int i = 0; i < kRows; ++i) {
        std::array<std::string, 3> row;
        std::snprintf(text, sizeof text, "%1.6f", 1000.0 + i * 1.00335);
        row[0] = text;
        const double value = intensity(random);
        std::snprintf(text, sizeof text, "%1.6f", value);
        row[1] = text;
        row[2] = std::string(static_cast<size_t>(value * 60 / 100 + 0.5), '*');
        rows.push_back(row);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(rows.begin(), rows.end(), random);
        list.DeleteAllItems();
        for (int i = 0; i < kRows; ++i) {
            const auto& row = rows[static_cast<size_t>(i)];
            list.InsertItem(i, row[0]);
            list.SetItemText(i, 1, row[1]);
            list.SetItemText(i, 2, row[2]);
        }
        window.dlg->Core().m_list.sortColumn = 0;  // so that the click sorts ascending
        window.dlg->repaint();
        state.ResumeTiming();
        window.dlg->OnHeaderItemClick(1);
        window.dlg->repaint();
    }
    state.counters["rows"] = list.GetItemCount();
}
BENCHMARK(HeaderClickSort5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;  // never the user's settings
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
