// SPDX-License-Identifier: MIT
// Text <-> number conversions with the C runtime's rules, independent of the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvex {

// Value of the leading decimal digits of `text` (0 when there are none), saturated at
// INT32_MAX so that a count of any length stays defined: "12a" -> 12, "" -> 0,
// "99999999999" -> 2147483647.
std::int32_t DigitsToInt(std::string_view text);

// a * b for non-negative 32-bit counts, saturated at INT32_MAX.
std::int32_t SaturatingMultiply(std::int32_t a, std::int32_t b);
// a + b for non-negative 32-bit counts, saturated at INT32_MAX.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b);

// The runtime's text-to-double conversion (atof) in the "C" locale: leading white space
// skipped, the longest numeric prefix read (decimal, hexadecimal, "inf", "nan"), 0 when there
// is none. "0.000001" -> 1e-06, "5 ppm" -> 5, "abc" -> 0.
double TextToDouble(const char* text);

// printf-style formatting in the "C" locale, whatever the process locale is.
std::string FormatNumber(const char* format, double value);

}  // namespace quarvex
