// SPDX-License-Identifier: MIT
// Text <-> number conversions independent of the process locale, and how typed values are read.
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

// `value` with `decimals` places, as printf's "%.Nf" writes it: 0.24577 with 2 -> "0.25",
// 60000 with 0 -> "60000". AppendFixed appends it without a temporary string.
void AppendFixed(std::string& out, double value, int decimals);
std::string FixedText(double value, int decimals);

// The shortest text that reads back to the same value (std::to_chars): 78.04695019 stays
// "78.04695019", the float 6.6f gives "6.6" and 100.0 gives "100". What the csv and json
// outputs write.
void AppendShortest(std::string& out, double value);
void AppendShortest(std::string& out, float value);

// A CSV field: as it is, or in double quotes (inner quotes doubled) when it holds a comma,
// a quote, a line feed or a carriage return (RFC 4180). Bytes are kept as they are.
void AppendCsvField(std::string& out, std::string_view text);
// A whole number with its thousands grouped by commas, as the program's texts write resolving
// powers: 30000 -> "30,000", 1234567.6 -> "1,234,568", -1500 -> "-1,500".
std::string GroupedText(double value);

// The one rule for a number typed as an option or into a field (the intensity limit aside,
// which the window reads as atof does): a decimal number with an optional sign, '+' or '-',
// digits with at most one decimal point and an optional exponent ("5", "+5", "-0.25", ".5",
// "5.", "1e-3", "2.5E+4"); blanks (spaces, tabs, CR, LF) around it are ignored, nothing else
// may come before or after it. The value must be finite: "inf", "nan", hexadecimal ("0x1p3")
// and "1e999" are not numbers. False, `value` unchanged, for anything else.
bool ReadDecimal(std::string_view text, double& value);
// A whole number by the same rule, without decimal point or exponent: "300", "+300", " 7 ";
// not "3e2", "300.0" or "0x12c". Leading zeros are decimal ("0300" is 300).
bool ReadWholeNumber(std::string_view text, long long& value);
// Splits "MIN-MAX" at the '-' that ends the first number: not a sign at its start nor an
// exponent's sign. "0-40" -> "0" and "40", "-0.5-40" -> "-0.5" and "40", "1e-3-2" -> "1e-3"
// and "2", "-2--1" -> "-2" and "-1". False when there is no such '-'.
bool SplitNumberRange(std::string_view text, std::string_view& first, std::string_view& second);
// `text` without the blanks (spaces, tabs, CR, LF) at either end.
std::string_view TrimBlanks(std::string_view text);
// Whether `a` and `b` are the same with ASCII letters compared without case, as enumerated
// values are read (--format CSV, --rules RDBE): "Orbitrap" equals "orbitrap".
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quarvex
