// SPDX-License-Identifier: MIT
#include "io/peak_list_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "io/text_lines.h"

namespace quarvex::io {

void SortPeaks(std::vector<MeasuredPeak>& peaks) {
    const auto byMz = [](const MeasuredPeak& a, const MeasuredPeak& b) { return a.mz < b.mz; };
    // Instruments write their arrays by m/z: checked in one pass, not sorted again.
    if (std::is_sorted(peaks.begin(), peaks.end(), byMz)) return;
    std::stable_sort(peaks.begin(), peaks.end(), byMz);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool StartsLikeNumber(std::string_view line) {
    if (line.empty()) return false;
    const char c = line.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The columns of one line. Tabs and semicolons separate when the line has them (a comma
// inside a column is then a decimal comma); else commas, when the text writes decimal points;
// else blanks (commas inside are decimal commas). A line of commas alone in a text without
// decimal points is ambiguous: `ambiguous` is set.
std::vector<std::string> SplitColumns(std::string_view line, bool textHasPoints, bool& ambiguous) {
    ambiguous = false;
    std::vector<std::string> columns;
    const bool strong = line.find_first_of("\t;") != std::string_view::npos;
    const bool comma = line.find(',') != std::string_view::npos;
    const bool blanks = std::find_if(line.begin(), line.end(), IsBlank) != line.end();
    if (!strong && comma && !textHasPoints && !blanks) {
        ambiguous = true;  // "195,0877,1234" or "195,0877"
        return columns;
    }
    const bool commaSeparates = !strong && comma && textHasPoints;
    const auto separates = [&](char c) {
        if (strong) return c == '\t' || c == ';';
        if (commaSeparates) return c == ',';
        return IsBlank(c);
    };
    std::string current;
    bool open = false;  // a column has started
    for (const char c : line) {
        if (separates(c)) {
            // Runs of blanks are one separator; each tab, semicolon or comma is one.
            if (strong || commaSeparates || open) columns.push_back(current);
            current.clear();
            open = false;
            continue;
        }
        if (IsBlank(c)) continue;  // blanks around a column of a tab/semicolon/comma line
        current += (c == ',') ? '.' : c;
        open = true;
    }
    if (open || strong || commaSeparates) columns.push_back(current);
    return columns;
}

// A whole column as a number; false for anything else ("12abc", "", "1.2.3").
bool ParseNumber(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

}  // namespace

bool ReadPeakListText(std::string_view text, std::string_view source, MeasuredSpectrum& out,
                      std::string& error) {
    out = MeasuredSpectrum{};
    if (text.size() > kMaxTextBytes) {
        error = std::string(source) + ": too large for a peak list (more than 256 MB)";
        return false;
    }
    // Does the text write decimal points? Then a comma between numbers separates columns.
    bool textHasPoints = false;
    ForEachLine(text, [&](std::string_view line, std::size_t) {
        line = TrimBlanks(line);
        if (StartsLikeNumber(line) && line.find('.') != std::string_view::npos) {
            textHasPoints = true;
        }
        return !textHasPoints;
    });

    std::string lineError;
    ForEachLine(text, [&](std::string_view raw, std::size_t number) {
        const std::string_view line = TrimBlanks(raw);
        if (!StartsLikeNumber(line)) return true;  // header, comment or blank
        const auto fail = [&](const std::string& what) {
            lineError = std::string(source) + ": line " + std::to_string(number) + ": " + what;
            return false;
        };
        bool ambiguous = false;
        const std::vector<std::string> columns = SplitColumns(line, textHasPoints, ambiguous);
        const std::string shown(line.substr(0, 40));
        if (ambiguous) {
            return fail("\"" + shown +
                        "\": the comma may be a decimal comma or a column separator; write "
                        "decimal points, or separate the columns with a semicolon, a tab or "
                        "blanks");
        }
        if (columns.size() < 2) {
            return fail("\"" + shown + "\" has one column; a peak needs m/z and intensity");
        }
        MeasuredPeak peak;
        if (!ParseNumber(columns[0], peak.mz)) {
            return fail("m/z \"" + columns[0].substr(0, 40) + "\" is not a number");
        }
        if (!ParseNumber(columns[1], peak.intensity)) {
            return fail("intensity \"" + columns[1].substr(0, 40) + "\" is not a number");
        }
        if (!std::isfinite(peak.mz) || !(peak.mz > 0) || peak.mz > kMaxMz) {
            return fail("m/z " + columns[0].substr(0, 40) + " is not a positive m/z");
        }
        if (!std::isfinite(peak.intensity) || peak.intensity < 0) {
            return fail("intensity " + columns[1].substr(0, 40) + " is negative or not finite");
        }
        if (out.peaks.size() >= kMaxPeaks) return fail("more than 20,000,000 peaks");
        out.peaks.push_back(peak);
        return true;
    });
    if (!lineError.empty()) {
        error = lineError;
        out = MeasuredSpectrum{};
        return false;
    }
    if (out.peaks.empty()) {
        error = std::string(source) + ": no peaks (lines of m/z and intensity)";
        return false;
    }
    SortPeaks(out.peaks);
    return true;
}

}  // namespace quarvex::io
