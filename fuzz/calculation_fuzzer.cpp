// SPDX-License-Identifier: MIT
// A typed formula and limit through the whole calculation, at the input's charge and as an
// [M+H]+ ion of it.
#include <cmath>
#include <cstdlib>

#include "engine/unit_pattern.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace quarvex;

// Checks what a window would show: finite masses in order, intensities between 0 and 100,
// nothing without a reason.
void Check(bool calculated, const UnitResult& result) {
    if (calculated != result.Ok()) std::abort();
    if (result.peaks.size() > static_cast<size_t>(kPeakListCapacity)) std::abort();
    if (!result.Ok() && !result.peaks.empty()) std::abort();
    for (size_t i = 0; i < result.peaks.size(); ++i) {
        const UnitPeak& p = result.peaks[i];
        if (!std::isfinite(p.mass)) std::abort();
        if (i > 0 && !(result.peaks[i - 1].mass <= p.mass)) std::abort();
        if (!(p.intensity >= 0.0f && p.intensity <= 100.0f)) std::abort();
    }
    for (const UnitMessage& m : result.messages) {
        if (m.text.empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const fuzz::TypedInput input = fuzz::ReadTypedInput(data);
    // Cancel at the first progress report: a run does at most a few milliseconds of work, so
    // every input stays quick while the cancel path is exercised too.
    const AtomProgress cancel = [](long long, long long) { return false; };
    const float limit = ReadIntensityLimit(input.limit.c_str());
    UnitCalculator calculator;
    UnitResult result;
    Check(calculator.Calculate(input.formula, limit, input.charge, result, cancel), result);
    Ion ion;
    std::string error;
    if (ParseIon("[M+H]+", ion, error)) {
        Check(calculator.Calculate(input.formula, ion, limit, result, cancel), result);
    }
    return 0;
}
