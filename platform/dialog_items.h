// SPDX-License-Identifier: MIT
// The texts of a dialog's edits and labels, addressed by control number, and the window's
// repaint.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::platform {

class DialogItems {
  public:
    virtual ~DialogItems() = default;

    // The control's text into `text` (the buffer is reused); empty for an unknown control.
    virtual void GetDlgItemText(int controlId, std::string& text) const = 0;
    virtual void SetDlgItemText(int controlId, std::string_view text) = 0;
    // An edit takes no more than `maxChars` characters as the user types or pastes; a longer
    // text already in it, or set later, stays until the user shortens it.
    virtual void LimitText(int controlId, int maxChars) = 0;
    // Moves the focus to the control (an edit also selects its text).
    virtual void GotoDlgCtrl(int controlId) = 0;
    // Repaints the whole window, erasing its background.
    virtual void Invalidate() = 0;
};

}  // namespace quarvex::platform
