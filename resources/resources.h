// SPDX-License-Identifier: MIT
// The program's compiled-in resources, by number.
#pragma once

#include <QByteArray>
#include <QString>

namespace quarvex {

// Resource paths: dialog template N, bitmap N (pixel rows), icon N at a size in pixels
// (16, 24, 32, 48) or, with size 0, its scalable picture.
QString DialogTemplatePath(int id);
QString BitmapPath(int id);
QString IconPath(int id, int size);

// The resource's bytes; empty when there is none.
QByteArray ReadResource(const QString& path);

}  // namespace quarvex
