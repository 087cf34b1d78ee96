// SPDX-License-Identifier: MIT
// The platform's file dialogs: the save dialog of SaveAs. platform/qt shows a QFileDialog,
// platform/memory answers with queued paths.
#pragma once

#include <string>

namespace quarvex::platform {

struct SaveDialogRequest {
    std::string defaultExtension;  // appended (after a dot) to a name typed without one
    std::string fileName;          // the proposed name
    // The folder the dialog opens in; empty: the user's documents folder (else home).
    std::string directory;
    // Description and pattern pairs, each ended by '|':
    // "All Files (*.*)|*.*|Text files (*.txt)|*.txt|"
    std::string filter;
    bool overwritePrompt = true;  // the user confirms before an existing file is replaced
    bool hideReadOnly = true;     // no "open as read-only" choice
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Shows the save dialog modally. True with the chosen full path in `path` when the user
    // confirmed; false when cancelled.
    virtual bool GetSaveFileName(const SaveDialogRequest& request, std::string& path) = 0;
};

}  // namespace quarvex::platform
