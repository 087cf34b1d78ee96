// SPDX-License-Identifier: MIT
#include "platform/qt/qt_picture_recorder.h"

#include <QBuffer>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPicture>
#include <QSvgGenerator>

#include "platform/qt/qt_drawing_device.h"
#include "platform/qt/svg_text.h"

namespace quarvex::platform {

namespace {

std::string ToStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

QtPictureRecorder::QtPictureRecorder(const QPaintDevice& reference, QSize screenSize)
    : m_reference(reference), m_screenSize(screenSize) {}

std::vector<ClipboardFormat> QtPictureRecorder::Record(
    const std::function<void(DrawingDevice&)>& draw) {
    QPicture picture;
    SvgTextNotes notes;
    QRect bounds;
    {
        QPainter painter(&picture);
        QtDrawingDevice dc(painter, m_reference,
                           DeviceMetrics{m_screenSize.width(), m_screenSize.height(),
                                         m_reference.logicalDpiX(), m_reference.logicalDpiY()},
                           QtDrawingDevice::DefaultFontFor(m_reference));
        dc.NoteTexts(&notes);
        draw(dc);
        bounds = dc.DrawnBounds();
    }
    // The bounds of what was drawn as the device measured it (every text by its box and ink,
    // not by its reference point; every line with its pen), with a margin of
    // kPictureMargin pixels; an empty drawing is a blank picture of one pixel.
    bounds = bounds.isEmpty() ? QRect(0, 0, 1, 1)
                              : bounds.adjusted(-kPictureMargin, -kPictureMargin, kPictureMargin,
                                                kPictureMargin);

    QByteArray svg;
    {
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(bounds.size());
        generator.setViewBox(bounds);
        generator.setResolution(m_reference.logicalDpiY());
        generator.setTitle(QStringLiteral("Isotope Model"));
        QPainter painter(&generator);
        painter.drawPicture(0, 0, picture);
    }
    svg = FinishSvgText(svg, notes);
    QByteArray png;
    {
        QImage image(bounds.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.translate(-bounds.topLeft());
            painter.drawPicture(0, 0, picture);
        }
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return {{"image/svg+xml", ToStd(svg)}, {"image/png", ToStd(png)}};
}

}  // namespace quarvex::platform
