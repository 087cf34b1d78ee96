// SPDX-License-Identifier: MIT
#include "resources/resources.h"

#include <QFile>

namespace quarvex {

QString DialogTemplatePath(int id) { return QStringLiteral(":/dialogs/%1.dlg").arg(id); }

QString BitmapPath(int id) { return QStringLiteral(":/bitmaps/%1.txt").arg(id); }

QString IconPath(int id, int size) {
    if (size == 0) return QStringLiteral(":/icons/%1/scalable.svg").arg(id);
    return QStringLiteral(":/icons/%1/%2.png").arg(id).arg(size);
}

QByteArray ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace quarvex
