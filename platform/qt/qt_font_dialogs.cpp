// SPDX-License-Identifier: MIT
#include "platform/qt/qt_font_dialogs.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QScreen>
#include <cmath>

#include "platform/qt/qt_drawing_device.h"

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

QFont FontDialogStart(const FontSpec& font) {
    // The font as the sample and the printer make it: the same substitution of the face
    // ("Times New Roman" is Liberation Serif where only that is installed) and the same
    // reading of the height (negative: the em in pixels; positive: the cell, ascent plus
    // descent). The dialog lists installed families only, so it gets the one that stands in.
    FontSpec spec = font;
    if (spec.height == 0) spec.height = -PixelSizeOf(QApplication::font());
    const QImage screen(1, 1, QImage::Format_ARGB32);  // pixel sizes need no resolution
    const QFont resolved = QtDrawingDevice::ResolveFont(spec, screen, QApplication::font());
    QFont start(QFontInfo(resolved).family());
    start.setPointSizeF(resolved.pixelSize() * 72.0 / ScreenDpi());
    start.setWeight(resolved.weight());
    start.setItalic(resolved.italic());
    start.setUnderline(resolved.underline());
    start.setStrikeOut(resolved.strikeOut());
    return start;
}

bool QtFontDialogs::ChooseFont(FontSpec& font, int& pointSizeTenths) {
    QFontDialog dialog(FontDialogStart(font));  // no parent, as the dialog has always been opened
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
