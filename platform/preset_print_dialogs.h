// SPDX-License-Identifier: MIT
// A print "dialog" that shows nothing: it hands over a printer set up beforehand (a PDF file
// named on the command line, a test's printer) the first time it is asked, and fails after.
#pragma once

#include <memory>

#include "platform/printer.h"

namespace quarvex::platform {

class PresetPrintDialogs final : public PrintDialogs {
  public:
    PresetPrintDialogs(std::unique_ptr<PrinterDevice> printer, int screenLogPixelsY)
        : m_printer(std::move(printer)), m_nScreenLogPixelsY(screenLogPixelsY) {}

    PrintDialogResult ShowPrintDialog(PrintDialogRequest&,
                                      std::unique_ptr<PrinterDevice>& printer) override {
        if (!m_printer) return PrintDialogResult::Failed;
        printer = std::move(m_printer);
        return PrintDialogResult::Printer;
    }
    int ScreenLogPixelsY() const override { return m_nScreenLogPixelsY; }

  private:
    std::unique_ptr<PrinterDevice> m_printer;
    int m_nScreenLogPixelsY;
};

}  // namespace quarvex::platform
