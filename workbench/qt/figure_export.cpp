// SPDX-License-Identifier: MIT
#include "workbench/qt/figure_export.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <cmath>

#include "platform/qt/qt_drawing_device.h"

namespace quarvex::workbench {

namespace {

int ToPixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

QImage ImageAt(int width, int height, int dpi) {
    QImage image(width, height, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

void Draw(QPainter& painter, const QPaintDevice& attribute, const platform::DeviceMetrics& metrics,
          const FigureData& data, const FigureLayers& layers, const Range& x) {
    platform::QtDrawingDevice dc(painter, attribute, metrics,
                                 platform::QtDrawingDevice::DefaultFontFor(attribute));
    DrawFigure(dc, {0, 0, metrics.width, metrics.height}, data, layers, x);
}

// QSvgGenerator names the face alone ("DejaVu Sans"); a reader without it should still
// take a sans-serif face, not its serif default.
QByteArray WithGenericFamily(const QByteArray& svg) {
    QString text = QString::fromUtf8(svg);
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    text.replace(family, QStringLiteral("font-family=\"'\\1', sans-serif\""));
    return text.toUtf8();
}

}  // namespace

bool ExportFormatOf(const QString& path, ExportFormat& format) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (QFileInfo(path).completeBaseName().isEmpty()) return false;
    if (suffix == QLatin1String("svg")) {
        format = ExportFormat::Svg;
    } else if (suffix == QLatin1String("png")) {
        format = ExportFormat::Png;
    } else if (suffix == QLatin1String("pdf")) {
        format = ExportFormat::Pdf;
    } else {
        return false;
    }
    return true;
}

QString CheckExportSetup(const ExportSetup& setup) {
    const auto side = [](double mm) { return mm >= 20 && mm <= 1000; };
    if (!side(setup.widthMm) || !side(setup.heightMm)) {
        return QStringLiteral("The size must be from 20 to 1000 mm on each side.");
    }
    if (setup.dpi < 50 || setup.dpi > 1200)
        return QStringLiteral("The resolution must be from 50 to 1200 dpi.");
    const double pixels = (setup.widthMm / 25.4 * setup.dpi) * (setup.heightMm / 25.4 * setup.dpi);
    if (setup.format == ExportFormat::Png && pixels > 100e6) {
        return QStringLiteral(
            "A PNG may have at most 100 megapixels; lower the size or the resolution.");
    }
    return {};
}

FigureWriter::FigureWriter(const ExportSetup& setup)
    : m_setup(setup),
      m_nWidth(ToPixels(setup.widthMm, setup.dpi)),
      m_nHeight(ToPixels(setup.heightMm, setup.dpi)) {}

FigureWriter::~FigureWriter() {
    if (m_pPainter) m_pPainter->end();
}

bool FigureWriter::AddPage(const FigureData& data, const FigureLayers& layers, const Range& x,
                           QByteArray& bytes, QString& error) {
    switch (m_setup.format) {
        case ExportFormat::Svg: {
            QByteArray svg;
            QBuffer buffer(&svg);
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(QSize(m_nWidth, m_nHeight));
            generator.setViewBox(QRect(0, 0, m_nWidth, m_nHeight));
            generator.setResolution(m_setup.dpi);
            generator.setTitle(QString::fromStdString(data.title));
            generator.setDescription(QStringLiteral("Quarvex spectrum workbench"));
            const QImage measuring = ImageAt(1, 1, m_setup.dpi);
            QPainter painter;
            if (!painter.begin(&generator)) {
                error = QStringLiteral("the SVG could not be started");
                return false;
            }
            Draw(painter, measuring, {m_nWidth, m_nHeight, m_setup.dpi, m_setup.dpi}, data, layers,
                 x);
            painter.end();
            bytes = WithGenericFamily(svg);
            return true;
        }
        case ExportFormat::Png: {
            QImage image = ImageAt(m_nWidth, m_nHeight, m_setup.dpi);
            if (image.isNull()) {
                error = QStringLiteral("not enough memory for the picture");
                return false;
            }
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::TextAntialiasing);
                Draw(painter, image, platform::DeviceMetrics::Of(image), data, layers, x);
            }
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG")) {
                error = QStringLiteral("the PNG could not be encoded");
                return false;
            }
            return true;
        }
        case ExportFormat::Pdf:
            break;
    }
    if (!m_pWriter) {
        m_buffer.setBuffer(&m_pdf);
        m_buffer.open(QIODevice::WriteOnly);
        m_pWriter = std::make_unique<QPdfWriter>(&m_buffer);
        m_pWriter->setResolution(m_setup.dpi);
        m_pWriter->setCreator(QStringLiteral("Quarvex"));
        m_pWriter->setTitle(QString::fromStdString(data.title));
        m_pWriter->setPageLayout(
            QPageLayout(QPageSize(QSizeF(m_setup.widthMm, m_setup.heightMm), QPageSize::Millimeter),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        m_pPainter = std::make_unique<QPainter>();
        if (!m_pPainter->begin(m_pWriter.get())) {
            m_pPainter.reset();
            error = QStringLiteral("the PDF could not be started");
            return false;
        }
    } else if (!m_pWriter->newPage()) {
        error = QStringLiteral("the PDF could not take another page");
        return false;
    }
    m_pPainter->setRenderHint(QPainter::Antialiasing);
    Draw(*m_pPainter, *m_pWriter, platform::DeviceMetrics::Of(*m_pWriter), data, layers, x);
    return true;
}

bool FigureWriter::Finish(QByteArray& bytes, QString& error) {
    if (m_setup.format != ExportFormat::Pdf) return true;
    if (!m_pPainter) {
        error = QStringLiteral("no page to write");
        return false;
    }
    const bool ended = m_pPainter->end();
    m_pPainter.reset();
    m_pWriter.reset();
    if (!ended) {
        error = QStringLiteral("the PDF could not be finished");
        return false;
    }
    bytes = m_pdf;
    return true;
}

bool ExportFigure(const FigureData& data, const FigureLayers& layers, const Range& x,
                  const ExportSetup& setup, QByteArray& bytes, QString& error) {
    FigureWriter writer(setup);
    if (!writer.AddPage(data, layers, x, bytes, error)) return false;
    return writer.Finish(bytes, error);
}

}  // namespace quarvex::workbench
