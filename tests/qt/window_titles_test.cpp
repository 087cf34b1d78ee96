// SPDX-License-Identifier: MIT
// Window titles and message boxes as the user reads them: every title is its caption as
// written, with no application name after it, and a message box is wide enough for its
// caption even when the message is short.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/quarvex_dlg.h"
#include "platform/memory/memory_font_dialogs.h"
#include "platform/memory/memory_message_boxes.h"
#include "platform/memory/memory_settings.h"
#include "platform/qt/qt_message_boxes.h"
#include "printing/print_list_setup.h"
#include "printing/qt/print_setup_dialog.h"

namespace quarvex {
namespace {

// The application set up as the program sets it up: no display name, which window managers
// would append to each title ("Formula Error — Quarvex").
TEST(WindowTitles, AreTheCaptionsAsWritten) {
    CQuarvexApp app;
    app.SetUpApplication();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());

    platform::MemorySettings settings;
    platform::MemoryMessageBoxes messages;
    platform::MemoryFontDialogs fonts;
    QuarvexServices services;
    services.pSettings = &settings;
    services.pMessages = &messages;
    services.pFontDialogs = &fonts;
    CQuarvexDlg dlg(services);
    CAboutMwtDlg about;
    PrintList_Setup setup(settings, fonts);
    PrintSetupDialog printSetup(setup, nullptr);
    const struct {
        const QWidget* window;
        const char* caption;
    } windows[] = {
        {&dlg, "Quarvex ver 2020"},
        {&about, "About Quarvex 2020"},
        {&printSetup, "Print Setup"},
    };
    for (const auto& w : windows) EXPECT_EQ(w.window->windowTitle(), QString(w.caption));
}

// Each fixed message of the program, shown by the Qt message boxes: the title is the
// caption, and the box is as wide as a title bar that shows it whole.
TEST(WindowTitles, MessageBoxesShowTheirCaptionWhole) {
    const struct {
        const char* text;
        const char* caption;
        platform::MessageIcon icon;
    } cases[] = {
        {"Bad Formula", "Formula Error", platform::MessageIcon::None},
        {"Formula too long", "Formula Error", platform::MessageIcon::None},
        {"Invalid drive or directory", "File error", platform::MessageIcon::Question},
        {"Failed to Print List Control", "Quarvex", platform::MessageIcon::None},
        {"x", "A caption much longer than the message in its box", platform::MessageIcon::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QString title;
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            width = box->width();
            box->accept();
        });
        platform::QtMessageBoxes boxes;
        boxes.Show(c.text, c.caption, c.icon);
        EXPECT_EQ(title, QString(c.caption));
        EXPECT_GE(width, platform::TitleBarWidthFor(QString(c.caption)));
        // The room beside the text: the caption's own width plus the buttons' at least.
        EXPECT_GT(platform::TitleBarWidthFor(QString(c.caption)),
                  QFontMetrics(QApplication::font()).horizontalAdvance(QString(c.caption)) + 100);
    }
}

}  // namespace
}  // namespace quarvex
