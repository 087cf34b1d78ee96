// SPDX-License-Identifier: MIT
#include "platform/qt/qt_printer.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QScreen>

namespace quarvex::platform {

std::unique_ptr<QtPrinterDevice> MakeQtPrinterDevice(std::unique_ptr<QPrinter> printer) {
    std::shared_ptr<QPrinter> owner(std::move(printer));
    QPrinter& device = *owner;
    return std::make_unique<QtPrinterDevice>(
        device, owner,
        [](QPagedPaintDevice& paged, const QString& name) {
            static_cast<QPrinter&>(paged).setDocName(name);
        },
        false);
}

QtPrintDialogs::QtPrintDialogs(QWidget* mainWindow, ExecFunction exec)
    : m_pMainWindow(mainWindow), m_exec(std::move(exec)) {}

PrintDialogResult QtPrintDialogs::ShowPrintDialog(PrintDialogRequest& request,
                                                  std::unique_ptr<PrinterDevice>& printer) {
    auto qprinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (request.pDevMode && request.pDevMode->hasOrientation) {
        qprinter->setPageOrientation(request.pDevMode->orientation == DevMode::kLandscape
                                         ? QPageLayout::Landscape
                                         : QPageLayout::Portrait);
    }
    QPrintDialog dialog(qprinter.get(), request.ownedByMainWindow ? m_pMainWindow : nullptr);
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    if (request.noSelection) options &= ~QAbstractPrintDialog::PrintSelection;
    if (request.noPageNumbers || !request.offerPageRange) {
        options &= ~QAbstractPrintDialog::PrintPageRange;
    }
    // Printing to a file stays on offer whatever the request says: on a machine without a
    // printer a PDF file is the only way to print.
    options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    if (request.offerPageRange && !request.noPageNumbers) {
        dialog.setMinMax(request.minPage, request.maxPage);
        qprinter->setFromTo(request.fromPage, request.toPage);
    }
    const int result = m_exec ? m_exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return PrintDialogResult::Cancelled;
    if (!qprinter->isValid()) return PrintDialogResult::Failed;
    if (request.pDevMode) {
        request.pDevMode->hasOrientation = true;
        request.pDevMode->orientation =
            qprinter->pageLayout().orientation() == QPageLayout::Landscape ? DevMode::kLandscape
                                                                           : DevMode::kPortrait;
    }
    if (request.offerPageRange && qprinter->fromPage() > 0) {
        request.fromPage = qprinter->fromPage();
        request.toPage = qprinter->toPage();
    }
    // "Print to File": each document would replace the file named here.
    const bool toFile =
        qprinter->outputFormat() == QPrinter::PdfFormat || !qprinter->outputFileName().isEmpty();
    std::unique_ptr<QtPrinterDevice> device = MakeQtPrinterDevice(std::move(qprinter));
    device->SetPrintsToFile(toFile);
    printer = std::move(device);
    return PrintDialogResult::Printer;
}

int QtPrintDialogs::ScreenLogPixelsY() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 0;
}

}  // namespace quarvex::platform
