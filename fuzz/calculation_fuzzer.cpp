// SPDX-License-Identifier: MIT
// A typed formula and limit through the whole calculation, then every charge button.
#include <cmath>
#include <cstdlib>

#include "engine/calculation.h"
#include "engine/display.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace quarvex;

// Checks what a window would show: finite masses, intensities between 0 and 100.
class CheckingDisplay : public CalculationDisplay {
  public:
    std::string formula, limit;
    void GetEditTexts(std::string& f, std::string& l) override {
        f = formula;
        l = limit;
    }
    void SetLabelText(int, std::string_view) override {}
    void ClearSummary() override {}
    void AddSummaryLine(std::string_view) override {}
    void DeleteAllRows() override {}
    void InsertRow(std::string_view) override {}
    void FillPeakTable(const IsotopePeak* peaks, int count, float scale) override {
        if (count < 0 || count > kPeakListCapacity) std::abort();
        if (count > 0 && scale != 100.0f) std::abort();
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(peaks[i].mass)) std::abort();
            if (!(peaks[i].intensity >= 0.0f && peaks[i].intensity <= 100.0f)) std::abort();
        }
    }
    void SortByNumber(int, bool) override {}
    void ClearPeakLines() override {}
    void ShowMessage(std::string_view, std::string_view) override {}
    void Repaint() override {}
    // Cancel at the first progress report: a run does at most a few milliseconds of work, so
    // every input stays quick while the cancel path is exercised too.
    bool ReportProgress(long long, long long) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const fuzz::TypedInput input = fuzz::ReadTypedInput(data);
    CheckingDisplay display;
    display.formula = input.formula;
    display.limit = input.limit;
    CalculationState state;
    state.m_nCharge = input.charge;
    state.OnCalculate(display);
    state.OnPositive(display);
    state.OnNegative(display);
    state.OnNeutral(display);
    return 0;
}
