// SPDX-License-Identifier: MIT
// The texts of a built dialog's controls by id: edits, static texts, buttons and group
// boxes. An edit's limit works as the other platform's edit limit does: typing and pasting
// stop at the limit, but a longer text that is set stays whole until the user shortens it.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialog_items.h"
#include "platform/qt/dialog_builder.h"

namespace quarvex::platform {

class QtDialogItems final : public DialogItems {
  public:
    QtDialogItems(QWidget* dialog, const DialogControls& controls)
        : m_pDialog(dialog), m_controls(controls) {}

    void GetDlgItemText(int controlId, std::string& text) const override;
    void SetDlgItemText(int controlId, std::string_view text) override;
    void LimitText(int controlId, int maxChars) override;
    void GotoDlgCtrl(int controlId) override;
    void Invalidate() override;

  private:
    QPointer<QWidget> m_pDialog;
    const DialogControls& m_controls;
};

}  // namespace quarvex::platform
