// SPDX-License-Identifier: MIT
// libquarvex_render.so: the pages of quarvex-cli that need Qt, drawn on QtGui alone (no
// widgets) on the offscreen platform. See cli/render_module.h.
#include "cli/render_module.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/list_box_lines.h"
#include "platform/list_rows.h"
#include "platform/qt/qt_drawing_device.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/svg_text.h"
#include "printing/qt/table_pdf.h"
#include "spectrum/spectrum_plot.h"
#include "workbench/qt/figure_export.h"

namespace quarvex::render {

namespace {

// The rows and summary lines of a page, read as the window's controls are read.
class PageRows final : public platform::ListRows {
  public:
    explicit PageRows(const PlotPage& page) : m_page(page) {}
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(m_page.rows.size()); }
    int InsertItem(int, std::string_view) override { return -1; }
    void DeleteAllItems() override {}
    void GetItemText(int row, int column, std::string& text) const override {
        text.clear();
        if (row < 0 || row >= GetItemCount()) return;
        const auto& cells = m_page.rows[static_cast<size_t>(row)];
        if (column == 0) text = cells.first;
        if (column == 1) text = cells.second;
    }
    bool SetItemText(int, int, std::string_view) override { return false; }
    platform::RowAttributes GetItemAttributes(int) const override { return {}; }
    void SetItemAttributes(int, const platform::RowAttributes&) override {}

  private:
    const PlotPage& m_page;
};

class PageSummary final : public platform::ListBoxLines {
  public:
    explicit PageSummary(const PlotPage& page) : m_page(page) {}
    void ResetContent() override {}
    int AddString(std::string_view) override { return -1; }
    int GetCount() const override { return static_cast<int>(m_page.summary.size()); }
    void GetText(int index, std::string& line) const override {
        line.clear();
        if (index >= 0 && index < GetCount()) line = m_page.summary[static_cast<size_t>(index)];
    }

