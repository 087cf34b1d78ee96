// SPDX-License-Identifier: MIT
// The texts of an SVG that QSvgGenerator wrote, made to survive another renderer's face.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace quarvex::platform {

enum class SvgTextAnchor { Start, Middle, End };

// One text as the drawing placed it: QSvgGenerator writes it at its left end and baseline
// (x = left, y = baseline); the drawing centred it on anchorX (Middle) or ended it there
// (End).
struct SvgTextNote {
    QString text;
    int left = 0;
    int baseline = 0;
    int anchorX = 0;
    SvgTextAnchor anchor = SvgTextAnchor::Start;
};
using SvgTextNotes = std::vector<SvgTextNote>;

// `svg` as QSvgGenerator wrote it, with two changes a viewer without our face needs:
// - every font-family names the face that was actually drawn with, then its generic family:
//   font-family="Sans Serif" -> font-family="DejaVu Sans, sans-serif" (monospace for a fixed
//   pitch face, serif for a name with "Serif" and without "Sans");
// - each <text> that a note names (same text, x and y) and that was centred or right-aligned
//   gets x = anchorX and text-anchor="middle" or "end", so that a wider or narrower face
//   stays centred on its tick or aligned on the right margin.
// Texts without a note keep their x.
QByteArray FinishSvgText(const QByteArray& svg, const SvgTextNotes& notes);

}  // namespace quarvex::platform
