// SPDX-License-Identifier: MIT
// A static text that never hides its value. A text that fits its template rectangle is
// shown as the template has it. A wider (or, for a text of several lines, taller) one first
// takes the free room to its right (and below, for several lines) up to the group box
// around it; then it is drawn in smaller sizes of the same font, down to 6 pt; only a text
// that still does not fit is cut, with an ellipsis at the end, and its tooltip holds the
// whole text. A one-line text (under two lines high) never wraps. text() is always the
// whole text.
//
// Example, 8 pt DejaVu Sans at 96 dpi: "Formula:" beside "C5000H8000N1400O1500S40" needs
// 152 pixels where its label has 86 and the summary box leaves 163: the label grows to 152.
#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QStringList>

namespace quarvex::platform {

class QtStaticText final : public QLabel {
    Q_OBJECT
  public:
    // Smallest size a text is drawn in before it is cut (points).
    static constexpr double kMinPoints = 6.0;

    // `rect` is the template's rectangle in the parent's pixels; `room` the free rectangle
    // (containing `rect`) the text may take when it does not fit. The font is the parent's
    // at this point.
    QtStaticText(const QString& text, const QRect& rect, const QRect& room, bool oneLine,
                 QWidget* parent);

    // Sets the text and fits it.
    void SetText(const QString& text);
    // Width, height, size and cut for the current text.
    void Fit();

    bool OneLine() const { return m_bOneLine; }
    bool Elided() const { return m_bElided; }
    // What is drawn, line by line: the text, or as much of it as fits with the last line
    // ending in the ellipsis when it is cut.
    QStringList ShownLines() const;
    const QRect& TemplateRect() const { return m_rcTemplate; }
    const QRect& Room() const { return m_rcRoom; }
    int MaxRight() const { return m_rcRoom.right() + 1; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The size the text takes in `font` within `width` (one line: its advance).
    QSize TextSize(const QFont& font, int width) const;
    QStringList Lines(const QFont& font, int width) const;
    bool Fits(const QFont& font, const QRect& rect) const;

    QRect m_rcTemplate;
    QRect m_rcRoom;
    bool m_bOneLine;
    QFont m_baseFont;
    bool m_bElided = false;
    bool m_bAsTemplate = true;  // fits the template in the base font: QLabel paints it
};

}  // namespace quarvex::platform
