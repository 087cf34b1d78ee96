// SPDX-License-Identifier: MIT
// The window's outputs, offscreen: the plot painted in PlotArea, and Print (to a PDF),
// Copy Spec, SaveAs and Copy table pressed as buttons, with what arrived checked on the PDF
// (through pdftotext), the system clipboard and the file.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <string>

#include "app/quarvex_dlg.h"
#include "platform/memory/memory_message_boxes.h"
#include "platform/memory/memory_settings.h"
#include "platform/qt/qt_file_dialogs.h"
#include "platform/qt/qt_printer.h"
#include "tests/support/run_cli.h"

namespace quarvex {
namespace {

using testing::Shell;

// A started window over memory settings and message boxes, whose print dialog prints to
// a PDF file and whose save dialog answers with a file name; the clipboard is the system's.
class SpectrumWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.WriteProfileString("ISO", "Formula", "C6H6");
        QuarvexServices services;
        services.pSettings = &m_settings;
        services.pMessages = &m_messages;
        services.pPrintDialogs = &m_printDialogs;
        services.pFileDialogs = &m_fileDialogs;
        m_pDlg = std::make_unique<CQuarvexDlg>(services);
        m_pDlg->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_pDlg->Initialized(); }, 5000));
    }
    void TearDown() override { m_pDlg.reset(); }

    void Press(int id) {
        auto* button = m_pDlg->Controls().Item<QPushButton>(id);
        ASSERT_NE(button, nullptr);
        button->click();
    }
    void Calculate(const char* formula) {
        m_pDlg->Core().m_calc.m_strFormula = formula;
        m_pDlg->Core().UpdateData(false);
        Press(IDC_CALCULATE);
    }

    QTemporaryDir m_dir;
    platform::MemorySettings m_settings;
    platform::MemoryMessageBoxes m_messages;
    QString m_strPdf = m_dir.filePath(QStringLiteral("spectrum.pdf"));
    int m_nPrintDialogs = 0;
    bool m_bCancelPrint = false;
    platform::QtPrintDialogs m_printDialogs{
        nullptr, [this](QPrintDialog& dialog) {
            ++m_nPrintDialogs;
            EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
            EXPECT_EQ(dialog.printer()->fromPage(), 1);  // the range 1 to 1
            EXPECT_EQ(dialog.printer()->toPage(), 1);
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(m_strPdf);
            return m_bCancelPrint ? int{QDialog::Rejected} : int{QDialog::Accepted};
        }};
    QString m_strProposed;
    QString m_strSaveName = QStringLiteral("benzene");
    platform::QtFileDialogs m_fileDialogs{[this](QFileDialog& dialog) {
        m_strProposed = dialog.selectedFiles().value(0);
        dialog.setDirectory(m_dir.path());
        dialog.selectFile(m_strSaveName);
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
        return dialog.result();
    }};
    std::unique_ptr<CQuarvexDlg> m_pDlg;
};

TEST_F(SpectrumWindow, PaintsTheSticksInsidePlotArea) {
    const QImage image = m_pDlg->grab().toImage();
    const platform::Rect& area = m_pDlg->PlotArea();
    int blue = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != 0xff0000ffu) continue;
            const bool inside =
                x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            (inside ? blue : outside) += 1;
        }
    }
    EXPECT_GT(blue, 50);  // the base peak of benzene alone is a 2-pixel stick most of the height
    EXPECT_EQ(outside, 0);

    // An invalid formula: no plot, only the window.
    Calculate("c6h6");
    const QImage invalid = m_pDlg->grab().toImage();
    int left = 0;
    for (int y = 0; y < invalid.height(); ++y) {
        for (int x = 0; x < invalid.width(); ++x)
            left += invalid.pixel(x, y) == 0xff0000ffu ? 1 : 0;
    }
    EXPECT_EQ(left, 0);
}

TEST_F(SpectrumWindow, PrintWritesTheSpectrumPage) {
    m_bCancelPrint = true;
    Press(IDC_PRINT);
    EXPECT_EQ(m_nPrintDialogs, 1);
    EXPECT_FALSE(QFile::exists(m_strPdf));

    m_bCancelPrint = false;
    m_pDlg->Core().OnPositive();
    Press(IDC_PRINT);
    EXPECT_EQ(m_nPrintDialogs, 2);
    ASSERT_TRUE(QFile::exists(m_strPdf));
    const std::string path = m_strPdf.toStdString();
    EXPECT_NE(Shell("pdfinfo '" + path + "'").find("Pages:           1\n"), std::string::npos);
    const std::string text = Shell("pdftotext -raw '" + path + "' -");
    for (const char* line :
         {"Isotope Model for : C6H6 +", "Isotope Pattern for : C6H6",
          "Monoisotopic Mwt : 78.04640161", "Average Mwt : 78.1118", "78.0464 +", "m/z", "100"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(SpectrumWindow, CopySpecPutsSvgAndPngOnTheClipboard) {
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    Press(IDC_COPY_SPEC);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    const std::string svg = data->data(QStringLiteral("image/svg+xml")).toStdString();
    EXPECT_NE(svg.find("Isotope Model for : C6H6"), std::string::npos);
    EXPECT_NE(svg.find("Monoisotopic Mwt :  78.04695019"), std::string::npos);
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    // Laid out at the screen's size (the offscreen screen is smaller than the window), and
    // cropped to what was drawn: from the intensity labels at the left edge to "m/z".
    const QSize screen = m_pDlg->screen()->geometry().size();
    EXPECT_LE(png.width(), screen.width() + 4);
    EXPECT_GT(png.width(), screen.width() * 9 / 10);
    EXPECT_LE(png.height(), screen.height() + 4);
    EXPECT_GT(png.height(), screen.height() * 9 / 10);
}

TEST_F(SpectrumWindow, SaveAsWritesTheReportWhereTheDialogSays) {
    Press(IDC_SAVE_AS);
    EXPECT_TRUE(m_strProposed.endsWith(QStringLiteral("/iso distribution of C6H6.txt")))
        << m_strProposed.toStdString();
    QFile file(m_dir.filePath(QStringLiteral("benzene.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), m_pDlg->Core().ReportText());

    m_strSaveName = QStringLiteral("missing/benzene.txt");
    Press(IDC_SAVE_AS);
    EXPECT_EQ(m_messages.Messages(),
              (std::vector<platform::MemoryMessageBoxes::Message>{
                  {"Invalid drive or directory", "File error", platform::MessageIcon::Question}}));
}

TEST_F(SpectrumWindow, CopyTablePutsTheText) {
    Press(IDC_COPY_TABLE);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    const QByteArray text = data->data(QStringLiteral("text/plain"));
    EXPECT_EQ(text.toStdString(), m_pDlg->Core().CopyTableText());
    EXPECT_FALSE(text.contains('\0'));
    EXPECT_TRUE(text.startsWith("Isotope Pattern for \t C6H6\n"));
}

}  // namespace
}  // namespace quarvex
