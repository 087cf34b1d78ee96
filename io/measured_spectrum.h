// SPDX-License-Identifier: MIT
// What a reader of measured data gives back: the peaks, what kind they are, and what the file said.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/measured_peak.h"
#include "engine/resolving_power.h"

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

    // Which spectrum of the file it is, as the file says.
    std::string id;       // mzML native id, MassBank ACCESSION; "" for plain lists and sums
    long long index = 0;  // mzML index attribute (from 0); 0 for other files; -1 for a sum
    int msLevel = 0;      // 1, 2, ...; 0 when not stated
    double rtMinutes = std::numeric_limits<double>::quiet_NaN();  // scan start time; NaN: none

    // The instrument class the file names (none for a peak list, a file that names none, or an
    // analyzer without a resolving-power model: a quadrupole, an ion trap), and where it was
    // named: "AC$INSTRUMENT_TYPE LC-ESI-QTOF", "analyzer orbitrap (MS:1000484) of instrument
    // configuration IC1". DefaultResolvingPower turns it into the comparison's default R.
    std::optional<Instrument> instrumentClass;
    std::string instrumentSource;
};

// Peaks by m/z; equal m/z keep their order. Shared by the readers.
void SortPeaks(std::vector<MeasuredPeak>& peaks);

}  // namespace quarvex::io
