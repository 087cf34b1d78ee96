// SPDX-License-Identifier: MIT
// The Qt tests' main: one QApplication for the whole binary, on the offscreen platform
// unless the environment asks for another, and never with the user's settings: the
// configuration and runtime directories point into a fresh temporary directory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "tests/qt/qt_test_env.h"

namespace quarvex::testing {

namespace {
QString g_strConfigHome;
}

QString ConfigHome() { return g_strConfigHome; }

}  // namespace quarvex::testing

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;  // removed with everything in it when main returns
    if (!home.isValid()) {
        std::fprintf(stderr, "qt_tests: cannot make a temporary directory\n");
        return 1;
    }
    const QByteArray config = (home.path() + QStringLiteral("/config")).toLocal8Bit();
    const QByteArray runtime = (home.path() + QStringLiteral("/runtime")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(config));
    QDir().mkpath(QString::fromLocal8Bit(runtime));
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", config);
    qputenv("XDG_RUNTIME_DIR", runtime);
    quarvex::testing::g_strConfigHome = QString::fromLocal8Bit(config);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
