// SPDX-License-Identifier: MIT
// A drawing device that draws nothing: it writes each call as a line of text into a call log
// and measures text with a fixed metric, so that a test compares a whole drawing with an
// expected list of lines.
//
// The metric: in the default font every character is `charWidth` units wide and a text is
// `charHeight` units high (an empty text is 0 wide and still that high). A font made with a
// height h != 0 has characters |h| / 2 units wide (at least 1) and texts |h| units high.
//
// Handles: 1 is the default pen, 2 the default font; made objects count on from 3.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/drawing_device.h"
#include "platform/memory/call_log.h"

namespace quarvex::platform {

class RecordingDevice : public DrawingDevice, public RecordsCalls {
  public:
    static constexpr ObjectHandle kDefaultPen = 1;
    static constexpr ObjectHandle kDefaultFont = 2;

    RecordingDevice(int width, int height, int logPixelsY = 96, int charWidth = 8,
                    int charHeight = 16);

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
    void FillRect(const Rect& rect, ColorRef color) override;
    void FrameRect(const Rect& rect, ColorRef color) override;
    int DrawText(std::string_view text, const Rect& rect, unsigned format) override;

    ObjectHandle SelectedPen() const { return m_hPen; }
    ObjectHandle SelectedFont() const { return m_hFont; }
    // Objects made and not yet deleted.
    int LiveObjects() const { return static_cast<int>(m_objects.size()); }
    // The default pen and font are selected again and every made object is deleted.
    bool Clean() const {
        return m_hPen == kDefaultPen && m_hFont == kDefaultFont && m_objects.empty();
    }
    // CreateFont fails (returns kNoObject) from the n-th call on (1-based; 0: never).
    void FailFontsFrom(int n) { m_nFailFontsFrom = n; }

    static std::string ColorText(ColorRef color);  // "#rrggbb"

  private:
    struct Object {
        bool isPen = false;
        PenSpec pen;
        FontSpec font;
    };
    Size CharMetric() const;

    int m_nWidth;
    int m_nHeight;
    int m_nLogPixelsY;
    int m_nCharWidth;
    int m_nCharHeight;
    unsigned m_nAlign = kTaLeft | kTaTop;
    BkMode m_bkMode = BkMode::Opaque;
    ColorRef m_crText = 0;
    ColorRef m_crBk = Rgb(255, 255, 255);
    ObjectHandle m_hPen = kDefaultPen;
    ObjectHandle m_hFont = kDefaultFont;
    ObjectHandle m_hNext = 3;
    int m_nFontsMade = 0;
    int m_nFailFontsFrom = 0;
    std::map<ObjectHandle, Object> m_objects;
};

}  // namespace quarvex::platform
