// SPDX-License-Identifier: MIT
#include "printing/qt/print_setup_dialog.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>

#include "platform/qt/qt_drawing_device.h"

namespace quarvex {

PrintSetupDialog::PrintSetupDialog(PrintList_Setup& setup, QWidget* parent)
    : QDialog(parent), m_setup(setup) {
    m_bBuilt = platform::BuildDialogResource(IDD_PRINT_SETUP, this, m_controls);
    // The message map: the font buttons and the five check boxes that show in the sample.
    const struct {
        int id;
        void (PrintList_Setup::*handler)();
    } commands[] = {
        {IDC_HEADER_FONT, &PrintList_Setup::OnHeaderFont},
        {IDC_LIST_FONT, &PrintList_Setup::OnListFont},
        {IDC_FOOTER_FONT, &PrintList_Setup::OnFooterFont},
        {IDC_PRINT_HEADER, &PrintList_Setup::OnPrintHeader},
        {IDC_PRINT_FOOTER, &PrintList_Setup::OnPrintFooter},
        {IDC_LANDSCAPE, &PrintList_Setup::OnLandscape},
        {IDC_LINE_SEPARATORS, &PrintList_Setup::OnLineSeparators},
        {IDC_COLUMN_SEPARATORS, &PrintList_Setup::OnColumnSeparators},
    };
    for (const auto& command : commands) {
        auto* button = m_controls.Item<QAbstractButton>(command.id);
        if (button == nullptr) continue;
        PrintList_Setup* pSetup = &m_setup;
        const auto handler = command.handler;
        connect(button, &QAbstractButton::clicked, this,
                [pSetup, handler] { (pSetup->*handler)(); });
    }
    if (auto* ok = m_controls.Item<QPushButton>(1)) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (auto* cancel = m_controls.Item<QPushButton>(2)) {
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    m_setup.OnInitDialog(*this);
}

bool PrintSetupDialog::IsDlgButtonChecked(int checkBoxId) const {
    const auto* box = m_controls.Item<QCheckBox>(checkBoxId);
    return box && box->isChecked();
}

void PrintSetupDialog::CheckDlgButton(int checkBoxId, bool checked) {
    if (auto* box = m_controls.Item<QCheckBox>(checkBoxId)) box->setChecked(checked);
}

platform::Rect PrintSetupDialog::GetControlRect(int controlId) const {
    const QWidget* control = m_controls.Item(controlId);
    if (!control) return {};
    const QRect r = control->geometry();  // children of the dialog: client coordinates
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void PrintSetupDialog::MoveControl(int controlId, const platform::Rect& rect) {
    if (QWidget* control = m_controls.Item(controlId)) {
        control->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        control->update();
    }
}

void PrintSetupDialog::done(int result) {
    if (result == QDialog::Accepted) m_setup.OnOK();
    QDialog::done(result);
    if (!m_bDestroyed) {
        m_bDestroyed = true;
        m_setup.OnDestroy();
    }
}

void PrintSetupDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    platform::QtDrawingDevice dc(painter, *this, platform::DeviceMetrics::Of(*this),
                                 platform::QtDrawingDevice::DefaultFontFor(*this));
    m_setup.OnPaint(dc);
}

bool RunPrintSetup(QWidget* parent, CPrintListCtrl& printer, platform::SettingsStore& store,
                   platform::FontDialogs& fonts,
                   const std::function<int(PrintSetupDialog&)>& exec) {
    return OnPrintSetup(printer, store, fonts, [&](PrintList_Setup& setup) {
        PrintSetupDialog dialog(setup, parent);
        const int result = exec ? exec(dialog) : dialog.exec();
        return result == QDialog::Accepted;
    });
}

}  // namespace quarvex
