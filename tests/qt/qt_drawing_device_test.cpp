// SPDX-License-Identifier: MIT
// The drawing device over QPainter: measuring on the attribute device, drawing on another,
// pens, text placement and background, fonts, objects, and the plot drawn into pixels.
#include "platform/qt/qt_drawing_device.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <string>
#include <vector>

#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "spectrum/spectrum_plot.h"

namespace quarvex {
namespace {

using platform::DeviceMetrics;
using platform::QtDrawingDevice;

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kBlue = 0xff0000ff;

QImage Canvas(int width, int height, int dpi = 96, QRgb fill = kWhite) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    image.fill(fill);
    return image;
}

// The columns of the pixels in [top, bottom) that differ from `background`; -1, -1 if none.
std::pair<int, int> InkColumns(const QImage& image, int top, int bottom, QRgb background) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = top; y < bottom; ++y) {
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST(QtDrawingDevice, MeasuresOnTheAttributeDeviceAndDrawsOnThePainter) {
    // A 300 dpi "printer" measures; a small screen image receives the drawing.
    QImage printer = Canvas(2480, 3508, 300);
    QImage output = Canvas(400, 300);
    QPainter painter(&output);
    const QFont font = QtDrawingDevice::DefaultFontFor(printer);
    EXPECT_EQ(font.pixelSize(),
              static_cast<int>(std::lround(QGuiApplication::font().pointSizeF() * 300 / 72)));
    QtDrawingDevice dc(painter, printer, DeviceMetrics::Of(printer), font);
    EXPECT_EQ(dc.GetDeviceCaps(platform::DeviceCap::HorzRes), 2480);
    EXPECT_EQ(dc.GetDeviceCaps(platform::DeviceCap::VertRes), 3508);
    EXPECT_EQ(dc.GetDeviceCaps(platform::DeviceCap::LogPixelsY), 300);
    const QFontMetrics metrics(font, &printer);
    EXPECT_EQ(dc.GetTextExtent("100"),
              (platform::Size{metrics.horizontalAdvance(QStringLiteral("100")), metrics.height()}));
    EXPECT_EQ(dc.GetTextExtent("").cx, 0);
    EXPECT_EQ(dc.GetTextExtent("").cy, metrics.height());

    // Sizes given by the caller win over the device's own (the picture laid out at screen
    // size while measured on a widget).
    QtDrawingDevice sized(painter, printer, DeviceMetrics{1920, 1080, 96, 96}, font);
    EXPECT_EQ(sized.GetDeviceCaps(platform::DeviceCap::HorzRes), 1920);
    EXPECT_EQ(sized.GetDeviceCaps(platform::DeviceCap::LogPixelsX), 96);
}

TEST(QtDrawingDevice, PensDrawTheirColourAndWidthAndComeBack) {
    QImage image = Canvas(100, 100);
    {
        QPainter painter(&image);
        QtDrawingDevice dc(painter, image, DeviceMetrics::Of(image),
                           QtDrawingDevice::DefaultFontFor(image));
        dc.Line(10, 10, 10, 90);  // default pen: black, one unit
        const platform::ObjectHandle blue =
            dc.CreatePen({platform::PenStyle::Solid, 5, platform::Rgb(0, 0, 255)});
        const platform::ObjectHandle previous = dc.SelectObject(blue);
        EXPECT_EQ(previous, QtDrawingDevice::kDefaultPen);
        EXPECT_FALSE(dc.DeleteObject(blue));  // still selected
        dc.Line(50, 20, 50, 80);
        EXPECT_EQ(dc.SelectObject(previous), blue);
        EXPECT_TRUE(dc.DeleteObject(blue));
        EXPECT_EQ(dc.SelectObject(blue), platform::kNoObject);
        dc.Line(80, 10, 80, 90);  // the default pen again
    }
    EXPECT_EQ(image.pixel(10, 50), kBlack);
    EXPECT_EQ(image.pixel(9, 50), kWhite);
    EXPECT_EQ(image.pixel(11, 50), kWhite);
    for (int x = 48; x <= 52; ++x) EXPECT_EQ(image.pixel(x, 50), kBlue) << x;
    EXPECT_EQ(image.pixel(46, 50), kWhite);
    EXPECT_EQ(image.pixel(54, 50), kWhite);
    EXPECT_EQ(image.pixel(80, 50), kBlack);
    EXPECT_EQ(image.pixel(81, 50), kWhite);
}

TEST(QtDrawingDevice, TextIsPlacedByItsAlignmentOverItsBackgroundMode) {
    struct Case {
        const char* name;
        unsigned align;
        platform::BkMode mode;
    } cases[] = {
        {"left top, opaque", platform::kTaLeft | platform::kTaTop, platform::BkMode::Opaque},
        {"centre top, transparent", platform::kTaCenter | platform::kTaTop,
         platform::BkMode::Transparent},
        {"right top, transparent", platform::kTaRight | platform::kTaTop,
         platform::BkMode::Transparent},
    };
    constexpr QRgb kGreen = 0xff00ff00;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = Canvas(400, 100, 96, kGreen);
        platform::Size extent;
        {
            QPainter painter(&image);
            QtDrawingDevice dc(painter, image, DeviceMetrics::Of(image),
                               QtDrawingDevice::DefaultFontFor(image));
            dc.SetTextAlign(c.align);
            dc.SetBkMode(c.mode);
            extent = dc.GetTextExtent("m/z 100");
            dc.TextOut(200, 30, "m/z 100");
        }
        int left = 200;
        if ((c.align & platform::kTaHorizontalMask) == platform::kTaCenter) left -= extent.cx / 2;
        if ((c.align & platform::kTaHorizontalMask) == platform::kTaRight) left -= extent.cx;
        const auto [first, last] = InkColumns(image, 0, 100, kGreen);
        EXPECT_GE(first, left);
        EXPECT_LT(last, left + extent.cx);
        if (c.mode == platform::BkMode::Opaque) {
            // The whole text box is filled with the background colour, nothing outside it.
            EXPECT_EQ(first, left);
            EXPECT_EQ(last, left + extent.cx - 1);
            EXPECT_EQ(image.pixel(left, 30), kWhite);
            EXPECT_EQ(image.pixel(left + extent.cx - 1, 30 + extent.cy - 1), kWhite);
            EXPECT_EQ(image.pixel(left, 29), kGreen);
            EXPECT_EQ(image.pixel(left, 30 + extent.cy), kGreen);
        } else {
            EXPECT_EQ(image.pixel(left, 30), kGreen);  // a side bearing, not painted
            EXPECT_GT(last - first, extent.cx / 2);
        }
    }
}

