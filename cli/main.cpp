// SPDX-License-Identifier: MIT
// Placeholder until the full command-line tool lands: calculates and prints the peaks.
#include <cstdio>

#include "engine/calculation.h"
#include "engine/display.h"

namespace {

class PrintingDisplay : public quarvex::CalculationDisplay {
public:
    explicit PrintingDisplay(const char* formula) : m_formula(formula) {}
    void GetEditTexts(std::string& formula, std::string&) override { formula = m_formula; }
    void SetLabelText(int, std::string_view) override {}
    void ClearSummary() override {}
    void AddSummaryLine(std::string_view line) override {
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    }
    void DeleteAllRows() override {}
    void InsertRow(std::string_view) override {}
    void FillPeakTable(const quarvex::IsotopePeak* peaks, int count, float) override {
        for (int i = 0; i < count; ++i) {
            std::printf(" %12.6f %15.6f\n", peaks[i].mass, static_cast<double>(peaks[i].intensity));
        }
    }
    void SortByNumber(int, bool) override {}
    void ClearPeakLines() override {}
    void ShowMessage(std::string_view text, std::string_view) override {
        std::fprintf(stderr, "%s: %.*s\n", m_formula, static_cast<int>(text.size()), text.data());
    }
    void Repaint() override {}

private:
    const char* m_formula;
};

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        quarvex::CalculationState state;
        PrintingDisplay display(argv[i]);
        state.OnCalculate(display);
        if (state.m_strFormula.empty()) status = 1;
    }
    return status;
}
