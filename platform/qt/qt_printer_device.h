// SPDX-License-Identifier: MIT
// A printer as a drawing device over a paged paint device: a QPrinter chosen in the print
// dialog (platform/qt/qt_printer.h), or a QPdfWriter that writes a PDF without a dialog (the
// tests, quarvex-cli's rendering module, a print to a named file). QtGui only.
//
// Measuring and making fonts work from the start, before the job: the printer measures on
// its own device while the drawing calls go to a scratch image. The job itself starts with
// the first page (a document that never starts a page sends nothing and writes no file);
// each later page is a new page of the device.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>

#include "platform/printer.h"
#include "platform/qt/qt_drawing_device.h"

class QPagedPaintDevice;

namespace quarvex::platform {

class QtPrinterDevice : public PrinterDevice {
  public:
    // Sets the device's document (job) name.
    using DocNameSetter = std::function<void(QPagedPaintDevice&, const QString&)>;

    // Prints on `device`, which `owner` keeps alive as long as this printer. With `oneJob`
    // set, the documents printed go one after another into one job (one file) that
    // FinishJob ends; otherwise each EndDoc ends its job.
    QtPrinterDevice(QPagedPaintDevice& device, std::shared_ptr<void> owner,
                    DocNameSetter setDocName, bool oneJob);
    ~QtPrinterDevice() override;
    QtPrinterDevice(const QtPrinterDevice&) = delete;
    QtPrinterDevice& operator=(const QtPrinterDevice&) = delete;

    Size GetTextExtent(std::string_view text) const override { return m_draw->GetTextExtent(text); }
    int GetDeviceCaps(DeviceCap cap) const override { return m_draw->GetDeviceCaps(cap); }
    unsigned SetTextAlign(unsigned align) override { return m_draw->SetTextAlign(align); }
    BkMode SetBkMode(BkMode mode) override { return m_draw->SetBkMode(mode); }
    ColorRef SetTextColor(ColorRef color) override { return m_draw->SetTextColor(color); }
    ColorRef SetBkColor(ColorRef color) override { return m_draw->SetBkColor(color); }
    ObjectHandle CreatePen(const PenSpec& pen) override { return m_draw->CreatePen(pen); }
    ObjectHandle CreateFont(const FontSpec& font) override { return m_draw->CreateFont(font); }
    ObjectHandle SelectObject(ObjectHandle object) override { return m_draw->SelectObject(object); }
    bool DeleteObject(ObjectHandle object) override { return m_draw->DeleteObject(object); }
    bool GetFontSpec(ObjectHandle font, FontSpec& spec) const override {
        return m_draw->GetFontSpec(font, spec);
    }
    void MoveTo(int x, int y) override { m_draw->MoveTo(x, y); }
    void LineTo(int x, int y) override { m_draw->LineTo(x, y); }
    void TextOut(int x, int y, std::string_view text) override { m_draw->TextOut(x, y, text); }
    void FillRect(const Rect& rect, ColorRef color) override { m_draw->FillRect(rect, color); }
    void FrameRect(const Rect& rect, ColorRef color) override { m_draw->FrameRect(rect, color); }
    int DrawText(std::string_view text, const Rect& rect, unsigned format) override {
        return m_draw->DrawText(text, rect, format);
    }

    bool StartDoc(std::string_view documentName) override;
    // False when the job cannot be started (a file that cannot be written, no printer).
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;

    // Ends the job of a one-job printer (and an open job of any printer). False when the
    // job failed or no page was ever printed.
    bool FinishJob();
    int PagesPrinted() const { return m_nPages; }
    bool PrintsToFile() const override { return m_bToFile; }
    void SetPrintsToFile(bool toFile) { m_bToFile = toFile; }
    QPagedPaintDevice& Device() { return m_device; }

  private:
    // Points the painter at the device (true) or at the scratch image, keeping the selected
    // pen and font.
    bool Retarget(bool onDevice);

    std::shared_ptr<void> m_owner;  // destroyed last: the device lives in it
    QPagedPaintDevice& m_device;
    DocNameSetter m_setDocName;
    bool m_bOneJob;
    bool m_bToFile = false;
    QImage m_scratch;
    QPainter m_painter;
    std::unique_ptr<QtDrawingDevice> m_draw;
    bool m_bOnDevice = false;  // the job has started
    bool m_bFailed = false;
    bool m_bPageOpen = false;
    int m_nPages = 0;
};

// A PDF of `widthMm` x `heightMm` (A4 portrait: 210 x 297) at `dpi` device units per inch,
// with `marginMm` millimetres of unprintable border on every side, built in memory. All
// documents printed on it go into the one PDF; Finish hands back its bytes.
class PdfPrinter final : public QtPrinterDevice {
  public:
    struct Setup {
        double widthMm = 210.0;
        double heightMm = 297.0;
        bool landscape = false;
        double marginMm = 6.35;  // a quarter inch, as many printers cannot print closer
        int dpi = 600;
    };
    static std::unique_ptr<PdfPrinter> Create(const Setup& setup);

    // The PDF's bytes; false (bytes left alone) when no page was printed or it failed.
    bool Finish(QByteArray& bytes);
    // Finish, then the bytes into `path` through a temporary file that replaces it only when
    // complete. False when either fails; an old file at `path` is then left as it was.
    bool SaveAs(const QString& path);

  private:
    struct Target;
    PdfPrinter(std::shared_ptr<Target> target);
    Target* m_pTarget;
};

// Print dialogs that show nothing: each one hands out a new PdfPrinter of `setup` in the
// orientation of the block it is given (the setup's own when none is set), and notes it in
// LastPrinter, which stays valid as long as whoever took the printer keeps it.
class PdfPrintDialogs final : public PrintDialogs {
  public:
    PdfPrintDialogs(const PdfPrinter::Setup& setup, int screenLogPixelsY)
        : m_setup(setup), m_nScreenLogPixelsY(screenLogPixelsY) {}

    PrintDialogResult ShowPrintDialog(PrintDialogRequest& request,
                                      std::unique_ptr<PrinterDevice>& printer) override;
    int ScreenLogPixelsY() const override { return m_nScreenLogPixelsY; }
    PdfPrinter* LastPrinter() const { return m_pLast; }

  private:
    PdfPrinter::Setup m_setup;
    int m_nScreenLogPixelsY;
    PdfPrinter* m_pLast = nullptr;
};

}  // namespace quarvex::platform
