// SPDX-License-Identifier: MIT
// Printing: the platform's print dialog, which hands back a printer as a drawing device,
// and the print job on that device (a real printer, or a PDF file where the platform offers
// one). platform/qt uses QPrintDialog and QPrinter, platform/memory records the job.
#pragma once

#include <memory>
#include <string_view>

#include "platform/drawing_device.h"

namespace quarvex::platform {

// The orientation block that the print dialog starts from: the dialog shows it and writes
// the user's choice back into it.
struct DevMode {
    static constexpr int kPortrait = 1;
    static constexpr int kLandscape = 2;
    bool hasOrientation = false;  // the orientation field is set
    int orientation = 0;          // kPortrait or kLandscape when set
    friend bool operator==(const DevMode&, const DevMode&) = default;
};

// A printer chosen in the print dialog: a drawing device the size of the printable area of
// a page (origin at its top-left corner), and the job's steps. A job that was never started
// prints nothing; destroying the printer ends an open job.
class PrinterDevice : public DrawingDevice {
  public:
    // Each returns false on failure (callers that do not check ignore it).
    virtual bool StartDoc(std::string_view documentName) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    // True for a file the user named in the print dialog (a PDF), which each document
    // replaces; false for a printer, whose documents are jobs one after another.
    virtual bool PrintsToFile() const { return false; }
};

struct PrintDialogRequest {
    // Owner window: none for a dialog of its own, else the main window.
    bool ownedByMainWindow = false;
    // The block the dialog starts from and writes back into; may be null.
    DevMode* pDevMode = nullptr;
    // Page range: offered only when `offerPageRange` is set; the dialog returns the chosen
    // range in fromPage and toPage.
    bool offerPageRange = false;
    int fromPage = 1;
    int toPage = 1;
    int minPage = 1;
    int maxPage = 1;
    // Leave out the selection and page-number choices, and printing to a file.
    bool noSelection = false;
    bool noPageNumbers = false;
    bool disablePrintToFile = false;
};

enum class PrintDialogResult {
    Printer,    // the user chose a printer: `printer` holds it
    Cancelled,  // the user cancelled: no printer
    Failed,     // the dialog could not be shown, or the printer could not be set up
};

class PrintDialogs {
  public:
    virtual ~PrintDialogs() = default;

    // Shows the print dialog modally; on Printer, `printer` receives the chosen device.
    virtual PrintDialogResult ShowPrintDialog(PrintDialogRequest& request,
                                              std::unique_ptr<PrinterDevice>& printer) = 0;
    // The screen's device units per inch, vertically; 0 when there is no screen.
    virtual int ScreenLogPixelsY() const = 0;
};

}  // namespace quarvex::platform
