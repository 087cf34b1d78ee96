// SPDX-License-Identifier: MIT
// MassBank records (the open spectral library's text format): "TAG: value" lines, the peaks
// in the PK$PEAK block (indented lines "m/z intensity relative-intensity"), "//" at the end.
//
//   CH$FORMULA: C8H10N4O2                      -> formulaHint
//   AC$INSTRUMENT_TYPE: LC-ESI-QTOF            -> instrumentTypeHint (the ionisation)
//   AC$MASS_SPECTROMETRY: MS_TYPE MS2          -> a note: fragments, not an isotope cluster
//   AC$MASS_SPECTROMETRY: ION_MODE POSITIVE    -> polarity +1
//   MS$FOCUSED_ION: PRECURSOR_TYPE [M+H]+      -> precursorTypeHint
//   PK$NUM_PEAK: 2
//   PK$PEAK: m/z int. rel.int.
//     195.0877 1000000 999                     -> peak 195.0877, intensity 1000000
//     196.0911 100000 99
//   //
#pragma once

#include <string>
#include <string_view>

#include "io/measured_spectrum.h"

namespace quarvex::io {

// True when `text` looks like a MassBank record (its first line is "ACCESSION: ...", or it
// has a "PK$PEAK:" line).
bool LooksLikeMassBank(std::string_view text);

// Reads one record. False, with "SOURCE: line N: what is wrong" in `error`, for a record
// without PK$PEAK block, a peak line that is not two numbers, a negative or non-finite value,
// or a PK$NUM_PEAK that disagrees with the lines (a truncated record).
bool ReadMassBankRecord(std::string_view text, std::string_view source, MeasuredSpectrum& out,
                        std::string& error);

}  // namespace quarvex::io
