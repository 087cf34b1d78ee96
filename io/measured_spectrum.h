// SPDX-License-Identifier: MIT
// What a reader of measured data gives back: the peaks, what kind they are, and what the file said.
#pragma once

#include <string>
#include <vector>

#include "engine/measured_peak.h"

namespace quarvex::io {

struct MeasuredSpectrum {
    std::vector<MeasuredPeak> peaks;  // by m/z, ascending
    bool bProfile = false;            // sampled curve (mzML profile spectra), not centroids
    std::string formulaHint;          // MassBank CH$FORMULA, "" when none
    std::string precursorTypeHint;    // MassBank MS$FOCUSED_ION: PRECURSOR_TYPE, "[M+H]+"
    std::string instrumentTypeHint;   // MassBank AC$INSTRUMENT_TYPE, "GC-EI-TOF", "LC-ESI-QTOF"
    int polarity = 0;                 // +1 positive, -1 negative, 0 not stated
    std::string description;          // what was taken: "scan=17 (id \"...\")", "" for plain lists
    std::vector<std::string> notes;   // things the user should know ("MS_TYPE is MS2: ...")
};

// Peaks by m/z; equal m/z keep their order. Shared by the readers.
void SortPeaks(std::vector<MeasuredPeak>& peaks);

}  // namespace quarvex::io
