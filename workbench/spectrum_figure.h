// SPDX-License-Identifier: MIT
// The spectrum workbench's plot: a frame with nice ticks on both axes, the axis titles
// "m/z" and "Relative intensity (%)", the unit-resolution sticks, the fine-structure sticks,
// the profile at a resolving power and its centroids, each switchable and drawn distinctly,
// a legend, and m/z labels (4 decimals) that never overlap each other or the legend and
// never leave the frame; in a mirror plot the measured peaks are labelled too, below them.
// Drawn through the platform's drawing device, so the window, its exports, its printout and
// quarvex-cli --plot --resolution draw the same picture.
//
// Everything here is plain arithmetic over the device's text metrics; the layout it returns
// maps pixels back to values for the mouse (zoom, pan, hover).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/drawing_device.h"
#include "workbench/plot_axes.h"
#include "workbench/plot_view.h"

namespace quarvex::workbench {

struct StickPeak {
    double mz = 0;            // m/z (Da for a neutral molecule)
    double intensity = 0;     // % of the layer's tallest
    std::string composition;  // "13C2 15N"; for a centroid its parts, "13C (86%), 15N (14%)"
};

// A measured peak joined to the simulated centroid it matched (mirror plot).
struct MirrorMatch {
    double simulatedMz = 0;
    double simulatedIntensity = 0;  // %
    double measuredMz = 0;
    double measuredIntensity = 0;  // % of the measured anchor peak
};

struct FigureData {
    std::vector<StickPeak> unitSticks;     // unit resolution: the main window's peaks
    std::vector<StickPeak> fineSticks;     // isotopologues, % of the most probable
    std::vector<double> profileMz;         // ascending
    std::vector<double> profileIntensity;  // % of the tallest point
    std::vector<StickPeak> centroids;      // of the profile
    std::string title;                     // drawn above the plot when not empty
    std::string profileName = "Profile";   // legend entry of the profile
    // The mirror plot: measured peaks drawn downwards from 0 (intensity in % of their anchor,
    // given positive), the simulated layers upwards; the centroids are drawn as sticks then.
    // Matched measured peaks are drawn in one colour and joined to their simulated centroid,
    // the others (unexplained, or below the noise) in another.
    std::vector<StickPeak> measured;
    std::vector<MirrorMatch> matches;
    std::string centroidName = "Centroids";  // legend entry of the centroids
    std::string measuredName = "Measured";   // legend entry of the measured peaks

    bool Mirror() const { return !measured.empty(); }

    bool Empty() const {
        return unitSticks.empty() && fineSticks.empty() && profileMz.empty() && centroids.empty() &&
               measured.empty();
    }
    // The m/z range that shows everything: the data's extent plus 5% on each side (at least
    // 0.5 m/z in all).
    Range HomeRange() const;
};

enum class Layer { Unit, Fine, Profile, Centroids, Measured };

struct FigureLayers {
    bool bUnit = true;
    bool bFine = true;
    bool bProfile = true;
    bool bCentroids = true;
    bool bMeasured = true;  // the mirror plot's lower half
    bool bLegend = true;
    bool Shows(Layer layer) const;
};

// Colours of the layers, distinct in print and for the common colour-vision deficiencies
// (a blue, an orange and a grey of the Okabe-Ito set).
inline constexpr platform::ColorRef kUnitColor = platform::Rgb(0x99, 0x99, 0x99);
inline constexpr platform::ColorRef kFineColor = platform::Rgb(0xD5, 0x5E, 0x00);
inline constexpr platform::ColorRef kProfileColor = platform::Rgb(0x00, 0x72, 0xB2);
inline constexpr platform::ColorRef kCentroidColor = platform::Rgb(0x00, 0x3F, 0x66);
// The mirror plot's measured peaks: matched in bluish green, the rest in reddish purple;
// the joins of matched pairs in a light grey.
inline constexpr platform::ColorRef kMeasuredColor = platform::Rgb(0x00, 0x9E, 0x73);
inline constexpr platform::ColorRef kUnmatchedColor = platform::Rgb(0xCC, 0x79, 0xA7);
inline constexpr platform::ColorRef kMatchColor = platform::Rgb(0xAA, 0xAA, 0xAA);

struct PlacedLabel {
    platform::Rect box;
    std::string text;
};

struct FigureLayout {
    platform::Rect frame;  // the plot's frame; the data are drawn inside it
    AxisMap x;             // m/z <-> pixel
    AxisMap y;             // % <-> pixel (y.hi is the value at the frame's top; in a mirror
                           // plot y.lo = -y.hi: measured peaks are drawn at minus their %)
    AxisTicks xTicks;
    AxisTicks yTicks;
    platform::Rect legend;  // empty when there is none
    std::vector<PlacedLabel> labels;
    double scale = 1;  // device units per screen pixel (pen widths, gaps)
};

// The tallest shown value within [x.lo, x.hi] (0 when nothing shown is there).
double VisibleMaximum(const FigureData& data, const FigureLayers& layers, const Range& x);

// Lays the figure out in `bounds` for the m/z range `x` (texts measured on `dc`).
FigureLayout LayOutFigure(platform::DrawingDevice& dc, const platform::Rect& bounds,
                          const FigureData& data, const FigureLayers& layers, const Range& x);

// Draws the figure (white background, frame, ticks, titles, layers, legend, labels) and
// returns its layout. The device's pen, font and text settings are as before afterwards.
FigureLayout DrawFigure(platform::DrawingDevice& dc, const platform::Rect& bounds,
                        const FigureData& data, const FigureLayers& layers, const Range& x);

// The peak under the mouse: the shown peak nearest to (px, py), if within `radiusPx` of
// its stick (or centroid apex). Centroids go before fine sticks before unit sticks when
// equally near.
struct HoverHit {
    Layer layer = Layer::Unit;
    std::size_t index = 0;
    std::string text;  // "m/z 196.09093  8.66%  13C (86%), 15N (14%)"
};
bool HitTest(const FigureLayout& layout, const FigureData& data, const FigureLayers& layers, int px,
             int py, int radiusPx, HoverHit& hit);

// "m/z 196.09093  8.66%  13C": m/z to 5 decimals, intensity to 2, then the composition
// ("monoisotopic" for the all-lightest isotopologue, nothing for a unit peak).
std::string HoverText(Layer layer, const StickPeak& peak);

}  // namespace quarvex::workbench
