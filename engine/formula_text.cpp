// SPDX-License-Identifier: MIT
#include "engine/formula_text.h"

namespace quarvex {

std::string NormalizeFormulaText(std::string_view utf8) {
    std::string ascii;
    ascii.reserve(utf8.size());
    const auto byte = [&](size_t i) -> unsigned char {
        return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0;
    };
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = byte(i);
        if (lead == 0xC2 && byte(i + 1) == 0xB7) {  // U+00B7 middle dot
            ascii += '.';
            i += 2;
        } else if (lead == 0xE2 && byte(i + 1) == 0x82 && byte(i + 2) >= 0x80 &&
                   byte(i + 2) <= 0x89) {  // U+2080..U+2089 subscript digits
            ascii += static_cast<char>('0' + (byte(i + 2) - 0x80));
            i += 3;
        } else if ((lead == 0xE2 && byte(i + 1) == 0x80 && byte(i + 2) == 0xA2) ||  // U+2022
                   (lead == 0xE2 && byte(i + 1) == 0x88 && byte(i + 2) == 0x99)) {  // U+2219
            ascii += '.';
            i += 3;
        } else {
            ascii += utf8[i];
            ++i;
        }
    }
    return ascii;
}

}  // namespace quarvex
