// SPDX-License-Identifier: MIT
// A one-line static text that never hides its value. It shows its text on one line, never
// wrapped. A text wider than the template's rectangle first takes the free room to its
// right, up to `maxRight` (the inner edge of the group box around it); then it is drawn in
// smaller sizes of the same font, down to 6 pt; only a text still too wide is cut, with an
// ellipsis at the end, and its tooltip holds the whole text. text() is always the whole
// text.
//
// Example, 8 pt DejaVu Sans at 96 dpi: "Monoisotopic Mwt :  112943.69930234" is 211 pixels,
// its label 205 pixels wide with 225 free up to the box: the label grows to 211 pixels.
#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>

namespace quarvex::platform {

class QtStaticText final : public QLabel {
    Q_OBJECT
public:
    // Smallest size a text is drawn in before it is cut (points).
    static constexpr double kMinPoints = 6.0;

    // `rect` is the template's rectangle in the parent's pixels; `maxRight` the rightmost x
    // (outside) the text may take. The font is the parent's at this point.
    QtStaticText(const QString& text, const QRect& rect, int maxRight, QWidget* parent);

    // Sets the text and fits it.
    void SetText(const QString& text);
    // Sets the room to the right (and fits the text again).
    void SetMaxRight(int maxRight);
    // Width, size and cut for the current text.
    void Fit();

    bool Elided() const { return m_bElided; }
    // What is drawn: the text, or its beginning with the ellipsis when it is cut.
    QString ShownText() const;
    const QRect& TemplateRect() const { return m_rcTemplate; }
    int MaxRight() const { return m_nMaxRight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int TextWidth(const QFont& font) const;

    QRect m_rcTemplate;
    int m_nMaxRight;
    QFont m_baseFont;
    bool m_bElided = false;
};

}  // namespace quarvex::platform
