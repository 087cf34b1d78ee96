// SPDX-License-Identifier: MIT
// Lines of a text (LF, CRLF or CR), numbered from 1, for the text readers.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvex::io {

inline constexpr std::size_t kMaxTextBytes = std::size_t{256} << 20;  // a text reader's input
inline constexpr std::size_t kMaxPeaks = 20'000'000;                  // of one spectrum
inline constexpr double kMaxMz = 1e7;                                 // beyond any instrument

inline std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Calls visit(line, number) for every line, without its end; stops when visit returns false.
// A UTF-8 byte order mark before the first line is skipped.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        ++number;
        if (!visit(line, number)) return;
        if (end == std::string_view::npos) return;
        std::size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.remove_prefix(next);
    }
}

}  // namespace quarvex::io
