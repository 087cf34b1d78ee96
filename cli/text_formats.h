// SPDX-License-Identifier: MIT
// Numbers and texts for the csv and json outputs of quarvex-cli.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::cli {

// The shortest text that reads back to the same value (std::to_chars): 78.04695019 stays
// "78.04695019", the float 6.6f gives "6.6" and 100.0 gives "100".
void AppendShortest(std::string& out, double value);
void AppendShortest(std::string& out, float value);
// As AppendShortest, but JSON has no infinities or NaN: those become null.
void AppendJsonNumber(std::string& out, double value);
void AppendJsonNumber(std::string& out, float value);

// A JSON string with its quotes. '"', '\\' and control characters are escaped; valid UTF-8
// is copied as it is; any other byte of 0x80 and above is read as Latin-1 (the Windows
// code page 1252 the program's texts were typed in agrees with it on letters) and written
// as \u00XX, so that the output is always valid UTF-8 JSON.
void AppendJsonString(std::string& out, std::string_view text);

// A CSV field: as it is, or in double quotes (inner quotes doubled) when it holds a comma,
// a quote, a line feed or a carriage return (RFC 4180). Bytes are kept as they are.
void AppendCsvField(std::string& out, std::string_view text);

}  // namespace quarvex::cli
