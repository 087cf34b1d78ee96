// SPDX-License-Identifier: MIT
// The progress of a long calculation as a QProgressDialog with Cancel, on the same thread:
// nothing is shown for the first third of a second (most calculations end before); then the
// dialog appears, modal to the window, and every report updates it and lets Qt handle the
// waiting events, so the window is repainted and Cancel can be pressed. Until the dialog is
// shown the user's input waits (no command can start while a calculation runs).
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

#include "platform/progress.h"

namespace quarvex::platform {

class QtProgressMeter final : public ProgressMeter {
  public:
    static constexpr int kDelayMs = 333;  // before the dialog is shown
    static constexpr int kSteps = 1000;   // resolution of the bar

    explicit QtProgressMeter(QWidget* owner = nullptr) : m_pOwner(owner) {}
    ~QtProgressMeter() override;
    void SetOwner(QWidget* owner) { m_pOwner = owner; }

    void Begin() override;
    bool Report(long long done, long long total) override;
    void End() override;

    // The dialog while it is shown, else null.
    QProgressDialog* Dialog() const { return m_pDialog.get(); }

  private:
    QPointer<QWidget> m_pOwner;
    QElapsedTimer m_timer;
    std::unique_ptr<QProgressDialog> m_pDialog;
    bool m_bCancelled = false;
};

}  // namespace quarvex::platform
