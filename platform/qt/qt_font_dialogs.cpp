// SPDX-License-Identifier: MIT
#include "platform/qt/qt_font_dialogs.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QScreen>
#include <cmath>

namespace quarvex::platform {

namespace {

double ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Pixels of a font at the screen's resolution.
int PixelSizeOf(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return static_cast<int>(std::lround(font.pointSizeF() * ScreenDpi() / 72.0));
}

}  // namespace

FontSpec FontSpecOf(const QFont& font) {
    FontSpec spec;
    const QByteArray family = font.family().toUtf8();
    spec.face.assign(family.constData(), static_cast<size_t>(family.size()));
    spec.height = -PixelSizeOf(font);
    spec.weight = font.weight();
    spec.italic = font.italic();
    spec.underline = font.underline();
    spec.strikeOut = font.strikeOut();
    return spec;
}

int PointSizeTenthsOf(const QFont& font) {
    const double points =
        font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / ScreenDpi();
    return static_cast<int>(std::lround(points * 10.0));
}

bool QtFontDialogs::ChooseFont(FontSpec& font, int& pointSizeTenths) {
    // The dialog starts from the description: its face and its pixel height on the screen.
    QFont start(QString::fromUtf8(font.face.data(), static_cast<qsizetype>(font.face.size())));
    const int pixels = font.height != 0 ? std::abs(font.height) : PixelSizeOf(QApplication::font());
    start.setPointSizeF(pixels * 72.0 / ScreenDpi());
    start.setWeight(
        static_cast<QFont::Weight>(font.weight <= 0 ? 400 : std::min(font.weight, 1000)));
    start.setItalic(font.italic);
    start.setUnderline(font.underline);
    start.setStrikeOut(font.strikeOut);
    QFontDialog dialog(start);  // no parent, as the dialog has always been opened
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    const int result = m_exec ? m_exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    const QFont chosen = dialog.selectedFont();
    font = FontSpecOf(chosen);
    pointSizeTenths = PointSizeTenthsOf(chosen);
    return true;
}

FontSpec QtFontDialogs::SystemFont() const { return FontSpecOf(QApplication::font()); }

}  // namespace quarvex::platform
