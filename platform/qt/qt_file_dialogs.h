// SPDX-License-Identifier: MIT
// The save dialog over QFileDialog (Qt's own dialog, so that it looks and behaves the same
// on every desktop and can be driven in tests).
#pragma once

#include <QStringList>
#include <functional>

#include "platform/file_dialogs.h"

class QFileDialog;

namespace quarvex::platform {

// "All Files (*.*)|*.*|Text files (*.txt)|*.txt|" as Qt name filters: "All Files (*)",
// "Text files (*.txt)" ("*.*" matches every name, also one without a dot).
QStringList QtNameFilters(const std::string& filter);

// Where a save dialog opens when no folder is asked for: the user's documents folder, or the
// home folder when there is none.
QString DefaultSaveFolder();

class QtFileDialogs final : public FileDialogs {
  public:
    // Runs the dialog and returns its result code; the tests answer it without showing it.
    using ExecFunction = std::function<int(QFileDialog&)>;
    explicit QtFileDialogs(ExecFunction exec = nullptr);

    bool GetSaveFileName(const SaveDialogRequest& request, std::string& path) override;

  private:
    ExecFunction m_exec;
};

}  // namespace quarvex::platform
