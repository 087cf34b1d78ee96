// SPDX-License-Identifier: MIT
// The four buttons that send the results out of the window -- Print, Copy Spec, SaveAs and
// Copy table -- over the platform's dialogs, printer, picture recorder and clipboard, so
// that the window and the tests run the same code.
#pragma once

#include <string>
#include <string_view>

#include "app/quarvex_dlg_core.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/picture.h"
#include "platform/printer.h"

namespace quarvex {

// Print: the print dialog (no owner, page range 1 to 1); on a printer, one job named "test"
// with the page plot on its page. Cancelling prints nothing and reports nothing.
void PrintSpectrum(const QuarvexDlgCore& dlg, platform::PrintDialogs& dialogs);

// Copy Spec: the page plot laid out at the screen's size in the screen's font, recorded as
// a picture and put on the clipboard as one entry of all its formats. A clipboard that
// cannot be taken keeps its old content; nothing is reported.
void CopySpectrumPicture(const QuarvexDlgCore& dlg, platform::PictureRecorder& recorder,
                         platform::Clipboard& clipboard);

// SaveAs: the save dialog proposes "iso distribution of " + the typed formula, extension
// txt, with the overwrite confirmation, in the folder of the last report saved in this run
// (before the first: the platform's default, the documents folder); on OK the report is
// written there (a failure shows "Invalid drive or directory"). Cancel does nothing.
void SaveReportAs(QuarvexDlgCore& dlg, platform::FileDialogs& dialogs);
// "iso distribution of " + the typed formula as a file name: a "/" (or NUL) in the formula
// becomes "_", so that the proposal never points into another directory ("C6H6/../x" ->
// "iso distribution of C6H6_.._x").
std::string ProposedReportName(std::string_view typedFormula);

// Copy table: the summary and the rows as text/plain (no terminating NUL). A clipboard
// that cannot be taken keeps its old content; nothing is reported.
void CopyTable(const QuarvexDlgCore& dlg, platform::Clipboard& clipboard);

inline constexpr const char* kSpectrumDocumentName = "test";
inline constexpr const char* kReportNamePrefix = "iso distribution of ";
inline constexpr const char* kReportFilter = "All Files (*.*)|*.*|Text files (*.txt)|*.txt|";

}  // namespace quarvex
