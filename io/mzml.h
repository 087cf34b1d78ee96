// SPDX-License-Identifier: MIT
// mzML 1.1 (the open format that vendor converters write), read without holding the run in
// memory: through the indexedmzML offset index when the file has one that matches the file
// (io/mzml/offset_index.h: the chosen spectrum's element alone is parsed, whatever the file's
// size), else by streaming it with expat in 1 MB pieces (io/mzml/reader.h). Binary arrays
// (io/mzml/binary_array.h): base64 of 32- or 64-bit floats, uncompressed or zlib; MS-Numpress is
// refused with a message. Rules in docs/formats.md.
#pragma once

#include <string>
#include <string_view>

#include "io/byte_source.h"
#include "io/measured_spectrum.h"
#include "io/spectrum_summary.h"

namespace quarvex::io {

// Which spectrum of a run to take.
struct SpectrumChoice {
    enum class Kind {
        Only,     // the file's only spectrum (an error when it has several)
        Index,    // the spectrum with index="N" (0-based, as the file numbers them)
        Scan,     // the first spectrum whose native id has "scan=N" (ids repeat across functions)
        Id,       // the spectrum whose id is exactly `id`
        RtRange,  // the MS1 spectra of one polarity with scan start time in [rtFrom, rtTo], summed
    };
    Kind kind = Kind::Only;
    long long number = 0;  // Index, Scan
    std::string id;        // Id
    double rtFrom = 0;     // minutes
    double rtTo = 0;       // minutes
    int polarity = 0;      // RtRange: +1, -1, or 0 for that of the first MS1 spectrum in range
    double mergePpm = 3;   // RtRange: centroids of the summed spectra within this merge, ppm
};

// "index=N", "scan=N", "id=NATIVEID". False with a message naming the problem.
bool ParseSpectrumChoice(std::string_view text, SpectrumChoice& choice, std::string& error);
// "FROM-TO" in minutes ("1.2-1.5"); sets kind RtRange. False with a message.
bool ParseRtRange(std::string_view text, SpectrumChoice& choice, std::string& error);

// True when `head` (the first bytes of a file) looks like mzML.
bool LooksLikeMzml(std::string_view head);

// Reads the chosen spectrum of `source`; `name` names it in messages. False, with
// "NAME: spectrum index=3 (id \"...\"): what is wrong" or "NAME: line N: ..." in `error`.
// A profile spectrum comes back as its sampled points with bProfile set; summed spectra
// (RtRange) come back as centroids. The spectrum's analyzer (that of its scan's instrument
// configuration, else the run's default) gives instrumentClass; a sum has the class its
// spectra share.
bool ReadMzml(ByteSource& source, std::string_view name, const SpectrumChoice& choice,
              MeasuredSpectrum& out, std::string& error);
bool ReadMzmlFile(const std::string& path, const SpectrumChoice& choice, MeasuredSpectrum& out,
                  std::string& error);
bool ReadMzmlBytes(std::string_view bytes, std::string_view name, const SpectrumChoice& choice,
                   MeasuredSpectrum& out, std::string& error);

// Every spectrum of `source` to `visit`, in file order, streamed from the start (the offset
// index is not needed: every spectrum is read). Each spectrum's arrays are decoded (profiles
// centroided) for its count and base peak, then dropped: memory stays that of one spectrum.
// A spectrum whose arrays cannot be read is still listed, with its problem. False with a
// message for a file that is not mzML or not well-formed XML (truncated): the spectra before
// the fault have been visited.
bool ListMzml(ByteSource& source, std::string_view name, const SummaryVisitor& visit,
              std::string& error);
bool ListMzmlBytes(std::string_view bytes, std::string_view name, const SummaryVisitor& visit,
                   std::string& error);

}  // namespace quarvex::io
