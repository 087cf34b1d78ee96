// SPDX-License-Identifier: MIT
// Printers over Qt: the PDF printer without a dialog, the print dialog over QPrintDialog
// (answered by the test), and the list printer through both, into real PDF files.
#include "platform/qt/qt_printer.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/memory/memory_settings.h"
#include "platform/preset_print_dialogs.h"
#include "platform/qt/qt_printer_device.h"
#include "printing/print_list_ctrl.h"
#include "printing/qt/table_pdf.h"

namespace quarvex {
namespace {

using platform::DevMode;
using platform::PdfPrinter;
using platform::PrintDialogResult;

int PdfPageCount(const QByteArray& pdf) {
    // Each page object of Qt's PDF writer is "/Type /Page" followed by a line end or blank.
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1)) {
        if (at + 11 < pdf.size() && pdf[at + 11] != 's') ++pages;
    }
    return pages;
}

// A list of `rows` rows in the results table's three columns, with a summary line.
struct ListFixture {
    platform::MemoryList list;
    platform::MemoryListBox summary;

    explicit ListFixture(int rows) {
        list.InsertColumn(0, "Mass:  ", 85);
        list.InsertColumn(1, "Intensity", 85);
        list.InsertColumn(2, "Isotope Pattern", 300);
        for (int i = 0; i < rows; ++i) {
            list.InsertItem(i, std::to_string(100 + i) + ".000000");
            list.SetItemText(i, 1, "50.000000");
            list.SetItemText(i, 2, std::string(30, '*'));
        }
        summary.AddString("Monoisotopic Mwt \t  78.04695019");
    }
    void Attach(CPrintListCtrl& printer) {
        printer.m_hListWnd = &list;
        printer.m_pListHeader = &list;
        printer.m_pSummaryList = &summary;
        printer.m_bPrintHeader = printer.m_bPrintFooter = 1;
        printer.m_bTruncateColumns = printer.m_bColumnSeparators = 1;
        printer.m_szHeaderFace = printer.m_szFooterFace = printer.m_szListFace = "Times New Roman";
        printer.m_nHeaderPoints = 12;
        printer.m_nListPoints = printer.m_nFooterPoints = 10;
    }
};

