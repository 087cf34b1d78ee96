// SPDX-License-Identifier: MIT
#include "app/spectrum_commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "spectrum/spectrum_plot.h"

namespace quarvex {

void PrintSpectrum(const QuarvexDlgCore& dlg, platform::PrintDialogs& dialogs) {
    platform::PrintDialogRequest request;
    request.ownedByMainWindow = false;
    request.offerPageRange = true;
    request.fromPage = 1;
    request.toPage = 1;
    request.minPage = 1;
    request.maxPage = 1;
    std::unique_ptr<platform::PrinterDevice> printer;
    if (dialogs.ShowPrintDialog(request, printer) != platform::PrintDialogResult::Printer ||
        !printer) {
        return;
    }
    // The job's results are not checked: a printer that fails prints nothing more. The
    // page loop runs to the last page of the range, which the dialog keeps within 1 to 1;
    // a range that came back wider still prints the one page there is.
    const int lastPage = std::min(request.toPage, request.maxPage);
    printer->StartDoc(kSpectrumDocumentName);
    for (int page = 1; page <= lastPage; ++page) {
        printer->StartPage();
        DrawSpectrum(*printer, dlg.PlotSource());
        printer->EndPage();
    }
    printer->EndDoc();
}

void CopySpectrumPicture(const QuarvexDlgCore& dlg, platform::PictureRecorder& recorder,
                         platform::Clipboard& clipboard) {
    const std::vector<platform::ClipboardFormat> formats =
        recorder.Record([&](platform::DrawingDevice& dc) { DrawSpectrum(dc, dlg.PlotSource()); });
    if (formats.empty()) return;
    clipboard.SetData(formats);
}

std::string ProposedReportName(std::string_view typedFormula) {
    std::string name = kReportNamePrefix;
    for (const char c : typedFormula) name += c == '/' || c == '\0' ? '_' : c;
    return name;
}

void SaveReportAs(QuarvexDlgCore& dlg, platform::FileDialogs& dialogs) {
    platform::SaveDialogRequest request;
    request.defaultExtension = "txt";
    request.fileName = ProposedReportName(dlg.m_calc.m_strTypedFormula);
    request.filter = kReportFilter;
    request.overwritePrompt = true;
    request.hideReadOnly = true;
    request.directory = dlg.m_strLastReportFolder;
    std::string path;
    if (!dialogs.GetSaveFileName(request, path)) return;
    if (dlg.WriteReport(path)) {
        dlg.m_strLastReportFolder = std::filesystem::path(path).parent_path().string();
    }
}

void CopyTable(const QuarvexDlgCore& dlg, platform::Clipboard& clipboard) {
    clipboard.SetData({{"text/plain", dlg.CopyTableText()}});
}

}  // namespace quarvex
