// SPDX-License-Identifier: MIT
// A device to draw on, in device units (pixels on screen, dots on a page): the drawing
// calls that the spectrum plot, the list printer and the print-setup sample make. It keeps
// measuring (the attribute side: text extents in the selected font, the device's size and
// resolution) apart from output, so that a picture can be laid out with the screen's metrics
// while it is recorded elsewhere.
//
// Objects (pens, fonts) are made by the device and named by handles; selecting one returns
// the handle of the object of the same kind that was selected before, which the caller puts
// back before it deletes its own. The device starts with its default pen (solid black, one
// unit wide) and its default font selected. platform/qt draws through a QPainter,
// platform/memory records every call as a line of text with fixed font metrics.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvex::platform {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are outside the rectangle, as the list printer's arithmetic expects.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour as 0x00BBGGRR: Rgb(0, 0, 255), pure blue, is 0xff0000.
using ColorRef = std::uint32_t;
constexpr ColorRef Rgb(int red, int green, int blue) {
    return static_cast<ColorRef>(red & 0xff) | static_cast<ColorRef>(green & 0xff) << 8 |
           static_cast<ColorRef>(blue & 0xff) << 16;
}
constexpr int RedOf(ColorRef color) { return static_cast<int>(color & 0xff); }
constexpr int GreenOf(ColorRef color) { return static_cast<int>((color >> 8) & 0xff); }
constexpr int BlueOf(ColorRef color) { return static_cast<int>((color >> 16) & 0xff); }

enum class PenStyle { Solid, Dash, Dot, Null };

struct PenSpec {
    PenStyle style = PenStyle::Solid;
    int width = 1;  // device units; 0 draws one unit wide
    ColorRef color = 0;
    friend bool operator==(const PenSpec&, const PenSpec&) = default;
};

// A font by face and height in device units: a positive height is the cell height (ascent
// plus descent), a negative one the character height (cell height less internal leading),
// 0 the device's default size. Weight 400 is normal, 700 bold.
struct FontSpec {
    std::string face;
    int height = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// 0 names no object; a Create call that fails returns 0.
using ObjectHandle = int;
inline constexpr ObjectHandle kNoObject = 0;

enum class DeviceCap {
    HorzRes,     // width of the drawable area, device units
    VertRes,     // height of the drawable area, device units
    LogPixelsX,  // device units per inch, horizontally
    LogPixelsY,  // device units per inch, vertically
};

// Text alignment of TextOut: the reference point (x, y) is the text's left, centre or right
// end, and its top, bottom or baseline. The values are those of the other platform's
// SetTextAlign, so that a recorded drawing reads the same.
inline constexpr unsigned kTaLeft = 0;
inline constexpr unsigned kTaRight = 2;
inline constexpr unsigned kTaCenter = 6;
inline constexpr unsigned kTaTop = 0;
inline constexpr unsigned kTaBottom = 8;
inline constexpr unsigned kTaBaseline = 24;
inline constexpr unsigned kTaHorizontalMask = 6;
inline constexpr unsigned kTaVerticalMask = 24;

// Background mode of text: transparent leaves what is under the text, opaque fills the text's
// box with the background colour (white unless set).
enum class BkMode { Transparent = 1, Opaque = 2 };

// DrawText formats.
inline constexpr unsigned kDtLeft = 0x0;
inline constexpr unsigned kDtCenter = 0x1;
inline constexpr unsigned kDtRight = 0x2;
inline constexpr unsigned kDtVCenter = 0x4;
inline constexpr unsigned kDtBottom = 0x8;
inline constexpr unsigned kDtSingleLine = 0x20;
inline constexpr unsigned kDtNoClip = 0x100;

class DrawingDevice {
  public:
    virtual ~DrawingDevice() = default;

    // Attribute side: measures, in the selected font.
    virtual Size GetTextExtent(std::string_view text) const = 0;
    virtual int GetDeviceCaps(DeviceCap cap) const = 0;

    // Text settings; each returns the previous value. The defaults are left-top alignment,
    // opaque background, black text on white.
    virtual unsigned SetTextAlign(unsigned align) = 0;
    virtual BkMode SetBkMode(BkMode mode) = 0;
    virtual ColorRef SetTextColor(ColorRef color) = 0;
    virtual ColorRef SetBkColor(ColorRef color) = 0;

    // Objects.
    virtual ObjectHandle CreatePen(const PenSpec& pen) = 0;
    virtual ObjectHandle CreateFont(const FontSpec& font) = 0;
    // Selects a pen or a font; returns the handle of the pen or font selected before, or
    // kNoObject (changing nothing) for a handle the device does not know.
    virtual ObjectHandle SelectObject(ObjectHandle object) = 0;
    // Deletes a pen or font made by this device. A selected object is not deleted (false).
    virtual bool DeleteObject(ObjectHandle object) = 0;
    // What a font was made from (the other platform's GetObject on a font); false for a
    // handle that is not a font of this device.
    virtual bool GetFontSpec(ObjectHandle font, FontSpec& spec) const = 0;

    // Output side.
    virtual void MoveTo(int x, int y) = 0;
    // A line in the selected pen from the current position to (x, y), which becomes the
    // current position.
    virtual void LineTo(int x, int y) = 0;
    // Text in the selected font, placed by the text alignment and painted over the background
    // mode.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // Text that the drawing has right-aligned itself: placed at (x, y) like TextOut, its
    // right end measured to x + its width. Draws exactly as TextOut does; a device whose
    // output is laid out again by another program (an SVG viewer, which may substitute the
    // face) anchors the text at that right end, so that the column stays aligned.
    virtual void TextOutRightAligned(int x, int y, std::string_view text) { TextOut(x, y, text); }
    // Fills the rectangle with a solid colour (no outline).
    virtual void FillRect(const Rect& rect, ColorRef color) = 0;
    // A frame one unit wide just inside the rectangle.
    virtual void FrameRect(const Rect& rect, ColorRef color) = 0;
    // Text in the selected font laid out in `rect` by `format` (kDt* flags; without
    // kDtNoClip, clipped to the rectangle). Returns the text's height.
    virtual int DrawText(std::string_view text, const Rect& rect, unsigned format) = 0;

    // The line from (x0, y0) to (x1, y1): MoveTo then LineTo.
    void Line(int x0, int y0, int x1, int y1) {
        MoveTo(x0, y0);
        LineTo(x1, y1);
    }
};

}  // namespace quarvex::platform
