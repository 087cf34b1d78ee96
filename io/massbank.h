// SPDX-License-Identifier: MIT
// MassBank records (the open spectral library's text format): "TAG: value" lines, the peaks
// in the PK$PEAK block (indented lines "m/z intensity relative-intensity"), "//" at the end.
//
//   ACCESSION: MSBNK-Example-EX000001          -> id
//   CH$FORMULA: C8H10N4O2                      -> formulaHint
//   AC$INSTRUMENT: Q Exactive Orbitrap         -> (an ICR cell named here: FT-ICR)
//   AC$INSTRUMENT_TYPE: LC-ESI-QTOF            -> instrumentTypeHint (the ionisation), and
//                                                 instrumentClass TOF
//   AC$MASS_SPECTROMETRY: MS_TYPE MS2          -> msLevel 2, and a note: fragments, not an
//                                                 isotope cluster
//   AC$MASS_SPECTROMETRY: ION_MODE POSITIVE    -> polarity +1
//   AC$CHROMATOGRAPHY: RETENTION_TIME 5.6 min  -> rtMinutes 5.6 ("336 sec" too; no unit: none)
//   MS$FOCUSED_ION: PRECURSOR_TYPE [M+H]+      -> precursorTypeHint
//   PK$NUM_PEAK: 2
//   PK$PEAK: m/z int. rel.int.
//     195.0877 1000000 999                     -> peak 195.0877, intensity 1000000
//     196.0911 100000 99
//   //
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/measured_spectrum.h"

namespace quarvex::io {

// True when `text` looks like a MassBank record (its first line is "ACCESSION: ...", or it
// has a "PK$PEAK:" line).
bool LooksLikeMassBank(std::string_view text);

// The instrument class that an AC$INSTRUMENT_TYPE names by its last part (the analyzers):
// ...TOF (TOF, QTOF, ITTOF, TOFTOF) a TOF; ...ICR (FTICR) an FT-ICR; ...FT (FT, ITFT, QFT),
// ...FTMS and ...Orbitrap an Orbitrap, as MassBank's FT records come from Orbitraps but for a
// few, which AC$INSTRUMENT (`instrument`) names: an ICR cell ("APEX-II FT-ICR"), Thermo's
// LTQ FT, Bruker's APEX, solariX or scimaX make those an FT-ICR. Other analyzers (Q, QQ, IT,
// QIT, B, EBEB) and other text: none. Any case.
std::optional<Instrument> InstrumentFromMassBankType(std::string_view type,
                                                     std::string_view instrument);

// Reads one record. False, with "SOURCE: line N: what is wrong" in `error`, for a record
// without PK$PEAK block, a peak line that is not two numbers, a negative or non-finite value,
// or a PK$NUM_PEAK that disagrees with the lines (a truncated record).
bool ReadMassBankRecord(std::string_view text, std::string_view source, MeasuredSpectrum& out,
                        std::string& error);

}  // namespace quarvex::io
