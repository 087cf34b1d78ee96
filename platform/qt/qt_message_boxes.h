// SPDX-License-Identifier: MIT
// Message boxes as QMessageBox: the fixed text, the caption, the icon and one OK button,
// modal over the owner window, at least as wide as its title bar needs for the caption.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/message_boxes.h"

namespace quarvex::platform {

// The width in pixels of a title bar that shows `caption` whole: the text (measured bold,
// with a quarter more for the window manager's own face) and the icon and buttons beside it.
int TitleBarWidthFor(const QString& caption);

class QtMessageBoxes final : public MessageBoxes {
  public:
    explicit QtMessageBoxes(QWidget* owner = nullptr) : m_pOwner(owner) {}
    void SetOwner(QWidget* owner) { m_pOwner = owner; }

    void Show(std::string_view text, std::string_view caption, MessageIcon icon) override;

  private:
    QPointer<QWidget> m_pOwner;
};

}  // namespace quarvex::platform
