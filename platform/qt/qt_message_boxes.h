// SPDX-License-Identifier: MIT
// Message boxes as QMessageBox: the fixed text, the caption, the icon and one OK button,
// modal over the owner window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/message_boxes.h"

namespace quarvex::platform {

class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* owner = nullptr) : m_pOwner(owner) {}
    void SetOwner(QWidget* owner) { m_pOwner = owner; }

    void Show(std::string_view text, std::string_view caption, MessageIcon icon) override;

private:
    QPointer<QWidget> m_pOwner;
};

}  // namespace quarvex::platform
