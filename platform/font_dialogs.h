// SPDX-License-Identifier: MIT
// The platform's font dialog, and the system font that a font description starts from.
// platform/qt uses QFontDialog, platform/memory answers with queued choices.
#pragma once

#include "platform/drawing_device.h"

namespace quarvex::platform {

class FontDialogs {
  public:
    virtual ~FontDialogs() = default;

    // Shows the font dialog modally on screen fonts, with effects (underline, strike-out),
    // starting from `font` (height in screen pixels, negative for a character height). On
    // OK, `font` receives the choice and `pointSizeTenths` its size in tenths of a point,
    // and the result is true; on Cancel or failure both stay as they were.
    virtual bool ChooseFont(FontSpec& font, int& pointSizeTenths) = 0;
    // The system font, as a font description starts before anything is chosen.
    virtual FontSpec SystemFont() const = 0;
};

}  // namespace quarvex::platform
