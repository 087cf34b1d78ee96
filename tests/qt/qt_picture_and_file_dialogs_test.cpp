// SPDX-License-Identifier: MIT
// The clipboard picture recorded on Qt (SVG and PNG of the same drawing) and the save dialog
// over QFileDialog, answered without being shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <string>

#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/qt/qt_file_dialogs.h"
#include "platform/qt/qt_picture_recorder.h"
#include "spectrum/spectrum_plot.h"

namespace quarvex {
namespace {

TEST(QtPictureRecorder, RecordsTheSameDrawingAsSvgAndPngCroppedToIt) {
    platform::MemoryList rows;
    for (const char* title : {"Mass", "Intensity", "Isotope Pattern"}) {
        rows.InsertColumn(rows.GetColumnCount(), title, 100);
    }
    const int i = rows.InsertItem(0, "78.046950");
    rows.SetItemText(i, 1, "100.000000");
    platform::MemoryListBox summary;
    summary.AddString("Isotope Pattern for : C6H6");
    QWidget window;
    window.resize(800, 600);
    platform::QtPictureRecorder recorder(window, QSize(1280, 1024));
    const std::vector<platform::ClipboardFormat> formats =
        recorder.Record([&](platform::DrawingDevice& dc) {
            EXPECT_EQ(dc.GetDeviceCaps(platform::DeviceCap::HorzRes), 1280);
            EXPECT_EQ(dc.GetDeviceCaps(platform::DeviceCap::VertRes), 1024);
            DrawSpectrum(dc, SpectrumSource{rows, summary, 1, -1, "C6H6", "C6H6"});
        });
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].mimeType, "image/svg+xml");
    EXPECT_EQ(formats[1].mimeType, "image/png");
    const std::string& svg = formats[0].data;
    EXPECT_NE(svg.find("Isotope Model for : C6H6 -"), std::string::npos);
    EXPECT_NE(svg.find("78.0469 -"), std::string::npos);
    EXPECT_NE(svg.find("#0000ff"), std::string::npos);
    QImage png;
    ASSERT_TRUE(png.loadFromData(QByteArray::fromStdString(formats[1].data), "PNG"));
    // Cropped to the drawing: the page is 1280 x 1024, the drawing reaches from near the
    // top-left corner to "m/z" at the bottom right.
    EXPECT_GT(png.width(), 1200);
    EXPECT_LE(png.width(), 1284);
    EXPECT_GT(png.height(), 1000);
    EXPECT_LE(png.height(), 1028);
    bool bBlue = false;
    for (int y = 0; y < png.height() && !bBlue; y += 4) {
        for (int x = 0; x < png.width() && !bBlue; ++x) bBlue = png.pixel(x, y) == 0xff0000ffu;
    }
    EXPECT_TRUE(bBlue);

    // Nothing drawn (an empty list): a blank picture, still in both formats.
    const std::vector<platform::ClipboardFormat> empty =
        recorder.Record([](platform::DrawingDevice&) {});
    ASSERT_EQ(empty.size(), 2u);
    QImage blank;
    ASSERT_TRUE(blank.loadFromData(QByteArray::fromStdString(empty[1].data), "PNG"));
    EXPECT_EQ(blank.size(), QSize(1, 1));
}

TEST(QtFileDialogs, SaveDialogProposesTheNameAndAddsTheExtension) {
    EXPECT_EQ(platform::QtNameFilters("All Files (*.*)|*.*|Text files (*.txt)|*.txt|"),
              (QStringList{QStringLiteral("All Files (*)"), QStringLiteral("Text files (*.txt)")}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::SaveDialogRequest request;
    request.defaultExtension = "txt";
    request.fileName = "iso distribution of C6H6";
    request.filter = "All Files (*.*)|*.*|Text files (*.txt)|*.txt|";
    QString proposed;
    bool bConfirms = false;
    platform::QtFileDialogs dialogs([&](QFileDialog& dialog) {
        proposed = dialog.selectedFiles().value(0);
        bConfirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
        EXPECT_EQ(dialog.nameFilters().size(), 2);
        dialog.setDirectory(dir.path());
        dialog.selectFile(QStringLiteral("my report"));
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);  // as OK does
        return dialog.result();
    });
    std::string path;
    ASSERT_TRUE(dialogs.GetSaveFileName(request, path));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/iso distribution of C6H6.txt"))) << proposed.toStdString();
    EXPECT_TRUE(bConfirms);
    EXPECT_EQ(path, (dir.path() + QStringLiteral("/my report.txt")).toStdString());

    platform::QtFileDialogs cancelling([](QFileDialog&) { return int{QDialog::Rejected}; });
    EXPECT_FALSE(cancelling.GetSaveFileName(request, path));
}

// Where the save dialog opens: the folder asked for, else the documents folder, else home;
// never the working directory.
TEST(QtFileDialogs, SaveDialogOpensInTheAskedFolderOrTheDocuments) {
    QTemporaryDir home;
    QTemporaryDir last;
    ASSERT_TRUE(home.isValid() && last.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    struct Case {
        const char* name;
        bool makeDocuments;
        QString asked;
        QString opens;
    };
    const Case cases[] = {
        {"no documents folder: home", false, QString(), home.path()},
        {"a folder that is gone: home", false, last.filePath(QStringLiteral("gone")), home.path()},
        {"the documents folder", true, QString(), documents},
        {"the folder asked for", true, last.path(), last.path()},
    };
    for (const Case& c : cases) {
        if (c.makeDocuments) QDir().mkpath(documents);
        platform::SaveDialogRequest request;
        request.fileName = "iso distribution of C6H6";
        request.directory = c.asked.toStdString();
        QString opened;
        platform::QtFileDialogs dialogs([&](QFileDialog& dialog) {
            opened = dialog.directory().absolutePath();
            return int{QDialog::Rejected};
        });
        std::string path;
        EXPECT_FALSE(dialogs.GetSaveFileName(request, path));
        EXPECT_EQ(QDir(opened).canonicalPath(), QDir(c.opens).canonicalPath()) << c.name;
        EXPECT_NE(QDir(opened).canonicalPath(), QDir::current().canonicalPath()) << c.name;
    }
    qputenv("HOME", oldHome);
}

}  // namespace
}  // namespace quarvex
