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

// The chosen spectrum through the index; `handled` false when the index cannot serve (no
// index, an offset that does not point at a spectrum, a sum over a retention-time range): the
// caller streams the file. Handled, false with a message for no such spectrum or several when
// none was chosen.
bool ReadThroughIndex(ByteSource& source, std::string_view name, const SpectrumChoice& choice,
                      MeasuredSpectrum& out, std::string& error, bool& handled);

}  // namespace quarvex::io::mzml
