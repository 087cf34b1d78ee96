// SPDX-License-Identifier: MIT
// A display that hands out one formula and limit text and drops everything it is shown.
#pragma once

#include <string>

#include "engine/display.h"

namespace quarvex::bench {

class NullDisplay final : public CalculationDisplay {
  public:
    const std::string* formula = nullptr;
    std::string limit = "0.000001";
    long long peaks = 0;
    int messages = 0;

    void GetEditTexts(std::string& formulaText, std::string& intensityLimit) override {
        formulaText = *formula;
        intensityLimit = limit;
    }
    void SetLabelText(int, std::string_view) override {}
    void ClearSummary() override {}
    void AddSummaryLine(std::string_view) override {}
    void DeleteAllRows() override {}
    void InsertRow(std::string_view) override {}
    void FillPeakTable(const IsotopePeak*, int count, float) override { peaks += count; }
    void SortByNumber(int, bool) override {}
    void ClearPeakLines() override {}
    void ShowMessage(std::string_view, std::string_view) override { ++messages; }
    void Repaint() override {}
};

}  // namespace quarvex::bench
