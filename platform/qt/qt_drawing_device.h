// SPDX-License-Identifier: MIT
// The drawing device over a QPainter. Measuring and drawing are kept apart: text extents
// come from one paint device (the attribute device: the screen widget, a QPrinter, a
// QImage), the device's size and resolution from `DeviceMetrics`, and the drawing goes to
// the painter, which may be on another device (a QSvgGenerator recording a picture laid out
// with the screen's metrics). Fonts are sized in device pixels, so that the painter's device
// draws them as large as the attribute device measured them.
//
// Texts are UTF-8. Colours are 0x00BBGGRR. Pens have round ends, as wide lines have on the
// other platform; a pen of width 0 is one device unit wide on any device.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <map>

#include "platform/drawing_device.h"
#include "platform/qt/svg_text.h"

class QPainter;
class QPaintDevice;

namespace quarvex::platform {

// What GetDeviceCaps answers: drawable size in device units and units per inch.
struct DeviceMetrics {
    int width = 0;
    int height = 0;
    int logPixelsX = 96;
    int logPixelsY = 96;
    // The size and logical resolution of a paint device.
    static DeviceMetrics Of(const QPaintDevice& device);
};

class QtDrawingDevice final : public DrawingDevice {
  public:
    static constexpr ObjectHandle kDefaultPen = 1;
    static constexpr ObjectHandle kDefaultFont = 2;

    // `painter` is active on the output device; `attributeDevice` measures text; both must
    // outlive this object. `defaultFont` should be sized in pixels (DefaultFontFor).
    QtDrawingDevice(QPainter& painter, const QPaintDevice& attributeDevice,
                    const DeviceMetrics& metrics, const QFont& defaultFont);

    // The application's UI font at the resolution of `device`: its point size turned into
    // device pixels, so that a 600 dpi printer gets the same physical size as the screen.
    static QFont DefaultFontFor(const QPaintDevice& device);
    // A QFont for `spec` on `device` (fontconfig picks the nearest installed face): a
    // negative height is the em (character) height, a positive one the cell height
    // (ascent + descent), 0 the size of `fallback`.
    static QFont ResolveFont(const FontSpec& spec, const QPaintDevice& device,
                             const QFont& fallback);

    Size GetTextExtent(std::string_view text) const override;
    int GetDeviceCaps(DeviceCap cap) const override;

    unsigned SetTextAlign(unsigned align) override;
    BkMode SetBkMode(BkMode mode) override;
    ColorRef SetTextColor(ColorRef color) override;
    ColorRef SetBkColor(ColorRef color) override;

    ObjectHandle CreatePen(const PenSpec& pen) override;
    ObjectHandle CreateFont(const FontSpec& font) override;
    ObjectHandle SelectObject(ObjectHandle object) override;
    bool DeleteObject(ObjectHandle object) override;
    bool GetFontSpec(ObjectHandle font, FontSpec& spec) const override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, std::string_view text) override;
    void TextOutRightAligned(int x, int y, std::string_view text) override;
    void FillRect(const Rect& rect, ColorRef color) override;
    void FrameRect(const Rect& rect, ColorRef color) override;
    int DrawText(std::string_view text, const Rect& rect, unsigned format) override;

    const QFont& SelectedFont() const { return m_font; }

    // The bounds of everything drawn so far, in device units: each line with half its pen's
    // width and a unit for the smoothed edge, each text's box (left to left + advance, top to
    // top + height) and the ink of its glyphs, each filled or framed rectangle. Empty while
    // nothing is drawn. A picture cropped to it keeps every text whole, wherever the text's
    // reference point lies.
    QRect DrawnBounds() const { return m_rcDrawn; }
    // From now on each text drawn is noted in `notes` (nullptr: none), for FinishSvgText.
    void NoteTexts(SvgTextNotes* notes) { m_pNotes = notes; }

  private:
    struct Object {
        bool isPen = false;
        PenSpec pen;
        FontSpec fontSpec;
        QFont font;
    };
    void ApplyPen();
    void DrawTextAt(int x, int y, std::string_view text, bool bRightAligned);

    QPainter& m_painter;
    const QPaintDevice& m_attribute;
    DeviceMetrics m_metrics;
    QFont m_defaultFont;
    QFont m_font;
    QFontMetrics m_fontMetrics;
    PenSpec m_pen;  // the selected pen
    unsigned m_nAlign = kTaLeft | kTaTop;
    BkMode m_bkMode = BkMode::Opaque;
    ColorRef m_crText = 0;
    ColorRef m_crBk = Rgb(255, 255, 255);
    ObjectHandle m_hPen = kDefaultPen;
    ObjectHandle m_hFont = kDefaultFont;
    ObjectHandle m_hNext = 3;
    int m_nX = 0;  // current position
    int m_nY = 0;
    std::map<ObjectHandle, Object> m_objects;
    QRect m_rcDrawn;
    SvgTextNotes* m_pNotes = nullptr;
};

QColor ToQColor(ColorRef color);

}  // namespace quarvex::platform
