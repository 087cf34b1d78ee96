// SPDX-License-Identifier: MIT
#include "platform/memory/recording_device.h"

#include <cstdio>
#include <cstdlib>

namespace quarvex::platform {

namespace {

const char* PenStyleName(PenStyle style) {
    switch (style) {
        case PenStyle::Solid:
            return "solid";
        case PenStyle::Dash:
            return "dash";
        case PenStyle::Dot:
            return "dot";
        case PenStyle::Null:
            return "null";
    }
    return "?";
}

std::string AlignText(unsigned align) {
    std::string text;
    switch (align & kTaHorizontalMask) {
        case kTaCenter:
            text = "center";
            break;
        case kTaRight:
            text = "right";
            break;
        default:
            text = "left";
            break;
    }
    switch (align & kTaVerticalMask) {
        case kTaBaseline:
            return text + "|baseline";
        case kTaBottom:
            return text + "|bottom";
        default:
            return text + "|top";
    }
}

std::string FormatText(unsigned format) {
    std::string text = (format & kDtCenter) ? "center" : (format & kDtRight) ? "right" : "left";
    if (format & kDtVCenter) text += "|vcenter";
    if (format & kDtBottom) text += "|bottom";
    if (format & kDtSingleLine) text += "|singleline";
    if (format & kDtNoClip) text += "|noclip";
    return text;
}

std::string RectText(const Rect& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

}  // namespace

RecordingDevice::RecordingDevice(int width, int height, int logPixelsY, int charWidth,
                                 int charHeight)
    : m_nWidth(width),
      m_nHeight(height),
      m_nLogPixelsY(logPixelsY),
      m_nCharWidth(charWidth),
      m_nCharHeight(charHeight) {}

std::string RecordingDevice::ColorText(ColorRef color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", RedOf(color), GreenOf(color), BlueOf(color));
    return text;
}

Size RecordingDevice::CharMetric() const {
    const auto found = m_objects.find(m_hFont);
    if (found == m_objects.end() || found->second.font.height == 0) {
        return {m_nCharWidth, m_nCharHeight};
    }
    const int height = std::abs(found->second.font.height);
    return {height / 2 > 0 ? height / 2 : 1, height};
}

Size RecordingDevice::GetTextExtent(std::string_view text) const {
    const Size metric = CharMetric();
    return {metric.cx * static_cast<int>(text.size()), metric.cy};
}

int RecordingDevice::GetDeviceCaps(DeviceCap cap) const {
    switch (cap) {
        case DeviceCap::HorzRes:
            return m_nWidth;
        case DeviceCap::VertRes:
            return m_nHeight;
        case DeviceCap::LogPixelsX:
        case DeviceCap::LogPixelsY:
            return m_nLogPixelsY;
    }
    return 0;
}

unsigned RecordingDevice::SetTextAlign(unsigned align) {
    const unsigned previous = m_nAlign;
    m_nAlign = align;
    Record("SetTextAlign " + AlignText(align));
    return previous;
}

BkMode RecordingDevice::SetBkMode(BkMode mode) {
    const BkMode previous = m_bkMode;
    m_bkMode = mode;
    Record(mode == BkMode::Transparent ? "SetBkMode transparent" : "SetBkMode opaque");
    return previous;
}

ColorRef RecordingDevice::SetTextColor(ColorRef color) {
    const ColorRef previous = m_crText;
    m_crText = color;
    Record("SetTextColor " + ColorText(color));
    return previous;
}

ColorRef RecordingDevice::SetBkColor(ColorRef color) {
    const ColorRef previous = m_crBk;
    m_crBk = color;
    Record("SetBkColor " + ColorText(color));
    return previous;
}

ObjectHandle RecordingDevice::CreatePen(const PenSpec& pen) {
    const ObjectHandle handle = m_hNext++;
    m_objects[handle] = Object{true, pen, {}};
    Record("CreatePen " + std::string(PenStyleName(pen.style)) + " " + std::to_string(pen.width) +
           " " + ColorText(pen.color) + " = " + std::to_string(handle));
    return handle;
}

ObjectHandle RecordingDevice::CreateFont(const FontSpec& font) {
    ++m_nFontsMade;
    if (m_nFailFontsFrom > 0 && m_nFontsMade >= m_nFailFontsFrom) {
        Record("CreateFont \"" + font.face + "\" " + std::to_string(font.height) + " failed");
        return kNoObject;
    }
    const ObjectHandle handle = m_hNext++;
    m_objects[handle] = Object{false, {}, font};
    Record("CreateFont \"" + font.face + "\" " + std::to_string(font.height) + " " +
           std::to_string(font.weight) + (font.italic ? " italic" : "") + " = " +
           std::to_string(handle));
    return handle;
}

ObjectHandle RecordingDevice::SelectObject(ObjectHandle object) {
    bool isPen = false;
    if (object == kDefaultPen) {
        isPen = true;
    } else if (object != kDefaultFont) {
        const auto found = m_objects.find(object);
        if (found == m_objects.end()) {
            Record("SelectObject " + std::to_string(object) + " unknown");
            return kNoObject;
        }
        isPen = found->second.isPen;
    }
    ObjectHandle& selected = isPen ? m_hPen : m_hFont;
    const ObjectHandle previous = selected;
    selected = object;
    Record("SelectObject " + std::to_string(object));
    return previous;
}

bool RecordingDevice::DeleteObject(ObjectHandle object) {
    const auto found = m_objects.find(object);
    if (found == m_objects.end() || object == m_hPen || object == m_hFont) {
        Record("DeleteObject " + std::to_string(object) + " refused");
        return false;
    }
    m_objects.erase(found);
    Record("DeleteObject " + std::to_string(object));
    return true;
}

bool RecordingDevice::GetFontSpec(ObjectHandle font, FontSpec& spec) const {
    const auto found = m_objects.find(font);
    if (found == m_objects.end() || found->second.isPen) return false;
    spec = found->second.font;
    return true;
}

void RecordingDevice::MoveTo(int x, int y) {
    Record("MoveTo " + std::to_string(x) + "," + std::to_string(y));
}

void RecordingDevice::LineTo(int x, int y) {
    Record("LineTo " + std::to_string(x) + "," + std::to_string(y));
}

void RecordingDevice::TextOut(int x, int y, std::string_view text) {
    Record("TextOut " + std::to_string(x) + "," + std::to_string(y) + " \"" + std::string(text) +
           "\"");
}

void RecordingDevice::FillRect(const Rect& rect, ColorRef color) {
    Record("FillRect " + RectText(rect) + " " + ColorText(color));
}

void RecordingDevice::FrameRect(const Rect& rect, ColorRef color) {
    Record("FrameRect " + RectText(rect) + " " + ColorText(color));
}

int RecordingDevice::DrawText(std::string_view text, const Rect& rect, unsigned format) {
    Record("DrawText " + RectText(rect) + " " + FormatText(format) + " \"" + std::string(text) +
           "\"");
    return CharMetric().cy;
}

}  // namespace quarvex::platform
