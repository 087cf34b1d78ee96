// SPDX-License-Identifier: MIT
#include "platform/qt/qt_message_boxes.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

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

// What a title bar puts beside its caption: the window icon and up to three buttons, about
// 32 pixels each on common window managers.
constexpr int kTitleBarButtonsWidth = 4 * 32;

}  // namespace

int TitleBarWidthFor(const QString& caption) {
    // Window managers draw titles in their own face, often bold and a little larger than
    // the title font Qt reports: measure bold and allow a quarter more.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(caption);
    return text + text / 4 + kTitleBarButtonsWidth;
}

void QtMessageBoxes::Show(std::string_view text, std::string_view caption, MessageIcon icon) {
    QMessageBox box(BoxIcon(icon), Text(caption), Text(text), QMessageBox::Ok, m_pOwner.data());
    box.setTextFormat(Qt::PlainText);
    // A short message makes a narrow box whose title bar cuts the caption ("F..." for
    // "Formula Error"). QMessageBox sizes itself from its layout, so the width goes in as a
    // spacer across the layout's last row.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = TitleBarWidthFor(box.windowTitle());
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
    }
    box.exec();
}

}  // namespace quarvex::platform
