// SPDX-License-Identifier: MIT
// The offset index of an indexedmzML file: where each spectrum's element starts, so that the
// chosen one alone is parsed, whatever the file's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_source.h"
#include "io/measured_spectrum.h"
#include "io/mzml.h"

namespace quarvex::io::mzml {

struct IndexEntry {
    std::string id;            // the spectrum's native id, unescaped
    std::uint64_t offset = 0;  // byte offset of its <spectrum element
};

// The spectrum offsets of an indexedmzML file, from the <indexListOffset> in its last 4 KB;
// false when it has no usable index (the file is then streamed).
bool ReadSpectrumIndex(ByteSource& source, std::vector<IndexEntry>& entries);

// The chosen spectrum through the index. `handled` false when the index cannot serve: no
// index, a sum over a retention-time range, or an index that does not match the file (then
// `problem` says how, for a note): the caller streams the file. The index is taken to match
// when its entries are as many as the spectrumList's count, its last entry points at the
// spectrum with that id and index N-1 and nothing but </spectrumList> follows that spectrum,
// and the chosen entry points at the spectrum it names. A real Q Exactive file converted by
// ProteoWizard and cut short lists 10 of its 11 spectra (its count says 2918): scan=11 is
// then found by streaming. Handled, false with a message for no such spectrum or several when
// none was chosen.
bool ReadThroughIndex(ByteSource& source, std::string_view name, const SpectrumChoice& choice,
                      MeasuredSpectrum& out, std::string& error, bool& handled,
                      std::string& problem);

}  // namespace quarvex::io::mzml
