// SPDX-License-Identifier: MIT
// The clipboard picture recorded on Qt (SVG and PNG of the same drawing) and the save dialog
// over QFileDialog, answered without being shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/qt/qt_drawing_device.h"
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

// The non-white pixels' bounds of an image (empty for a white one).
QRect InkBounds(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffffu) != 0xffffffu) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

struct SvgText {
    QString text;
    QString anchor;  // text-anchor, empty when not written
    double x = 0;
    QString family;
};

std::vector<SvgText> SvgTexts(const std::string& svg, QRect& viewBox) {
    std::vector<SvgText> texts;
    QXmlStreamReader reader(QByteArray::fromStdString(svg));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QStringLiteral("svg")) {
            const QStringList box =
                attributes.value(QStringLiteral("viewBox")).toString().split(' ');
            if (box.size() == 4)
                viewBox = QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
        }
        if (reader.name() != QStringLiteral("text")) continue;
        SvgText text;
        text.anchor = attributes.value(QStringLiteral("text-anchor")).toString();
        text.x = attributes.value(QStringLiteral("x")).toDouble();
        text.family = attributes.value(QStringLiteral("font-family")).toString();
        text.text = reader.readElementText();
        texts.push_back(text);
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

// Copy Spec's picture is cropped to everything drawn -- the intensity labels left of the
// axis, the m/z labels under it, "m/z" and the summary -- measured by each text's extent, not
// its reference point: the ink of the same drawing on the whole page lies inside the crop.
// Its SVG names the face and the generic family and anchors the centred and right-aligned
// texts where the drawing put them.
TEST(QtPictureRecorder, CropHoldsEveryTextAndSvgKeepsItsAnchors) {
    platform::MemoryList rows;
    for (const char* title : {"Mass", "Intensity", "Isotope Pattern"}) {
        rows.InsertColumn(rows.GetColumnCount(), title, 100);
    }
    for (const auto& [mass, intensity] :
         {std::pair{"78.046950", "100.000000"}, std::pair{"79.050305", "6.488872"},
          std::pair{"80.053660", "0.175398"}}) {
        const int i = rows.InsertItem(rows.GetItemCount(), mass);
        rows.SetItemText(i, 1, intensity);
    }
    const std::vector<std::string> lines = {
        "Isotope Pattern for : C6H6", "Monoisotopic Mwt :  78.04695019",
        "Average Mwt        :  78.1118", "Mass Percent      : ", "C 92.26%,  H  7.74%"};
    platform::MemoryListBox summary;
    for (const std::string& line : lines) summary.AddString(line);
    const SpectrumSource source{rows, summary, 3, 0, "C6H6", "C6H6"};
    QWidget window;
    window.resize(800, 600);
    const QSize screen(1280, 1024);
    platform::QtPictureRecorder recorder(window, screen);
    const std::vector<platform::ClipboardFormat> formats =
        recorder.Record([&](platform::DrawingDevice& dc) { DrawSpectrum(dc, source); });
    ASSERT_EQ(formats.size(), 2u);

    QImage page(screen, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QFont font = platform::QtDrawingDevice::DefaultFontFor(window);
    {
        QPainter painter(&page);
        platform::QtDrawingDevice dc(
            painter, window,
            {screen.width(), screen.height(), window.logicalDpiX(), window.logicalDpiY()}, font);
        DrawSpectrum(dc, source);
    }
    const QRect ink = InkBounds(page);
    const QFontMetrics metrics(font, &window);
    // The intensity labels are centred left of the axis: ink starts within a few pixels of
    // the page's left edge, far left of the axis at "dddd" + "dd".
    EXPECT_LT(ink.left(), metrics.horizontalAdvance(QStringLiteral("dd")));

    QRect viewBox;
    const std::vector<SvgText> texts = SvgTexts(formats[0].data, viewBox);
    const int margin = platform::QtPictureRecorder::kPictureMargin;
    EXPECT_TRUE(viewBox.adjusted(margin, margin, -margin, -margin).contains(ink))
        << "crop " << viewBox.x() << "," << viewBox.y() << " " << viewBox.width() << "x"
        << viewBox.height() << " ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
        << ink.height();
    QImage png;
    ASSERT_TRUE(png.loadFromData(QByteArray::fromStdString(formats[1].data), "PNG"));
    EXPECT_EQ(png.size(), viewBox.size());
    const QRect pngInk = InkBounds(png);
    EXPECT_EQ(pngInk.size(), ink.size());

    const QString family = QFontInfo(font).family() + QStringLiteral(", sans-serif");
    const int xRight = screen.width() - metrics.horizontalAdvance(QStringLiteral("dddd"));
    int nEnd = 0;
    int nMiddle = 0;
    for (const SvgText& text : texts) {
        SCOPED_TRACE(text.text.toStdString());
        EXPECT_EQ(text.family, family);
        const bool bSummary =
            std::find(lines.begin(), lines.end(), text.text.toStdString()) != lines.end();
        if (bSummary) {
            EXPECT_EQ(text.anchor, QStringLiteral("end"));
            EXPECT_EQ(text.x, xRight);
            ++nEnd;
        } else if (text.text.startsWith(QStringLiteral("Isotope Model"))) {
            EXPECT_EQ(text.anchor, QString());
        } else {
            EXPECT_EQ(text.anchor, QStringLiteral("middle"));  // labels, ticks, "m/z"
            ++nMiddle;
        }
    }
    EXPECT_EQ(nEnd, 5);
    EXPECT_EQ(nMiddle, 11 + 1 + 3 + 1);  // 0..100, "m/z", ticks 78 to 80, "78.0469"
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
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/iso distribution of C6H6.txt")))
        << proposed.toStdString();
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
