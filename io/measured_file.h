// SPDX-License-Identifier: MIT
// A measured spectrum from a file of any kind the readers know, or from pasted text; the
// spectra of a file listed one line each.
#pragma once

#include <string>
#include <string_view>

#include "io/measured_spectrum.h"
#include "io/mzml.h"
#include "io/spectrum_summary.h"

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

// One summary per spectrum of the file to `visit`: every spectrum of an mzML file, streamed
// (ListMzml), or the one of a MassBank record or peak list. False with a message naming the
// file when it cannot be read (a peak list or record that does not read, a broken mzML file);
// the spectra before an mzML fault have been visited.
bool ListMeasuredFile(const std::string& path, const SummaryVisitor& visit, MeasuredFormat& format,
                      std::string& error);

// The chosen spectrum's peaks as a user is shown them: a profile spectrum's centroids (then
// bProfile is false in `out`, and `summary` says it was a profile of nPoints points), else the
// peaks as read. `summary` describes the spectrum as ListMeasuredFile does.
bool ReadSpectrumPeaks(const std::string& path, const SpectrumChoice& choice, MeasuredSpectrum& out,
                       SpectrumSummary& summary, MeasuredFormat& format, std::string& error);

}  // namespace quarvex::io
