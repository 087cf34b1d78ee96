// SPDX-License-Identifier: MIT
#include "platform/qt/qt_dialog_items.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "platform/qt/qt_static_text.h"

namespace quarvex::platform {

namespace {

constexpr const char* kLimitProperty = "quarvexTextLimit";

// The edit's input length: its limit, or the length of a longer text already in it (so that
// setting or keeping such a text never cuts it).
void ApplyLimit(QLineEdit* edit) {
    const QVariant limit = edit->property(kLimitProperty);
    if (!limit.isValid()) return;
    edit->setMaxLength(std::max(limit.toInt(), static_cast<int>(edit->text().size())));
}

}  // namespace

void QtDialogItems::GetDlgItemText(int controlId, std::string& text) const {
    QWidget* item = m_controls.Item(controlId);
    QString value;
    if (auto* edit = qobject_cast<QLineEdit*>(item)) {
        value = edit->text();
    } else if (auto* label = qobject_cast<QLabel*>(item)) {
        value = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
        value = button->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(item)) {
        value = group->title();
    }
    text = value.toStdString();
}

void QtDialogItems::SetDlgItemText(int controlId, std::string_view text) {
    QWidget* item = m_controls.Item(controlId);
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (auto* edit = qobject_cast<QLineEdit*>(item)) {
        if (edit->property(kLimitProperty).isValid()) {
            edit->setMaxLength(
                std::max(edit->property(kLimitProperty).toInt(), static_cast<int>(value.size())));
        }
        edit->setText(value);
    } else if (auto* oneLine = qobject_cast<QtStaticText*>(item)) {
        oneLine->SetText(value);
    } else if (auto* label = qobject_cast<QLabel*>(item)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
        button->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(item)) {
        group->setTitle(value);
    }
}

void QtDialogItems::LimitText(int controlId, int maxChars) {
    auto* edit = m_controls.Item<QLineEdit>(controlId);
    if (edit == nullptr) return;
    const bool first = !edit->property(kLimitProperty).isValid();
    edit->setProperty(kLimitProperty, maxChars);
    ApplyLimit(edit);
    if (first) QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { ApplyLimit(edit); });
}

void QtDialogItems::GotoDlgCtrl(int controlId) {
    QWidget* item = m_controls.Item(controlId);
    if (item == nullptr) return;
    item->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(item)) edit->selectAll();
}

void QtDialogItems::Invalidate() {
    if (m_pDialog) m_pDialog->update();
}

}  // namespace quarvex::platform
