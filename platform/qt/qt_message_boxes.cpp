// SPDX-License-Identifier: MIT
#include "platform/qt/qt_message_boxes.h"

#include <QMessageBox>

namespace quarvex::platform {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtMessageBoxes::Show(std::string_view text, std::string_view caption, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), Text(caption), Text(text), QMessageBox::Ok, m_pOwner.data());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace quarvex::platform
