// SPDX-License-Identifier: MIT
// Numbers and escapes of the csv and json outputs.
#include "cli/output.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quarvex::cli {
namespace {

TEST(TextFormats, ShortestNumbers) {
    const struct {
        const char* name;
        double value;
        bool asFloat;
        const char* text;
    } cases[] = {
        {"exact mass", 78.046950192, false, "78.046950192"},
        {"integral", 100.0, false, "100"},
        {"a float's own digits, not its double's", 6.6f, true, "6.6"},
        {"the same float widened", static_cast<double>(6.6f), false, "6.599999904632568"},
        {"tiny intensity", 2.8710907e-13f, true, "2.8710907e-13"},
        {"negative zero", -0.0, false, "-0"},
    };
    for (const auto& c : cases) {
        std::string out;
        if (c.asFloat) {
            AppendShortest(out, static_cast<float>(c.value));
        } else {
            AppendShortest(out, c.value);
        }
        EXPECT_EQ(out, c.text) << c.name;
    }
    std::string json;
    AppendJsonNumber(json, std::numeric_limits<double>::infinity());
    json += ',';
    AppendJsonNumber(json, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(json, "null,null");
}

TEST(TextFormats, JsonStrings) {
    const struct {
        const char* name;
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "C6H6", "\"C6H6\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {"other control characters", std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"DEL is allowed as it is", "\x7f", "\"\x7f\""},
        {"valid UTF-8 is kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"a Latin-1 byte", "Caf\xe9", "\"Caf\\u00e9\""},
        {"a cut sequence", "\xe2\x82", "\"\\u00e2\\u0082\""},
        {"an overlong form", "\xc0\xaf", "\"\\u00c0\\u00af\""},
        {"a surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
        {"a lone continuation byte", "a\x80z", "\"a\\u0080z\""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(out, c.text);
        EXPECT_EQ(out, c.json) << c.name;
    }
}

TEST(TextFormats, CsvFields) {
    const struct {
        const char* name;
        std::string text;
        std::string csv;
    } cases[] = {
        {"plain", "C6H6", "C6H6"},
        {"empty", "", ""},
        {"blanks need no quotes", " C6H6 ", " C6H6 "},
        {"comma", "C6H6,H2O", "\"C6H6,H2O\""},
        {"quote", "C\"6", "\"C\"\"6\""},
        {"line feed", "a\nb", "\"a\nb\""},
        {"carriage return", "a\rb", "\"a\rb\""},
        {"bytes above 0x7F are kept", "Caf\xe9", "Caf\xe9"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCsvField(out, c.text);
        EXPECT_EQ(out, c.csv) << c.name;
    }
}

}  // namespace
}  // namespace quarvex::cli