  private:
    const PlotPage& m_page;
};

int ToPixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

// A 1 x 1 image at `dpi`: the attribute device that measures text for SVG pages.
QImage MeasuringImage(int dpi) {
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

void Draw(QPainter& painter, const QPaintDevice& attribute, const platform::DeviceMetrics& metrics,
          const PlotPage& page, platform::SvgTextNotes* notes = nullptr) {
    platform::QtDrawingDevice dc(painter, attribute, metrics,
                                 platform::QtDrawingDevice::DefaultFontFor(attribute));
    dc.NoteTexts(notes);
    const PageRows rows(page);
    const PageSummary summary(page);
    DrawSpectrum(dc, SpectrumSource{rows, summary, page.nPeakLines, page.nCharge, page.working,
                                    page.typedFormula});
}

std::string ToStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class QtPlotRenderer final : public PlotRenderer {
  public:
    explicit QtPlotRenderer(const PageSetup& setup)
        : m_setup(setup),
          m_nWidth(ToPixels(setup.widthMm, setup.dpi)),
          m_nHeight(ToPixels(setup.heightMm, setup.dpi)) {}

    ~QtPlotRenderer() override {
        if (m_pPainter) m_pPainter->end();
    }

    bool AddPage(const PlotPage& page, std::string& bytes, std::string& error) override {
        switch (m_setup.format) {
            case PlotFormat::Svg:
                return Svg(page, bytes, error);
            case PlotFormat::Png:
                return Png(page, bytes, error);
            case PlotFormat::Pdf:
                return PdfPage(page, error);
        }
        return false;
    }

    bool Finish(std::string& bytes, std::string& error) override {
        if (m_setup.format != PlotFormat::Pdf) return true;
        if (!m_pPainter) {
            error = "no page to write";
            return false;
        }
        const bool ended = m_pPainter->end();
        m_pPainter.reset();
        m_pWriter.reset();
        if (!ended) {
            error = "the PDF could not be finished";
            return false;
        }
        bytes = ToStd(m_pdf);
        return true;
    }

  private:
    bool Svg(const PlotPage& page, std::string& bytes, std::string& error) {
        QByteArray svg;
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(m_nWidth, m_nHeight));
        generator.setViewBox(QRect(0, 0, m_nWidth, m_nHeight));
        generator.setResolution(m_setup.dpi);
        generator.setTitle(QString::fromUtf8("Isotope Model for : ") +
                           QString::fromUtf8(page.typedFormula.c_str()));
        const QImage measuring = MeasuringImage(m_setup.dpi);
        QPainter painter;
        if (!painter.begin(&generator)) {
            error = "the SVG could not be started";
            return false;
        }
        // A white page under the drawing, as on paper.
        painter.fillRect(QRect(0, 0, m_nWidth, m_nHeight), Qt::white);
        platform::SvgTextNotes notes;
        Draw(painter, measuring, {m_nWidth, m_nHeight, m_setup.dpi, m_setup.dpi}, page, &notes);
        painter.end();
        bytes = ToStd(platform::FinishSvgText(svg, notes));
        return true;
    }

    bool Png(const PlotPage& page, std::string& bytes, std::string& error) {
        QImage image(m_nWidth, m_nHeight, QImage::Format_RGB32);
        if (image.isNull()) {
            error = "not enough memory for the page";
            return false;
        }
        const int dotsPerMeter = static_cast<int>(std::lround(m_setup.dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Draw(painter, image, platform::DeviceMetrics::Of(image), page);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            error = "the PNG could not be encoded";
            return false;
        }
        bytes = ToStd(png);
        return true;
    }

    bool PdfPage(const PlotPage& page, std::string& error) {
        if (!m_pWriter) {
            m_buffer.setBuffer(&m_pdf);
            m_buffer.open(QIODevice::WriteOnly);
            m_pWriter = std::make_unique<QPdfWriter>(&m_buffer);
            m_pWriter->setResolution(m_setup.dpi);
            m_pWriter->setCreator(QStringLiteral("quarvex-cli"));
            m_pWriter->setTitle(QStringLiteral("Isotope Model"));
            m_pWriter->setPageLayout(QPageLayout(
                QPageSize(QSizeF(m_setup.widthMm, m_setup.heightMm), QPageSize::Millimeter),
                QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
            m_pPainter = std::make_unique<QPainter>();
            if (!m_pPainter->begin(m_pWriter.get())) {
                m_pPainter.reset();
                error = "the PDF could not be started";
                return false;
            }
        } else if (!m_pWriter->newPage()) {
            error = "the PDF could not take another page";
            return false;
        }
        Draw(*m_pPainter, *m_pWriter, platform::DeviceMetrics::Of(*m_pWriter), page);
        return true;
    }

    PageSetup m_setup;
    int m_nWidth;
    int m_nHeight;
    QByteArray m_pdf;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_pWriter;
    std::unique_ptr<QPainter> m_pPainter;
};

class QtFigureRenderer final : public FigureRenderer {
  public:
    explicit QtFigureRenderer(const PageSetup& setup) : m_writer(ExportSetupOf(setup)) {}

    bool AddPage(const FigurePage& page, std::string& bytes, std::string& error) override {
        QByteArray out;
        QString message;
        if (!m_writer.AddPage(page.data, page.layers, page.data.HomeRange(), out, message)) {
            error = message.toStdString();
            return false;
        }
        bytes = ToStd(out);
        return true;
    }
    bool Finish(std::string& bytes, std::string& error) override {
        QByteArray out;
        QString message;
        if (!m_writer.Finish(out, message)) {
            error = message.toStdString();
            return false;
        }
        bytes = ToStd(out);
        return true;
    }

  private:
    static workbench::ExportSetup ExportSetupOf(const PageSetup& setup) {
        workbench::ExportSetup out;
        out.format = setup.format == PlotFormat::Svg   ? workbench::ExportFormat::Svg
                     : setup.format == PlotFormat::Png ? workbench::ExportFormat::Png
                                                       : workbench::ExportFormat::Pdf;
        out.widthMm = setup.widthMm;
        out.heightMm = setup.heightMm;
        out.dpi = setup.dpi;
        return out;
    }
    workbench::FigureWriter m_writer;
};

class QtRenderModule final : public RenderModule {
  public:
    std::unique_ptr<PlotRenderer> CreatePlotRenderer(const PageSetup& setup) override {
        return std::make_unique<QtPlotRenderer>(setup);
    }
    std::unique_ptr<FigureRenderer> CreateFigureRenderer(const PageSetup& setup) override {
        return std::make_unique<QtFigureRenderer>(setup);
    }
    bool PrintTables(const std::vector<TableListing>& listings, std::string& pdf,
                     std::string& error) override {
        const platform::QtSettingsStore store;
        QByteArray bytes;
        // There is no screen: fonts are sized for the usual 96 dpi, as on most screens.
        if (!PrintListingsToPdf(listings, store, kCliScreenLogPixelsY, bytes, error)) {
            return false;
        }
        pdf.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        return true;
    }

  private:
    static constexpr int kCliScreenLogPixelsY = 96;
};

// Qt's debug output and warnings (a missing XDG_RUNTIME_DIR, font substitutions) are not
// the tool's messages; errors still reach standard error.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "quarvex-cli: Qt: %s\n", message.toLocal8Bit().constData());
    }
}

// The process's QGuiApplication on the offscreen platform, started on first use and kept
// to the end of the process (a program that already has one, like a test, keeps its own).
bool StartQt() {
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }
    qInstallMessageHandler(QuietMessages);
    static int argc = 3;
    static char program[] = "quarvex-cli";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {program, option, platform, nullptr};
    static QGuiApplication* pApp = new QGuiApplication(argc, argv);
    return pApp != nullptr;
}

}  // namespace

}  // namespace quarvex::render

extern "C" __attribute__((visibility("default"))) quarvex::render::RenderModule*
QuarvexRenderModule(int apiVersion) {
    if (apiVersion != quarvex::render::kRenderApiVersion) return nullptr;
    if (!quarvex::render::StartQt()) return nullptr;
    return new quarvex::render::QtRenderModule;
}
