// SPDX-License-Identifier: MIT
#include "platform/qt/qt_static_text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace quarvex::platform {

QtStaticText::QtStaticText(const QString& text, const QRect& rect, const QRect& room, bool oneLine,
                           QWidget* parent)
    : QLabel(text, parent), m_rcTemplate(rect), m_rcRoom(room.united(rect)), m_bOneLine(oneLine) {
    m_baseFont = font();
    setTextFormat(Qt::PlainText);
    setWordWrap(!oneLine);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Fit();
}

void QtStaticText::SetText(const QString& text) {
    setText(text);
    Fit();
}

QStringList QtStaticText::Lines(const QFont& font, int width) const {
    if (m_bOneLine) return {text()};
    // Broken at blanks (a word wider than the line anywhere), as the label breaks it.
    QStringList lines;
    QTextLayout layout(text(), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QSize QtStaticText::TextSize(const QFont& font, int width) const {
    const QFontMetrics metrics(font);
    if (m_bOneLine) {
        // One pixel more than the advance: the last glyph's overhang.
        return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
    }
    const qsizetype lines = std::max<qsizetype>(Lines(font, width).size(), 1);
    return {width, static_cast<int>(lines) * metrics.lineSpacing()};
}

bool QtStaticText::Fits(const QFont& font, const QRect& rect) const {
    const QSize size = TextSize(font, rect.width());
    return size.width() <= rect.width() && (m_bOneLine || size.height() <= rect.height());
}

void QtStaticText::Fit() {
    QFont font = m_baseFont;
    QRect rect = m_rcTemplate;
    bool elided = false;
    m_bAsTemplate = Fits(font, m_rcTemplate);
    if (!m_bAsTemplate) {
        // The free room, then smaller sizes of the same face, half a point at a time.
        rect = m_rcRoom;
        const double points = QFontInfo(m_baseFont).pointSizeF();
        for (double size = points - 0.5; size >= kMinPoints - 1e-9 && !Fits(font, rect);
             size -= 0.5) {
            font.setPointSizeF(size);
        }
        elided = !Fits(font, rect);
        if (m_bOneLine) {
            // Only as wide as the text needs, never narrower than the template.
            rect.setWidth(
                std::clamp(TextSize(font, 0).width(), m_rcTemplate.width(), m_rcRoom.width()));
            rect.setHeight(m_rcTemplate.height());
        } else {
            rect.setHeight(std::clamp(TextSize(font, rect.width()).height(), m_rcTemplate.height(),
                                      m_rcRoom.height()));
        }
    }
    setFont(font);
    setGeometry(rect);
    m_bElided = elided;
    setToolTip(elided ? text() : QString());
    update();
}

QStringList QtStaticText::ShownLines() const {
    const QFontMetrics metrics(font());
    if (m_bOneLine) {
        return {m_bElided ? metrics.elidedText(text(), Qt::ElideRight, width()) : text()};
    }
    QStringList lines = Lines(font(), width());
    const int fit = std::max(height() / metrics.lineSpacing(), 1);
    if (m_bElided && lines.size() > fit) {
        // The last line that fits takes the rest of the text, cut with the ellipsis.
        QString rest = lines.mid(fit - 1).join(QString());
        lines = lines.mid(0, fit - 1);
        lines << metrics.elidedText(rest, Qt::ElideRight, width());
    }
    return lines;
}

void QtStaticText::paintEvent(QPaintEvent* event) {
    if (m_bAsTemplate) {
        QLabel::paintEvent(event);
        return;
    }
    // From the base font's baseline, whatever size the text is drawn in, so that a smaller
    // text stays on the line of its neighbours.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const int step = QFontMetrics(font()).lineSpacing();
    int y = QFontMetrics(m_baseFont).ascent();
    for (const QString& line : ShownLines()) {
        painter.drawText(0, y, line);
        y += step;
    }
}

}  // namespace quarvex::platform
