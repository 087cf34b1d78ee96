// SPDX-License-Identifier: MIT
// The "Print Setup" dialog on screen (offscreen): the template, the check boxes and their
// live sample, the landscape frame, the font buttons through QFontDialog, OK and Cancel.
#include "printing/qt/print_setup_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>

#include "platform/memory/memory_font_dialogs.h"
#include "platform/memory/memory_settings.h"
#include "platform/memory/recording_printer.h"
#include "platform/qt/qt_font_dialogs.h"
#include "printing/print_options.h"

namespace quarvex {
namespace {

constexpr const char* kSection = "Spectrum Globals";

QAbstractButton* Button(const PrintSetupDialog& dialog, int id) {
    return dialog.Controls().Item<QAbstractButton>(id);
}

// Whether the pixel is dark (the sample's black pen or text).
bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 96; }

TEST(PrintSetupDialog, TemplateAndFirstOpening) {
    platform::MemorySettings store;
    platform::MemoryFontDialogs fonts;
    PrintList_Setup setup(store, fonts);
    PrintSetupDialog dialog(setup, nullptr);
    ASSERT_TRUE(dialog.Built());
    EXPECT_EQ(dialog.windowTitle(), "Print Setup");
    const struct {
        int id;
        const char* text;
        bool checked;  // check boxes on a first run: the dialog defaults
    } controls[] = {
        {1, "OK", false},
        {2, "Cancel", false},
        {1094, "Header Font", false},
        {1093, "Footer Font", false},
        {1098, "List Font", false},
        {1092, "Print in Landscape", true},
        {1091, "Print column seperator", true},
        {1090, "Print line seperator", true},
        {1089, "Resize columns", true},
        {1088, "Print Header", true},
        {1087, "Truncate Columns", true},
        {1095, "Print Footer", true},
        {1096, "Print Header Bkgd (red)", false},
        {1097, "Print Footer Bkgd (Red)", false},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.text);
        QAbstractButton* button = Button(dialog, c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.text);
        EXPECT_EQ(button->isChecked(), c.checked);
    }
    const auto* sample = dialog.Controls().Item<QGroupBox>(IDC_SAMPLE);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->title(), "Sample");
    const QRect frame = sample->geometry();
    EXPECT_EQ(setup.m_rcSample,
              (platform::Rect{frame.left(), frame.top(), frame.left() + frame.width(),
                              frame.top() + frame.height()}));
}

TEST(PrintSetupDialog, LiveSampleAndLandscapeFrame) {
    platform::MemorySettings store;
    platform::MemoryFontDialogs fonts;
    PrintList_Setup setup(store, fonts);
    PrintSetupDialog dialog(setup, nullptr);
    dialog.show();
    const platform::Rect rc = setup.m_rcSample;
    const int cy = rc.top + (rc.bottom - rc.top) / 2;
    // Line separators on (dialog default): two 2-pixel lines across the sample.
    QImage image = dialog.grab().toImage();
    EXPECT_TRUE(Dark(image, rc.left + 8, cy));
    EXPECT_TRUE(Dark(image, rc.left + 8, cy + 30));
    Button(dialog, IDC_LINE_SEPARATORS)->click();
    EXPECT_EQ(setup.m_bLineSeparators, 0);
    image = dialog.grab().toImage();
    EXPECT_FALSE(Dark(image, rc.left + 8, cy));
    EXPECT_FALSE(Dark(image, rc.left + 8, cy + 30));

    // The column separators change the sample's text.
    const QImage withBars = dialog.grab().toImage();
    Button(dialog, IDC_COLUMN_SEPARATORS)->click();
    EXPECT_EQ(setup.m_bColumnSeparators, 0);
    EXPECT_NE(dialog.grab().toImage(), withBars);

    // Landscape is ticked (dialog default): unticking narrows the frame by 10 pixels on
    // each side, ticking again brings it back.
    auto* sample = dialog.Controls().Item<QGroupBox>(IDC_SAMPLE);
    const QRect frame = sample->geometry();
    Button(dialog, IDC_LANDSCAPE)->click();
    EXPECT_EQ(sample->geometry(), frame.adjusted(10, 0, -10, 0));
    Button(dialog, IDC_LANDSCAPE)->click();
    EXPECT_EQ(sample->geometry(), frame);
    dialog.reject();
}

