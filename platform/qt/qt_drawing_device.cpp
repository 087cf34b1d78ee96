// SPDX-License-Identifier: MIT
#include "platform/qt/qt_drawing_device.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cmath>

namespace quarvex::platform {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::PenStyle ToQtStyle(PenStyle style) {
    switch (style) {
        case PenStyle::Solid:
            return Qt::SolidLine;
        case PenStyle::Dash:
            return Qt::DashLine;
        case PenStyle::Dot:
            return Qt::DotLine;
        case PenStyle::Null:
            return Qt::NoPen;
    }
    return Qt::SolidLine;
}

}  // namespace

QColor ToQColor(ColorRef color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

DeviceMetrics DeviceMetrics::Of(const QPaintDevice& device) {
    return DeviceMetrics{device.width(), device.height(), device.logicalDpiX(),
                         device.logicalDpiY()};
}

QFont QtDrawingDevice::DefaultFontFor(const QPaintDevice& device) {
    QFont font = QGuiApplication::font();
    double points = font.pointSizeF();
    if (points <= 0) points = 9.0;  // a font given in pixels: the usual UI size
    const int pixels = static_cast<int>(std::lround(points * device.logicalDpiY() / 72.0));
    font.setPixelSize(pixels > 0 ? pixels : 1);
    return font;
}

QFont QtDrawingDevice::ResolveFont(const FontSpec& spec, const QPaintDevice& device,
                                   const QFont& fallback) {
    QFont font(spec.face.empty() ? fallback.family() : ToQString(spec.face));
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    const int weight = spec.weight <= 0 ? 400 : spec.weight > 1000 ? 1000 : spec.weight;
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    if (spec.height == 0) {
        font.setPixelSize(fallback.pixelSize() > 0 ? fallback.pixelSize() : 12);
    } else if (spec.height < 0) {
        font.setPixelSize(spec.height < -100000 ? 100000 : -spec.height);
    } else {
        // Cell height: scale the em so that ascent + descent comes to the height asked for.
        const int height = spec.height > 100000 ? 100000 : spec.height;
        font.setPixelSize(height);
        const int cell = QFontMetrics(font, &device).height();
        if (cell > 0 && cell != height) {
            const long pixels = std::lround(static_cast<double>(height) * height / cell);
            font.setPixelSize(pixels > 0 ? static_cast<int>(pixels) : 1);
        }
    }
    return font;
}

QtDrawingDevice::QtDrawingDevice(QPainter& painter, const QPaintDevice& attributeDevice,
                                 const DeviceMetrics& metrics, const QFont& defaultFont)
    : m_painter(painter),
      m_attribute(attributeDevice),
      m_metrics(metrics),
      m_defaultFont(defaultFont),
      m_font(defaultFont),
      m_fontMetrics(defaultFont, &attributeDevice) {
    m_painter.setFont(m_font);
    m_painter.setBrush(Qt::NoBrush);
    ApplyPen();
}

void QtDrawingDevice::ApplyPen() {
    QPen pen(ToQColor(m_pen.color));
    pen.setStyle(ToQtStyle(m_pen.style));
    pen.setWidth(m_pen.width > 0 ? m_pen.width : 0);
    pen.setCosmetic(m_pen.width <= 0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    m_painter.setPen(pen);
}

Size QtDrawingDevice::GetTextExtent(std::string_view text) const {
    return {m_fontMetrics.horizontalAdvance(ToQString(text)), m_fontMetrics.height()};
}

int QtDrawingDevice::GetDeviceCaps(DeviceCap cap) const {
    switch (cap) {
        case DeviceCap::HorzRes:
            return m_metrics.width;
        case DeviceCap::VertRes:
            return m_metrics.height;
        case DeviceCap::LogPixelsX:
            return m_metrics.logPixelsX;
        case DeviceCap::LogPixelsY:
            return m_metrics.logPixelsY;
    }
    return 0;
}

unsigned QtDrawingDevice::SetTextAlign(unsigned align) {
    const unsigned previous = m_nAlign;
    m_nAlign = align;
    return previous;
}

BkMode QtDrawingDevice::SetBkMode(BkMode mode) {
    const BkMode previous = m_bkMode;
    m_bkMode = mode;
    return previous;
}

ColorRef QtDrawingDevice::SetTextColor(ColorRef color) {
    const ColorRef previous = m_crText;
    m_crText = color;
    return previous;
}

ColorRef QtDrawingDevice::SetBkColor(ColorRef color) {
    const ColorRef previous = m_crBk;
    m_crBk = color;
    return previous;
}

ObjectHandle QtDrawingDevice::CreatePen(const PenSpec& pen) {
    const ObjectHandle handle = m_hNext++;
    Object object;
    object.isPen = true;
    object.pen = pen;
    m_objects.emplace(handle, std::move(object));
    return handle;
}

ObjectHandle QtDrawingDevice::CreateFont(const FontSpec& font) {
    const ObjectHandle handle = m_hNext++;
    Object object;
    object.fontSpec = font;
    object.font = ResolveFont(font, m_attribute, m_defaultFont);
    m_objects.emplace(handle, std::move(object));
    return handle;
}

ObjectHandle QtDrawingDevice::SelectObject(ObjectHandle object) {
    if (object == kDefaultPen) {
        const ObjectHandle previous = m_hPen;
        m_hPen = kDefaultPen;
        m_pen = PenSpec{};
        ApplyPen();
        return previous;
    }
    if (object == kDefaultFont) {
        const ObjectHandle previous = m_hFont;
        m_hFont = kDefaultFont;
        m_font = m_defaultFont;
        m_fontMetrics = QFontMetrics(m_font, &m_attribute);
        m_painter.setFont(m_font);
        return previous;
    }
    const auto found = m_objects.find(object);
    if (found == m_objects.end()) return kNoObject;
    if (found->second.isPen) {
        const ObjectHandle previous = m_hPen;
        m_hPen = object;
        m_pen = found->second.pen;
        ApplyPen();
        return previous;
    }
    const ObjectHandle previous = m_hFont;
    m_hFont = object;
    m_font = found->second.font;
    m_fontMetrics = QFontMetrics(m_font, &m_attribute);
    m_painter.setFont(m_font);
    return previous;
}

bool QtDrawingDevice::DeleteObject(ObjectHandle object) {
    const auto found = m_objects.find(object);
    if (found == m_objects.end() || object == m_hPen || object == m_hFont) return false;
    m_objects.erase(found);
    return true;
}

bool QtDrawingDevice::GetFontSpec(ObjectHandle font, FontSpec& spec) const {
    const auto found = m_objects.find(font);
    if (found == m_objects.end() || found->second.isPen) return false;
    spec = found->second.fontSpec;
    return true;
}

void QtDrawingDevice::MoveTo(int x, int y) {
    m_nX = x;
    m_nY = y;
}

void QtDrawingDevice::LineTo(int x, int y) {
    // A line of no length draws nothing (a wide pen's round ends would make it a dot).
    if (x != m_nX || y != m_nY) {
        m_painter.drawLine(m_nX, m_nY, x, y);
        if (m_pen.style != PenStyle::Null) {
            const int reach = (m_pen.width > 1 ? (m_pen.width + 1) / 2 : 1) + 1;
            m_rcDrawn |= QRect(QPoint(std::min(x, m_nX), std::min(y, m_nY)),
                               QPoint(std::max(x, m_nX), std::max(y, m_nY)))
                             .adjusted(-reach, -reach, reach, reach);
        }
    }
    m_nX = x;
    m_nY = y;
}

void QtDrawingDevice::TextOut(int x, int y, std::string_view text) {
    DrawTextAt(x, y, text, false);
}

void QtDrawingDevice::TextOutRightAligned(int x, int y, std::string_view text) {
    DrawTextAt(x, y, text, true);
}

void QtDrawingDevice::DrawTextAt(int x, int y, std::string_view text, bool bRightAligned) {
    const QString string = ToQString(text);
    const int width = m_fontMetrics.horizontalAdvance(string);
    int left = x;
    SvgTextAnchor anchor = bRightAligned ? SvgTextAnchor::End : SvgTextAnchor::Start;
    int anchorX = bRightAligned ? x + width : x;
    switch (m_nAlign & kTaHorizontalMask) {
        case kTaCenter:
            left = x - width / 2;
            anchor = SvgTextAnchor::Middle;
            anchorX = x;
            break;
        case kTaRight:
            left = x - width;
            anchor = SvgTextAnchor::End;
            anchorX = x;
            break;
        default:
            break;
    }
    int top = y;
    switch (m_nAlign & kTaVerticalMask) {
        case kTaBaseline:
            top = y - m_fontMetrics.ascent();
            break;
        case kTaBottom:
            top = y - m_fontMetrics.height();
            break;
        default:
            break;
    }
    if (m_bkMode == BkMode::Opaque) {
        m_painter.fillRect(left, top, width, m_fontMetrics.height(), ToQColor(m_crBk));
    }
    const QPen linePen = m_painter.pen();
    m_painter.setPen(ToQColor(m_crText));
    const int baseline = top + m_fontMetrics.ascent();
    m_painter.drawText(QPoint(left, baseline), string);
    m_painter.setPen(linePen);
    if (!string.isEmpty()) {
        m_rcDrawn |= QRect(left, top, width, m_fontMetrics.height());
        m_rcDrawn |= m_fontMetrics.boundingRect(string).translated(left, baseline);
        if (m_pNotes != nullptr) m_pNotes->push_back({string, left, baseline, anchorX, anchor});
    }
}

void QtDrawingDevice::FillRect(const Rect& rect, ColorRef color) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    m_painter.fillRect(rect.left, rect.top, rect.Width(), rect.Height(), ToQColor(color));
    m_rcDrawn |= QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

void QtDrawingDevice::FrameRect(const Rect& rect, ColorRef color) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    m_rcDrawn |= QRect(rect.left, rect.top, rect.Width(), rect.Height());
    const QColor qcolor = ToQColor(color);
    m_painter.fillRect(rect.left, rect.top, rect.Width(), 1, qcolor);
    m_painter.fillRect(rect.left, rect.bottom - 1, rect.Width(), 1, qcolor);
    m_painter.fillRect(rect.left, rect.top, 1, rect.Height(), qcolor);
    m_painter.fillRect(rect.right - 1, rect.top, 1, rect.Height(), qcolor);
}

int QtDrawingDevice::DrawText(std::string_view text, const Rect& rect, unsigned format) {
    const QString string = ToQString(text);
    int flags = (format & kDtCenter)  ? Qt::AlignHCenter
                : (format & kDtRight) ? Qt::AlignRight
                                      : Qt::AlignLeft;
    flags |= (format & kDtVCenter)  ? Qt::AlignVCenter
             : (format & kDtBottom) ? Qt::AlignBottom
                                    : Qt::AlignTop;
    if (format & kDtSingleLine) flags |= Qt::TextSingleLine;
    const QRect box(rect.left, rect.top, rect.Width(), rect.Height());
    const QRect bounds = m_fontMetrics.boundingRect(box, flags, string);
    if (!string.isEmpty()) m_rcDrawn |= (format & kDtNoClip) ? bounds : bounds & box;
    if (m_bkMode == BkMode::Opaque) m_painter.fillRect(bounds, ToQColor(m_crBk));
    const QPen linePen = m_painter.pen();
    m_painter.setPen(ToQColor(m_crText));
    if (format & kDtNoClip) {
        m_painter.drawText(box, flags | Qt::TextDontClip, string);
    } else {
        m_painter.save();
        m_painter.setClipRect(box, Qt::IntersectClip);
        m_painter.drawText(box, flags, string);
        m_painter.restore();
    }
    m_painter.setPen(linePen);
    return bounds.height();
}

}  // namespace quarvex::platform
