// SPDX-License-Identifier: MIT
#include "platform/qt/qt_static_text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace quarvex::platform {

QtStaticText::QtStaticText(const QString& text, const QRect& rect, int maxRight, QWidget* parent)
    : QLabel(text, parent), m_rcTemplate(rect), m_nMaxRight(std::max(maxRight, rect.right() + 1)) {
    m_baseFont = font();
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Fit();
}

void QtStaticText::SetText(const QString& text) {
    setText(text);
    Fit();
}

void QtStaticText::SetMaxRight(int maxRight) {
    m_nMaxRight = std::max(maxRight, m_rcTemplate.right() + 1);
    Fit();
}

int QtStaticText::TextWidth(const QFont& font) const {
    // One pixel more than the advance: the last glyph's overhang.
    return QFontMetrics(font).horizontalAdvance(text()) + 1;
}

void QtStaticText::Fit() {
    QFont font = m_baseFont;
    const int available = m_nMaxRight - m_rcTemplate.left();
    int width = TextWidth(font);
    bool elided = false;
    if (width > available) {
        // Smaller sizes of the same face, half a point at a time.
        const double points = QFontInfo(m_baseFont).pointSizeF();
        for (double size = points - 0.5; size >= kMinPoints - 1e-9 && width > available;
             size -= 0.5) {
            font.setPointSizeF(size);
            width = TextWidth(font);
        }
        elided = width > available;
    }
    QRect rect = m_rcTemplate;
    rect.setWidth(std::clamp(width, m_rcTemplate.width(), std::max(available, m_rcTemplate.width())));
    setFont(font);
    setGeometry(rect);
    m_bElided = elided;
    setToolTip(elided ? text() : QString());
    update();
}

QString QtStaticText::ShownText() const {
    return m_bElided ? QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width()) : text();
}

void QtStaticText::paintEvent(QPaintEvent*) {
    // On the base font's baseline, whatever size the text is drawn in, so that a smaller
    // text stays on the line of its neighbours.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    painter.drawText(0, QFontMetrics(m_baseFont).ascent(), ShownText());
}

}  // namespace quarvex::platform
