// SPDX-License-Identifier: MIT
// "Print Table" and "Print setup" in the window (offscreen): the stored options loaded at
// start-up, the table printed to a PDF chosen in the print dialog, a cancelled dialog, and
// the setup dialog run modally over the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "app/dialog_ids.h"
#include "app/quarvex_dlg.h"
#include "platform/memory/memory_font_dialogs.h"
#include "platform/memory/memory_message_boxes.h"
#include "platform/memory/memory_settings.h"
#include "platform/qt/qt_list_view.h"
#include "platform/qt/qt_printer.h"
#include "printing/print_options.h"
#include "printing/qt/print_setup_dialog.h"

namespace quarvex {
namespace {

constexpr const char* kSection = "Spectrum Globals";

int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1)) {
        if (at + 11 < pdf.size() && pdf[at + 11] != 's') ++pages;
    }
    return pages;
}

// The window over memory settings and message boxes, with a print dialog that the test
// answers: a PDF file at `m_strTarget`, or Cancel.
struct PrintingWindow {
    QTemporaryDir dir;
    QString m_strTarget = dir.filePath("listing.pdf");
    int m_nResult = QDialog::Accepted;
    int m_nDialogs = 0;
    std::vector<QPageLayout::Orientation> m_startedIn;  // each print dialog's orientation
    platform::MemorySettings settings;
    platform::MemoryMessageBoxes messages;
    platform::MemoryFontDialogs fonts;
    platform::QtPrintDialogs printDialogs{
        nullptr, [this](QPrintDialog& dialog) {
            ++m_nDialogs;
            m_startedIn.push_back(dialog.printer()->pageLayout().orientation());
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(m_strTarget);
            return m_nResult;
        }};
    std::unique_ptr<CQuarvexDlg> dlg;

    void Start() {
        QuarvexServices services;
        services.pSettings = &settings;
        services.pMessages = &messages;
        services.pPrintDialogs = &printDialogs;
        services.pFontDialogs = &fonts;
        dlg = std::make_unique<CQuarvexDlg>(services);
    }
    void Calculate(const QString& formula, const QString& limit) {
        dlg->Controls().Item<QLineEdit>(IDC_FORMULA)->setText(formula);
        dlg->Controls().Item<QLineEdit>(IDC_INTENSITY_LIMIT)->setText(limit);
        dlg->OnCalculate();
    }
};

TEST(WindowPrinting, StoredOptionsAtStartUp) {
    PrintingWindow w;
    w.settings.WriteProfileInt(kSection, "CheckPF", 0);
    w.settings.WriteProfileInt(kSection, "CheckPL", 1);
    w.settings.WriteProfileString(kSection, "MIList Font Face", "Liberation Mono");
    w.Start();
    CPrintListCtrl& printer = w.dlg->ListPrinter();
    EXPECT_EQ(printer.m_bPrintFooter, 0);
    EXPECT_EQ(printer.m_bPrintHeader, 1);
    EXPECT_EQ(printer.m_hDevMode->orientation, platform::DevMode::kLandscape);
    EXPECT_EQ(printer.m_szListFace, "Liberation Mono");
    EXPECT_EQ(printer.m_nListPoints, 10);
    EXPECT_NE(printer.m_hListWnd, nullptr);
    EXPECT_NE(printer.m_pSummaryList, nullptr);
}

// The antibody at limit 0: 268 rows over several pages of one PDF. The second print to a
// file shows the dialog again, in the orientation chosen meanwhile in Print setup, and the
// first file stays as it was.
TEST(WindowPrinting, PrintTableToAPdf) {
    PrintingWindow w;
    w.Start();
    w.Calculate("C6464H9950N1706O2014S44", "0");
    ASSERT_EQ(w.dlg->ResultsList().GetItemCount(), 268);
    w.dlg->OnCommand(IDC_PRINT_TABLE);
    EXPECT_TRUE(w.messages.Messages().empty());
    EXPECT_EQ(w.m_nDialogs, 1);
    const int pages = PdfPages(w.m_strTarget);
    // Portrait A4 by default: the rows start under the header band and the five summary
    // lines, a few more than 80 to a page.
    EXPECT_EQ(pages, 4);
    // QUARVEX_SAMPLE_LISTING names a file to keep the listing in (docs/ shows its first page).
    const QString keep = qEnvironmentVariable("QUARVEX_SAMPLE_LISTING");
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(w.m_strTarget, keep);
    }
    const QString first = w.m_strTarget;
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<PrintSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* landscape = dialog->Controls().Item<QAbstractButton>(IDC_LANDSCAPE);
        if (!landscape->isChecked()) landscape->click();
        dialog->Controls().Item<QAbstractButton>(1)->click();
    });
    w.dlg->OnCommand(IDC_PRINT_SETUP);
    w.m_strTarget = w.dir.filePath("second.pdf");
    w.dlg->OnCommand(IDC_PRINT_TABLE);
    EXPECT_TRUE(w.messages.Messages().empty());
    EXPECT_EQ(w.m_nDialogs, 2);
    EXPECT_EQ(w.m_startedIn, (std::vector<QPageLayout::Orientation>{QPageLayout::Portrait,
                                                                    QPageLayout::Landscape}));
    EXPECT_EQ(PdfPages(first), pages);
    EXPECT_GT(PdfPages(w.m_strTarget), pages);  // landscape: fewer rows to a page
}

TEST(WindowPrinting, CancelledPrintDialog) {
    PrintingWindow w;
    w.m_nResult = QDialog::Rejected;
    w.Start();
    w.Calculate("C6H6", "0.000001");
    w.dlg->OnCommand(IDC_PRINT_TABLE);
    ASSERT_EQ(w.messages.Messages().size(), 1u);
    EXPECT_EQ(w.messages.Messages()[0].text, "Failed to Print List Control");
    EXPECT_EQ(w.messages.Messages()[0].caption, "Quarvex");
    EXPECT_FALSE(QFileInfo::exists(w.m_strTarget));
}

// "Print setup" runs the dialog modally over the window; OK copies into the printer.
TEST(WindowPrinting, PrintSetupOverTheWindow) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        PrintingWindow w;
        w.Start();
        QTimer::singleShot(0, [ok] {
            auto* dialog = dynamic_cast<PrintSetupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget() != nullptr, true);
            dialog->Controls().Item<QAbstractButton>(IDC_PRINT_FOOTER)->click();
            dialog->Controls().Item<QAbstractButton>(ok ? 1 : 2)->click();
        });
        w.dlg->OnCommand(IDC_PRINT_SETUP);
        EXPECT_EQ(w.dlg->ListPrinter().m_bPrintFooter, ok ? 0 : 1);
        // Dialog defaults took effect only on OK: line separators and resize.
        EXPECT_EQ(w.dlg->ListPrinter().m_bLineSeparators, ok ? 1 : 0);
        EXPECT_EQ(w.settings.GetProfileInt(kSection, "CheckPF", -1), 0);
    }
}

}  // namespace
}  // namespace quarvex
