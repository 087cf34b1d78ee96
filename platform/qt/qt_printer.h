// SPDX-License-Identifier: MIT
// The print dialog over QPrintDialog and QPrinter: a real printer through CUPS where there
// is one, or a PDF file (kept on offer, since many machines have no printer). The dialog
// starts from the orientation block it is given and writes the user's choice back into it.
#pragma once

#include <QPrinter>
#include <functional>
#include <memory>

#include "platform/printer.h"
#include "platform/qt/qt_printer_device.h"

class QPrintDialog;
class QWidget;

namespace quarvex::platform {

// The printer of a print dialog: the QPrinter the user set up, as a drawing device.
std::unique_ptr<QtPrinterDevice> MakeQtPrinterDevice(std::unique_ptr<QPrinter> printer);

class QtPrintDialogs final : public PrintDialogs {
  public:
    // Runs the dialog and returns its result code (QDialog::Accepted or Rejected); the
    // tests answer it without showing it.
    using ExecFunction = std::function<int(QPrintDialog&)>;

    // `mainWindow` owns the dialogs that ask for an owner; may be null.
    explicit QtPrintDialogs(QWidget* mainWindow, ExecFunction exec = nullptr);

    PrintDialogResult ShowPrintDialog(PrintDialogRequest& request,
                                      std::unique_ptr<PrinterDevice>& printer) override;
    int ScreenLogPixelsY() const override;

  private:
    QWidget* m_pMainWindow;
    ExecFunction m_exec;
};

}  // namespace quarvex::platform
