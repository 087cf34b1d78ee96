// SPDX-License-Identifier: MIT
// quarvex: the window.
#include <QApplication>

#include "app/quarvex_dlg.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quarvex::CQuarvexApp theApp;
    theApp.SetUpApplication();
    theApp.InitInstance();
    return 0;
}
