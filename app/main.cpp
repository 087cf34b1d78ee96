// SPDX-License-Identifier: MIT
// quarvex: the window.
#include <QApplication>

#include "app/quarvex_dlg.h"
#include "platform/qt/dialog_builder.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quarvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quarvex"));
    QApplication::setDesktopFileName(QStringLiteral("quarvex"));
    QApplication::setWindowIcon(quarvex::platform::LoadIconResource(128));
    quarvex::CQuarvexApp theApp;
    theApp.InitInstance();
    return 0;
}
