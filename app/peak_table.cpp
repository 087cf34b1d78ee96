// SPDX-License-Identifier: MIT
#include "app/peak_table.h"

#include "engine/numbers.h"

namespace quarvex {

int BarLength(float intensity, float scale) {
    const double stars = static_cast<double>(intensity) * 60 / static_cast<double>(scale) + 0.5;
    if (!(stars >= 1)) return 0;  // also NaN
    if (stars >= kMaxBarLength) return kMaxBarLength;
    return static_cast<int>(stars);
}

void AppendPeakLine(std::string& out, double mass, float intensity, std::string_view bar) {
    out += FormatNumber(" %12.6f", mass);
    out += FormatNumber(" %15.6f", static_cast<double>(intensity));
    out += "   |";
    out += bar;
}

void FillPeakTable(platform::ListRows& rows, std::vector<std::string>* peakLines,
                   const IsotopePeak* peaks, int count, float scale) {
    int row = rows.GetItemCount();
    if (peakLines) peakLines->clear();
    std::string bar;
    for (int i = 0; i < count; ++i) {
        const IsotopePeak& peak = peaks[i];
        bar.assign(static_cast<size_t>(BarLength(peak.intensity, scale)), '*');
        rows.InsertItem(row, FormatNumber("%1.6f", peak.mass));
        rows.SetItemText(row, 1, FormatNumber("%1.6f", static_cast<double>(peak.intensity)));
        rows.SetItemText(row, 2, bar);
        if (peakLines) {
            std::string line;
            line.reserve(34 + bar.size());
            AppendPeakLine(line, peak.mass, peak.intensity, bar);
            peakLines->push_back(std::move(line));
        }
        ++row;
    }
}

}  // namespace quarvex