TEST(QtPrinter, ListIntoAPdfFileWithoutADialog) {
    struct Case {
        const char* name;
        int rows;
        bool landscape;
        int pages;
    };
    // A4 at 600 dpi less 6.35 mm margins: about 4658 x 6716 units portrait. Header 75,
    // list and footer fonts 62 units high: the rows start at 6 x 75 + 2 x 75 + 20 + 62 + 10 =
    // 692, 68 apart, and end above 6716 - 62 - 14 = 6640: 87 rows a page portrait, 57
    // landscape (4582).
    const Case cases[] = {
        {"one page", 10, false, 1},
        {"three hundred rows, portrait", 300, false, 4},
        {"three hundred rows, landscape", 300, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfPrinter::Setup setup;
        setup.landscape = c.landscape;
        std::unique_ptr<PdfPrinter> pdf = PdfPrinter::Create(setup);
        ASSERT_TRUE(pdf);
        PdfPrinter* pPdf = pdf.get();
        EXPECT_EQ(pdf->GetDeviceCaps(platform::DeviceCap::LogPixelsY), 600);
        EXPECT_EQ(pdf->GetDeviceCaps(platform::DeviceCap::HorzRes), c.landscape ? 6717 : 4658);
        platform::PresetPrintDialogs dialogs(std::move(pdf), 96);
        CPrintListCtrl printer(dialogs);
        ListFixture f(c.rows);
        f.Attach(printer);
        ASSERT_TRUE(printer.PrintList(false, "Molecular Weight Listing"));
        EXPECT_EQ(pPdf->PagesPrinted(), c.pages);
        QTemporaryDir dir;
        const QString path = dir.filePath("table.pdf");
        ASSERT_TRUE(pPdf->SaveAs(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        EXPECT_EQ(PdfPageCount(bytes), c.pages);
    }
}

TEST(QtPrinter, SeveralDocumentsIntoOnePdf) {
    std::unique_ptr<PdfPrinter> pdf = PdfPrinter::Create({});
    PdfPrinter* pPdf = pdf.get();
    platform::PresetPrintDialogs dialogs(std::move(pdf), 96);
    CPrintListCtrl printer(dialogs);
    ListFixture f(10);
    f.Attach(printer);
    ASSERT_TRUE(printer.PrintList(false, "first"));
    ASSERT_TRUE(printer.PrintList(false, "second"));
    QByteArray bytes;
    ASSERT_TRUE(pPdf->Finish(bytes));
    EXPECT_EQ(PdfPageCount(bytes), 2);
}

TEST(QtPrinter, NothingPrintedWritesNoFile) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        int rows;
        QString path;
    } cases[] = {
        {"an empty list: a document without pages", 0, dir.filePath("empty.pdf")},
        {"a missing directory", 3, dir.filePath("missing/table.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PdfPrinter> pdf = PdfPrinter::Create({});
        PdfPrinter* pPdf = pdf.get();
        platform::PresetPrintDialogs dialogs(std::move(pdf), 96);
        CPrintListCtrl printer(dialogs);
        ListFixture f(c.rows);
        f.Attach(printer);
        EXPECT_TRUE(printer.PrintList(false, "Molecular Weight Listing"));
        EXPECT_FALSE(pPdf->SaveAs(c.path));
        EXPECT_FALSE(QFileInfo::exists(c.path));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    }
}

// The print dialog: its answer told apart, the orientation block read and written back.
TEST(QtPrinter, PrintDialogAnswers) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        DevMode before;
        int result;                       // what the user does
        QPageLayout::Orientation chosen;  // the orientation the user leaves set
        QPageLayout::Orientation shown;   // the orientation the dialog opened with
        PrintDialogResult expected;
        DevMode after;
    };
    const Case cases[] = {
        {"landscape reaches the dialog",
         {true, DevMode::kLandscape},
         QDialog::Accepted,
         QPageLayout::Landscape,
         QPageLayout::Landscape,
         PrintDialogResult::Printer,
         {true, DevMode::kLandscape}},
        {"portrait reaches the dialog, the user picks landscape",
         {true, DevMode::kPortrait},
         QDialog::Accepted,
         QPageLayout::Landscape,
         QPageLayout::Portrait,
         PrintDialogResult::Printer,
         {true, DevMode::kLandscape}},
        {"no orientation set: the printer's default",
         {},
         QDialog::Accepted,
         QPageLayout::Portrait,
         QPageLayout::Portrait,
         PrintDialogResult::Printer,
         {true, DevMode::kPortrait}},
        {"cancel leaves the block alone",
         {true, DevMode::kLandscape},
         QDialog::Rejected,
         QPageLayout::Portrait,
         QPageLayout::Landscape,
         PrintDialogResult::Cancelled,
         {true, DevMode::kLandscape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPageLayout::Orientation shown = QPageLayout::Portrait;
        bool sawPageRange = true;
        platform::QtPrintDialogs dialogs(nullptr, [&](QPrintDialog& dialog) {
            QPrinter* printer = dialog.printer();
            shown = printer->pageLayout().orientation();
            sawPageRange = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(dir.filePath("dialog.pdf"));
            printer->setPageOrientation(c.chosen);
            return c.result;
        });
        DevMode devMode = c.before;
        platform::PrintDialogRequest request;
        request.pDevMode = &devMode;
        request.noSelection = request.noPageNumbers = request.disablePrintToFile = true;
        std::unique_ptr<platform::PrinterDevice> printer;
        EXPECT_EQ(dialogs.ShowPrintDialog(request, printer), c.expected);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(sawPageRange);
        EXPECT_EQ(devMode, c.after);
        EXPECT_EQ(printer != nullptr, c.expected == PrintDialogResult::Printer);
    }
}

// The list printer through the print dialog: a PDF file chosen there; the second print
// shows the dialog again, from the orientation set meanwhile, and writes the file named
// then, leaving the first one as it was; a file that cannot be written fails the print.
TEST(QtPrinter, ListThroughThePrintDialog) {
    QTemporaryDir dir;
    QString target = dir.filePath("listing.pdf");
    int shown = 0;
    std::vector<QPageLayout::Orientation> startedIn;
    platform::QtPrintDialogs dialogs(nullptr, [&](QPrintDialog& dialog) {
        ++shown;
        startedIn.push_back(dialog.printer()->pageLayout().orientation());
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(target);
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_GT(dialogs.ScreenLogPixelsY(), 0);
    CPrintListCtrl printer(dialogs);
    ListFixture f(20);
    f.Attach(printer);
    printer.SetLandscape(true);
    ASSERT_TRUE(printer.PrintList(true, "Molecular Weight Listing"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    EXPECT_TRUE(first.startsWith("%PDF-"));
    EXPECT_EQ(PdfPageCount(first), 1);
    file.close();
    target = dir.filePath("second.pdf");
    printer.SetLandscape(false);
    ASSERT_TRUE(printer.PrintList(true, "Molecular Weight Listing"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(startedIn, (std::vector<QPageLayout::Orientation>{QPageLayout::Landscape,
                                                                QPageLayout::Portrait}));
    EXPECT_TRUE(QFileInfo::exists(target));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);  // the first file as it was
    file.close();

    // A PDF file in a directory that does not exist.
    CPrintListCtrl unwritable(dialogs);
    f.Attach(unwritable);
    target = dir.filePath("missing/listing.pdf");
    EXPECT_FALSE(unwritable.PrintList(true, "Molecular Weight Listing"));
    EXPECT_FALSE(QFileInfo::exists(target));
}

// Listings without a window, as quarvex-cli prints them: one document each, one PDF, in the
// stored orientation.
TEST(QtPrinter, ListingsIntoOnePdf) {
    struct Case {
        const char* name;
        std::vector<int> rows;  // rows of each listing
        int landscape;          // stored "CheckPL"; -1: nothing stored
        int pages;
        bool ok;
    };
    const Case cases[] = {
        {"first run: portrait", {5, 120}, -1, 3, true},
        {"stored landscape", {5, 120}, 1, 4, true},
        {"only empty listings: nothing printed", {0}, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemorySettings store;
        if (c.landscape >= 0) store.WriteProfileInt("Spectrum Globals", "CheckPL", c.landscape);
        std::vector<TableListing> listings;
        for (const int rows : c.rows) {
            ListFixture f(rows);
            listings.push_back(CopyListing(f.list, f.list, f.summary));
        }
        ASSERT_EQ(listings[0].header.size(), 3u);
        EXPECT_EQ(listings[0].header[1].text, "Intensity");
        QByteArray pdf;
        std::string error;
        EXPECT_EQ(PrintListingsToPdf(listings, store, 96, pdf, error), c.ok);
        EXPECT_EQ(PdfPageCount(pdf), c.pages);
        EXPECT_EQ(error, c.ok ? "" : "Failed to Print List Control");
        if (c.ok) {
            // A4 in points: 595 x 842 portrait, 842 x 595 landscape.
            EXPECT_EQ(pdf.contains("/MediaBox [0 0 842.000000 595.000000]"), c.landscape == 1);
        }
    }
}

}  // namespace
}  // namespace quarvex
