// SPDX-License-Identifier: MIT
// A picture for the clipboard: a drawing laid out with the screen's metrics (its size in
// pixels, its default font) and recorded, not shown. The formats are the same picture as a
// vector drawing ("image/svg+xml") and a bitmap ("image/png"), cropped to what was drawn.
#pragma once

#include <functional>
#include <vector>

#include "platform/clipboard.h"
#include "platform/drawing_device.h"

namespace quarvex::platform {

class PictureRecorder {
  public:
    virtual ~PictureRecorder() = default;
    // Runs `draw` on a device whose measurements are the screen's and returns the recorded
    // picture in its formats.
    virtual std::vector<ClipboardFormat> Record(
        const std::function<void(DrawingDevice&)>& draw) = 0;
};

}  // namespace quarvex::platform
