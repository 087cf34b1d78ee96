// SPDX-License-Identifier: MIT
// The "Print Setup" dialog on screen: template 176 built into widgets, each control's signal
// forwarded to PrintList_Setup, which decides everything; the sample painted through the
// drawing device.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/font_dialogs.h"
#include "platform/qt/dialog_builder.h"
#include "platform/settings_store.h"
#include "printing/print_list_ctrl.h"
#include "printing/print_list_setup.h"

namespace quarvex {

class PrintSetupDialog final : public QDialog, public PrintSetupView {
  public:
    // Builds the dialog on `setup` and runs its initialisation (check boxes, frame, fonts).
    PrintSetupDialog(PrintList_Setup& setup, QWidget* parent);

    // PrintSetupView
    bool IsDlgButtonChecked(int checkBoxId) const override;
    void CheckDlgButton(int checkBoxId, bool checked) override;
    platform::Rect GetControlRect(int controlId) const override;
    void MoveControl(int controlId, const platform::Rect& rect) override;
    void Invalidate() override { update(); }

    const platform::DialogControls& Controls() const { return m_controls; }
    bool Built() const { return m_bBuilt; }

    // OK reads the check boxes back; OK, Cancel, Escape and the close box all end in here,
    // and the options go to the store as the window goes.
    void done(int result) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PrintList_Setup& m_setup;
    platform::DialogControls m_controls;
    bool m_bBuilt = false;
    bool m_bDestroyed = false;
};

// The main dialog's "Print setup" button: the dialog over `parent`, modal; on OK its
// choices go into the printer. `exec` runs the dialog (the tests answer it); by default
// QDialog::exec.
bool RunPrintSetup(QWidget* parent, CPrintListCtrl& printer, platform::SettingsStore& store,
                   platform::FontDialogs& fonts,
                   const std::function<int(PrintSetupDialog&)>& exec = nullptr);

}  // namespace quarvex
