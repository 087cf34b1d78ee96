// SPDX-License-Identifier: MIT
// The workbench figure as publication files: SVG (vector text naming its face with a
// generic fallback, "'DejaVu Sans', sans-serif"), PNG (pixels at the dpi asked for, the dpi
// recorded in the file) and PDF (vector, fonts embedded), each a page of width x height
// millimetres at a resolution in dpi. QtGui and QtSvg only: the window and quarvex-cli's
// rendering module both write through here.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <memory>

#include "workbench/spectrum_figure.h"

namespace quarvex::workbench {

enum class ExportFormat { Svg, Png, Pdf };

struct ExportSetup {
    ExportFormat format = ExportFormat::Pdf;
    double widthMm = 160;  // a journal's two-column width
    double heightMm = 100;
    int dpi = 300;
};

// The format named by a file's extension (.svg, .png, .pdf in any case); false for another.
bool ExportFormatOf(const QString& path, ExportFormat& format);
// Empty when the setup is good, else the message: each side from 20 to 1000 mm, 50 to 1200
// dpi, a PNG of at most 100 megapixels.
QString CheckExportSetup(const ExportSetup& setup);

// A multi-page PDF (quarvex-cli draws one page per formula) or a single SVG or PNG.
class FigureWriter {
  public:
    explicit FigureWriter(const ExportSetup& setup);
    ~FigureWriter();
    FigureWriter(const FigureWriter&) = delete;
    FigureWriter& operator=(const FigureWriter&) = delete;

    // SVG and PNG: the file's bytes into `bytes`. PDF: one more page, `bytes` untouched.
    bool AddPage(const FigureData& data, const FigureLayers& layers, const Range& x,
                 QByteArray& bytes, QString& error);
    // PDF: the document's bytes (after at least one page).
    bool Finish(QByteArray& bytes, QString& error);

  private:
    ExportSetup m_setup;
    int m_nWidth;
    int m_nHeight;
    QByteArray m_pdf;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_pWriter;
    std::unique_ptr<QPainter> m_pPainter;
};

// One page in one call: the bytes of an SVG, PNG or single-page PDF.
bool ExportFigure(const FigureData& data, const FigureLayers& layers, const Range& x,
                  const ExportSetup& setup, QByteArray& bytes, QString& error);

}  // namespace quarvex::workbench
