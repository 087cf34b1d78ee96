// SPDX-License-Identifier: MIT
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quarvex::platform {

bool QtClipboard::SetData(const std::vector<ClipboardFormat>& formats) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    auto* data = new QMimeData;  // owned by the clipboard from setMimeData on
    for (const ClipboardFormat& format : formats) {
        data->setData(QString::fromStdString(format.mimeType),
                      QByteArray(format.data.data(), static_cast<qsizetype>(format.data.size())));
    }
    clipboard->setMimeData(data);
    return true;
}

}  // namespace quarvex::platform
