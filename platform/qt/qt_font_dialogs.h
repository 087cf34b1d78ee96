// SPDX-License-Identifier: MIT
// The font dialog over QFontDialog, and the system font: the application's UI font. Heights
// are in screen pixels, negative for a character (em) height, as a font dialog answers them.
#pragma once

#include <QFont>
#include <functional>

#include "platform/font_dialogs.h"

class QFontDialog;

namespace quarvex::platform {

// A font description of `font` at the screen's resolution: face, height -(pixel size),
// weight (100..900), slant and effects.
FontSpec FontSpecOf(const QFont& font);
// The size of `font` in tenths of a point.
int PointSizeTenthsOf(const QFont& font);

// The font a font dialog opens on for `font`: the installed family that the printer and the
// sample draw for its face, at its height in points on the screen ("Times New Roman", -16 on
// a 96-dpi screen: Liberation Serif, 12 pt).
QFont FontDialogStart(const FontSpec& font);

class QtFontDialogs final : public FontDialogs {
  public:
    // Runs the dialog and returns its result code; the tests answer it without showing it.
    using ExecFunction = std::function<int(QFontDialog&)>;
    explicit QtFontDialogs(ExecFunction exec = nullptr) : m_exec(std::move(exec)) {}

    bool ChooseFont(FontSpec& font, int& pointSizeTenths) override;
    FontSpec SystemFont() const override;

  private:
    ExecFunction m_exec;
};

}  // namespace quarvex::platform
