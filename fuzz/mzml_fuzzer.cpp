// SPDX-License-Identifier: MIT
// Any bytes as an mzML file, with each way of choosing a spectrum (the first byte picks it),
// and listed spectrum by spectrum: read or refused, never a crash, a hang or an allocation
// beyond the stated limits. Seeds: small runs, one with an offset index short of a spectrum.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/mzml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    using quarvex::io::SpectrumChoice;
    SpectrumChoice choice;
    switch (bytes[0] % 5) {
        case 0:
            choice.kind = SpectrumChoice::Kind::Only;
            break;
        case 1:
            choice.kind = SpectrumChoice::Kind::Index;
            choice.number = bytes[0] / 5 % 4;
            break;
        case 2:
            choice.kind = SpectrumChoice::Kind::Scan;
            choice.number = bytes[0] / 5 % 4;
            break;
        case 3:
            choice.kind = SpectrumChoice::Kind::Id;
            choice.id = "scan=1";
            break;
        default:
            choice.kind = SpectrumChoice::Kind::RtRange;
            choice.rtFrom = 0;
            choice.rtTo = 2;
            break;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes + 1), size - 1);
    quarvex::io::MeasuredSpectrum spectrum;
    std::string error;
    const bool ok = quarvex::io::ReadMzmlBytes(text, "fuzz.mzML", choice, spectrum, error);
    if (!ok && (error.empty() || !spectrum.peaks.empty())) std::abort();
    for (const auto& p : spectrum.peaks) {
        if (!(p.mz > 0) || !std::isfinite(p.mz) || !(p.intensity >= 0)) std::abort();
    }
    // The listing: each row's count and base peak agree; a refusal says why.
    error.clear();
    const bool listed = quarvex::io::ListMzmlBytes(
        text, "fuzz.mzML",
        [](const quarvex::io::SpectrumSummary& row) {
            if (row.nPeaks > 0 && !(row.basePeakMz > 0 && row.basePeakIntensity >= 0)) std::abort();
            if (!row.problem.empty() && row.nPeaks != 0) std::abort();
            return true;
        },
        error);
    if (!listed && error.empty()) std::abort();
    return 0;
}
