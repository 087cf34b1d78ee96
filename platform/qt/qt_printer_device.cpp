// SPDX-License-Identifier: MIT
#include "platform/qt/qt_printer_device.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>

namespace quarvex::platform {

QtPrinterDevice::QtPrinterDevice(QPagedPaintDevice& device, std::shared_ptr<void> owner,
                                 DocNameSetter setDocName, bool oneJob)
    : m_owner(std::move(owner)),
      m_device(device),
      m_setDocName(std::move(setDocName)),
      m_bOneJob(oneJob),
      m_scratch(1, 1, QImage::Format_ARGB32) {
    m_painter.begin(&m_scratch);
    m_draw = std::make_unique<QtDrawingDevice>(m_painter, m_device, DeviceMetrics::Of(m_device),
                                               QtDrawingDevice::DefaultFontFor(m_device));
}

QtPrinterDevice::~QtPrinterDevice() {
    FinishJob();
    m_draw.reset();
    if (m_painter.isActive()) m_painter.end();
}

bool QtPrinterDevice::Retarget(bool onDevice) {
    if (m_painter.isActive()) m_painter.end();
    const bool ok = onDevice ? m_painter.begin(&m_device) : m_painter.begin(&m_scratch);
    if (!ok && onDevice) m_painter.begin(&m_scratch);  // keep drawing calls harmless
    // A new painter state: put the selected pen and font back on it.
    const ObjectHandle pen = m_draw->SelectObject(QtDrawingDevice::kDefaultPen);
    m_draw->SelectObject(pen);
    const ObjectHandle font = m_draw->SelectObject(QtDrawingDevice::kDefaultFont);
    m_draw->SelectObject(font);
    m_painter.setBrush(Qt::NoBrush);
    m_bOnDevice = onDevice && ok;
    return ok;
}

bool QtPrinterDevice::StartDoc(std::string_view documentName) {
    if (!m_bOnDevice) {
        m_bFailed = false;  // a job that failed before does not spoil this one
        m_setDocName(m_device, QString::fromUtf8(documentName.data(),
                                                 static_cast<qsizetype>(documentName.size())));
    }
    return !m_bFailed;
}

bool QtPrinterDevice::StartPage() {
    if (m_bFailed) return false;
    if (m_bOnDevice) {
        if (!m_device.newPage()) {
            m_bFailed = true;
            return false;
        }
    } else if (!Retarget(true)) {
        m_bFailed = true;
        return false;
    }
    m_bPageOpen = true;
    ++m_nPages;
    return true;
}

bool QtPrinterDevice::EndPage() {
    const bool wasOpen = m_bPageOpen;
    m_bPageOpen = false;
    return wasOpen && !m_bFailed;
}

bool QtPrinterDevice::EndDoc() {
    if (!m_bOneJob) FinishJob();
    return !m_bFailed;
}

bool QtPrinterDevice::FinishJob() {
    if (m_bOnDevice) {
        m_bOnDevice = false;
        m_painter.end();  // QPainter::end writes the job out
        if (m_draw) Retarget(false);
    }
    return !m_bFailed && m_nPages > 0;
}

struct PdfPrinter::Target {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    std::unique_ptr<QPdfWriter> writer;
};

std::unique_ptr<PdfPrinter> PdfPrinter::Create(const Setup& setup) {
    auto target = std::make_shared<Target>();
    target->buffer.open(QIODevice::WriteOnly);
    target->writer = std::make_unique<QPdfWriter>(&target->buffer);
    QPdfWriter& writer = *target->writer;
    writer.setResolution(setup.dpi);
    writer.setCreator(QStringLiteral("Quarvex"));
    const QPageLayout layout(
        QPageSize(QSizeF(setup.widthMm, setup.heightMm), QPageSize::Millimeter),
        setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(setup.marginMm, setup.marginMm, setup.marginMm, setup.marginMm),
        QPageLayout::Millimeter);
    if (!writer.setPageLayout(layout)) return nullptr;
    return std::unique_ptr<PdfPrinter>(new PdfPrinter(std::move(target)));
}

PdfPrinter::PdfPrinter(std::shared_ptr<Target> target)
    : QtPrinterDevice(
          *target->writer, target,
          [](QPagedPaintDevice& device, const QString& name) {
              static_cast<QPdfWriter&>(device).setTitle(name);
          },
          true),
      m_pTarget(target.get()) {}

bool PdfPrinter::Finish(QByteArray& bytes) {
    if (!FinishJob()) return false;
    bytes = m_pTarget->bytes;
    return true;
}

bool PdfPrinter::SaveAs(const QString& path) {
    QByteArray bytes;
    if (!Finish(bytes)) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

PrintDialogResult PdfPrintDialogs::ShowPrintDialog(PrintDialogRequest& request,
                                                   std::unique_ptr<PrinterDevice>& printer) {
    PdfPrinter::Setup setup = m_setup;
    if (request.pDevMode && request.pDevMode->hasOrientation) {
        setup.landscape = request.pDevMode->orientation == DevMode::kLandscape;
    }
    std::unique_ptr<PdfPrinter> pdf = PdfPrinter::Create(setup);
    if (!pdf) return PrintDialogResult::Failed;
    m_pLast = pdf.get();
    printer = std::move(pdf);
    return PrintDialogResult::Printer;
}

}  // namespace quarvex::platform