TEST(PrintSetupDialog, FontButtonsThroughQFontDialog) {
    platform::MemorySettings store;
    QString opened;
    platform::QtFontDialogs fonts([&](QFontDialog& dialog) {
        opened = dialog.currentFont().family();
        QFont font("Liberation Mono");
        font.setPointSize(14);
        dialog.setCurrentFont(font);
        dialog.accept();  // what the OK button does
        return dialog.result();
    });
    PrintList_Setup setup(store, fonts);
    PrintSetupDialog dialog(setup, nullptr);
    Button(dialog, IDC_HEADER_FONT)->click();
    EXPECT_FALSE(opened.isEmpty());
    EXPECT_EQ(store.GetProfileString(kSection, "MIHeader Font Face", ""), "Liberation Mono");
    EXPECT_EQ(store.GetProfileInt(kSection, "MIHeader Font pointsize", 0), 14);
    // 14 points on the screen's 96 dpi: 19 pixels, as a character height.
    EXPECT_EQ(store.GetProfileInt(kSection, "MIHeader Font height", 0), -19);
    EXPECT_EQ(setup.m_nHeaderPoints, 14);
    dialog.reject();

    platform::QtFontDialogs cancelled(
        [](QFontDialog&) { return static_cast<int>(QDialog::Rejected); });
    platform::FontSpec font{"Times New Roman", 12, 400};
    int tenths = 77;
    EXPECT_FALSE(cancelled.ChooseFont(font, tenths));
    EXPECT_EQ(font, (platform::FontSpec{"Times New Roman", 12, 400}));
    EXPECT_EQ(tenths, 77);
}

// The font buttons open the dialog on the font the options hold, its face as the printer
// resolves it (Liberation Serif stands in for "Times New Roman", fonts-liberation), not on
// the UI font.
TEST(PrintSetupDialog, FontDialogOpensOnTheHeldFont) {
    struct Case {
        const char* name;
        const char* storedFace;  // nullptr: nothing stored (the dialog default)
        int storedHeight;        // 0: nothing stored (12, a cell height)
        int button;
        const char* family;
        int points;  // 0: not checked
    };
    const Case cases[] = {
        {"first opening: Times New Roman", nullptr, 0, IDC_HEADER_FONT, "Liberation Serif", 0},
        {"Times New Roman, em of 16 pixels", "Times New Roman", -16, IDC_LIST_FONT,
         "Liberation Serif", 12},
        {"Courier New, em of 20 pixels", "Courier New", -20, IDC_FOOTER_FONT, "Liberation Mono",
         15},
        {"Arial, em of 12 pixels", "Arial", -12, IDC_HEADER_FONT, "Liberation Sans", 9},
    };
    const PrintFontKey* keys[] = {&kHeaderFontKey, &kFooterFontKey, &kListFontKey};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemorySettings store;
        for (const PrintFontKey* key : keys) {
            if (c.storedFace) store.WriteProfileString(kSection, key->faceKey, c.storedFace);
            if (c.storedHeight) store.WriteProfileInt(kSection, key->heightKey, c.storedHeight);
        }
        QFont opened;
        platform::QtFontDialogs fonts([&](QFontDialog& dialog) {
            opened = dialog.currentFont();
            return static_cast<int>(QDialog::Rejected);
        });
        PrintList_Setup setup(store, fonts);
        PrintSetupDialog dialog(setup, nullptr);
        Button(dialog, c.button)->click();
        EXPECT_EQ(opened.family(), QString::fromLatin1(c.family));
        EXPECT_NE(opened.family(), QApplication::font().family());
        if (c.points) {
            EXPECT_EQ(opened.pointSize(), c.points);
        }
        dialog.reject();
    }
}

// The main dialog's "Print setup": OK copies into the printer, Cancel only writes the store.
TEST(PrintSetupDialog, OkAndCancelFromTheMainDialog) {
    struct Case {
        const char* name;
        int button;  // 1 OK, 2 Cancel
        int printerFooter;
        int printerLines;
    };
    const Case cases[] = {
        {"untick Print Footer, Cancel", 2, 1, 0},
        {"untick Print Footer, OK", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemorySettings store;
        platform::MemoryFontDialogs fonts;
        platform::RecordingPrintDialogs dialogs;
        CPrintListCtrl printer(dialogs);
        LoadPrintOptions(printer, store, nullptr, nullptr, nullptr);
        const bool ok = RunPrintSetup(nullptr, printer, store, fonts, [&](PrintSetupDialog& d) {
            d.show();
            Button(d, IDC_PRINT_FOOTER)->click();
            Button(d, c.button)->click();
            return d.result();
        });
        EXPECT_EQ(ok, c.button == 1);
        EXPECT_EQ(printer.m_bPrintFooter, c.printerFooter);
        EXPECT_EQ(printer.m_bLineSeparators, c.printerLines);
        EXPECT_EQ(store.GetProfileInt(kSection, "CheckPF", -1), 0);
        EXPECT_EQ(store.GetProfileInt(kSection, "CheckLS", -1), 1);
    }
}

}  // namespace
}  // namespace quarvex
