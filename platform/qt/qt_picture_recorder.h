// SPDX-License-Identifier: MIT
// The clipboard picture on Qt: the drawing is laid out as a page the size of the screen,
// measured on a reference device (the main window) in its default font, recorded into a
// QPicture, and played back as SVG and as PNG cropped to the bounds of what was drawn. The
// SVG's texts name their face with its generic family and keep their anchors
// (FinishSvgText).
#pragma once

#include <QSize>

#include "platform/picture.h"

class QPaintDevice;

namespace quarvex::platform {

class QtPictureRecorder final : public PictureRecorder {
  public:
    // `reference` measures the text and gives the resolution; `screenSize` is the page.
    QtPictureRecorder(const QPaintDevice& reference, QSize screenSize);

    std::vector<ClipboardFormat> Record(const std::function<void(DrawingDevice&)>& draw) override;

    // White pixels around what was drawn.
    static constexpr int kPictureMargin = 2;

  private:
    const QPaintDevice& m_reference;
    QSize m_screenSize;
};

}  // namespace quarvex::platform
