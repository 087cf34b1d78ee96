// SPDX-License-Identifier: MIT
// Any text as a pasted or loaded peak list: read or refused, never a crash; what is read is sorted
// and valid.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/peak_list_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    quarvex::io::MeasuredSpectrum spectrum;
    std::string error;
    const bool ok = quarvex::io::ReadPeakListText(text, "fuzz", spectrum, error);
    if (!ok && (error.empty() || !spectrum.peaks.empty())) std::abort();
    for (std::size_t i = 0; i < spectrum.peaks.size(); ++i) {
        const auto& p = spectrum.peaks[i];
        if (!(p.mz > 0) || !std::isfinite(p.mz) || !(p.intensity >= 0)) std::abort();
        if (i > 0 && spectrum.peaks[i - 1].mz > p.mz) std::abort();
    }
    return 0;
}