TEST(QtDrawingDevice, FontsBySizeInDeviceUnits) {
    QImage image = Canvas(10, 10, 300);
    QPainter painter(&image);
    QtDrawingDevice dc(painter, image, DeviceMetrics::Of(image),
                       QtDrawingDevice::DefaultFontFor(image));
    struct Case {
        platform::FontSpec spec;
        int minHeight;  // the measured text height lies in [min, max]
        int maxHeight;
    } cases[] = {
        {{"DejaVu Sans", 100}, 99, 101},    // cell height
        {{"DejaVu Sans", -100}, 101, 130},  // em height: the cell is taller
        {{"DejaVu Sans", 30, 700, true}, 29, 31},
        {{"No Such Face At All", 50}, 49, 51},  // the nearest installed face
    };
    for (const Case& c : cases) {
        const platform::ObjectHandle font = dc.CreateFont(c.spec);
        ASSERT_NE(font, platform::kNoObject);
        const platform::ObjectHandle previous = dc.SelectObject(font);
        EXPECT_EQ(previous, QtDrawingDevice::kDefaultFont);
        const int height = dc.GetTextExtent("Mass").cy;
        EXPECT_GE(height, c.minHeight) << c.spec.face << " " << c.spec.height;
        EXPECT_LE(height, c.maxHeight) << c.spec.face << " " << c.spec.height;
        platform::FontSpec back;
        EXPECT_TRUE(dc.GetFontSpec(font, back));
        EXPECT_EQ(back, c.spec);
        EXPECT_EQ(dc.SelectObject(previous), font);
        EXPECT_TRUE(dc.DeleteObject(font));
    }
}

