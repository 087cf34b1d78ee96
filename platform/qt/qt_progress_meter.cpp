// SPDX-License-Identifier: MIT
#include "platform/qt/qt_progress_meter.h"

#include <QCoreApplication>
#include <algorithm>

namespace quarvex::platform {

QtProgressMeter::~QtProgressMeter() = default;

void QtProgressMeter::Begin() {
    m_pDialog.reset();
    m_bCancelled = false;
    m_timer.start();
}

bool QtProgressMeter::Report(long long done, long long total) {
    if (m_bCancelled) return false;
    if (!m_pDialog) {
        if (!m_timer.isValid() || m_timer.elapsed() < kDelayMs) {
            // Keep the window painted; input waits.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        m_pDialog =
            std::make_unique<QProgressDialog>(QStringLiteral("Calculating the isotope pattern..."),
                                              QStringLiteral("Cancel"), 0, kSteps, m_pOwner.data());
        m_pDialog->setWindowTitle(QStringLiteral("Quarvex"));
        m_pDialog->setWindowModality(Qt::WindowModal);
        m_pDialog->setAutoClose(false);
        m_pDialog->setAutoReset(false);
        m_pDialog->setMinimumDuration(0);
        m_pDialog->setValue(0);
        m_pDialog->show();
    }
    const long long value = total > 0 ? done * kSteps / total : 0;
    m_pDialog->setValue(static_cast<int>(std::clamp(value, 0LL, static_cast<long long>(kSteps))));
    QCoreApplication::processEvents();
    m_bCancelled = m_pDialog->wasCanceled();
    return !m_bCancelled;
}

void QtProgressMeter::End() {
    m_pDialog.reset();
    m_timer.invalidate();
}

}  // namespace quarvex::platform
