// SPDX-License-Identifier: MIT
// A measured spectrum from a file of any kind the readers know, or from pasted text.
#pragma once

#include <string>
#include <string_view>

#include "io/measured_spectrum.h"
#include "io/mzml.h"

namespace quarvex::io {

enum class MeasuredFormat { PeakList, MassBank, Mzml };

// mzML by its first bytes (<mzML or <indexedmzML), a MassBank record by its ACCESSION line
// or PK$PEAK block, else a text peak list. `choice` applies to mzML only: for another kind of
// file anything but Kind::Only is refused. False with a message naming the file.
bool ReadMeasuredFile(const std::string& path, const SpectrumChoice& choice, MeasuredSpectrum& out,
                      MeasuredFormat& format, std::string& error);

// Pasted text (clipboard): a MassBank record or a peak list; `source` names it in messages.
bool ReadMeasuredText(std::string_view text, std::string_view source, MeasuredSpectrum& out,
                      std::string& error);

}  // namespace quarvex::io