TEST(QtDrawingDevice, RectanglesFillAndFrame) {
    QImage image = Canvas(50, 50);
    {
        QPainter painter(&image);
        QtDrawingDevice dc(painter, image, DeviceMetrics::Of(image),
                           QtDrawingDevice::DefaultFontFor(image));
        dc.FillRect({5, 5, 15, 15}, platform::Rgb(0, 0, 255));
        dc.FrameRect({20, 20, 30, 30}, platform::Rgb(0, 0, 0));
    }
    EXPECT_EQ(image.pixel(5, 5), kBlue);
    EXPECT_EQ(image.pixel(14, 14), kBlue);
    EXPECT_EQ(image.pixel(15, 15), kWhite);  // right and bottom lie outside
    EXPECT_EQ(image.pixel(20, 20), kBlack);
    EXPECT_EQ(image.pixel(29, 29), kBlack);
    EXPECT_EQ(image.pixel(29, 25), kBlack);
    EXPECT_EQ(image.pixel(25, 25), kWhite);
    EXPECT_EQ(image.pixel(30, 30), kWhite);
}

platform::MemoryList BenzeneRows() {
    platform::MemoryList rows;
    for (const char* title : {"Mass", "Intensity", "Isotope Pattern"}) {
        rows.InsertColumn(rows.GetColumnCount(), title, 100);
    }
    const char* peaks[][2] = {
        {"78.046950", "100.000000"}, {"79.050305", "6.488872"}, {"80.053660", "0.175398"}};
    for (const auto& peak : peaks) {
        const int i = rows.InsertItem(rows.GetItemCount(), peak[0]);
        rows.SetItemText(i, 1, peak[1]);
    }
    return rows;
}

// The page plot of benzene drawn into pixels: the axes black, the base-peak stick blue from
// the m/z axis up to the axis top, where the recording device's arithmetic puts them.
TEST(QtDrawingDevice, PagePlotLandsWhereTheLayoutPutsIt) {
    const platform::MemoryList rows = BenzeneRows();
    platform::MemoryListBox summary;
    summary.AddString("Isotope Pattern for : C6H6");
    QImage image = Canvas(1600, 1200, 150);
    int xAxis = 0;
    int yAxis = 0;
    int topAxis = 0;
    int xStick = 0;
    {
        QPainter painter(&image);
        QtDrawingDevice dc(painter, image, DeviceMetrics::Of(image),
                           QtDrawingDevice::DefaultFontFor(image));
        const platform::Size d4 = dc.GetTextExtent("dddd");
        const platform::Size d2 = dc.GetTextExtent("dd");
        xAxis = d4.cx + d2.cx;
        yAxis = 1200 - d4.cy - d2.cy;
        topAxis = d4.cy + 1 + d2.cy;
        const float xScale = static_cast<float>(1600 - d4.cx - 2 * d2.cx - d4.cx) / 8.0f;
        xStick = static_cast<int>(static_cast<float>(xAxis + (78.04695 - 76.0) * xScale));
        DrawSpectrum(dc, SpectrumSource{rows, summary, 3, 0, "C6H6", "C6H6"});
    }
    EXPECT_EQ(image.pixel(xAxis, (yAxis + topAxis) / 2), kBlack);
    EXPECT_EQ(image.pixel(xStick, (yAxis + topAxis) / 2), kBlue);
    EXPECT_EQ(image.pixel(xStick, topAxis + 3), kBlue);
    EXPECT_EQ(image.pixel(xStick + 20, (yAxis + topAxis) / 2), kWhite);
}

// A picture recorded as SVG while measured on another device keeps the drawing calls: the
// stick pen's colour and the texts.
TEST(QtDrawingDevice, SvgRecordsThePlotMeasuredElsewhere) {
    const platform::MemoryList rows = BenzeneRows();
    platform::MemoryListBox summary;
    summary.AddString("Monoisotopic Mwt :  78.04695019");
    QImage screen = Canvas(1, 1, 96);
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(1280, 1024));
    generator.setViewBox(QRect(0, 0, 1280, 1024));
    generator.setResolution(96);
    {
        QPainter painter(&generator);
        QtDrawingDevice dc(painter, screen, DeviceMetrics{1280, 1024, 96, 96},
                           QtDrawingDevice::DefaultFontFor(screen));
        DrawSpectrum(dc, SpectrumSource{rows, summary, 3, 1, "C6H6", "C6H6"});
    }
    const std::string text = svg.toStdString();
    EXPECT_NE(text.find("#0000ff"), std::string::npos);
    EXPECT_NE(text.find("Isotope Model for : C6H6 +"), std::string::npos);
    EXPECT_NE(text.find("78.0469 +"), std::string::npos);
    EXPECT_NE(text.find("Monoisotopic Mwt :  78.04695019"), std::string::npos);
    EXPECT_NE(text.find(">m/z<"), std::string::npos);
}

}  // namespace
}  // namespace quarvex
