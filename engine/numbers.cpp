// SPDX-License-Identifier: MIT
#include "engine/numbers.h"

#include <locale.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quarvex {

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches the calling thread to the "C" locale for the life of the object.
class CLocaleScope {
  public:
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t m_previous;
};

// A short run of decimal digits at `s` (at most three); -1 when there is none or more.
int SmallNumber(const char*& s) {
    int value = 0;
    int digits = 0;
    while (*s >= '0' && *s <= '9') {
        if (++digits > 3) return -1;
        value = value * 10 + (*s++ - '0');
    }
    return digits == 0 ? -1 : value;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;

// The digits of a finite value rounded to `precision` places, as printf writes them for
// "%.Pf": with value = m * 2^e exactly, value * 10^P = m * 10^P * 2^e is rounded as an integer
// (ties to even), then split at the decimal point. Covers P <= 17 and results below 2^64;
// returns 0 for anything else, else the length written into `out` (at least 40 chars).
size_t ExactFixedDigits(double value, int precision, char* out) {
    static constexpr std::uint64_t kPowers[18] = {1ull,
                                                  10ull,
                                                  100ull,
                                                  1000ull,
                                                  10000ull,
                                                  100000ull,
                                                  1000000ull,
                                                  10000000ull,
                                                  100000000ull,
                                                  1000000000ull,
                                                  10000000000ull,
                                                  100000000000ull,
                                                  1000000000000ull,
                                                  10000000000000ull,
                                                  100000000000000ull,
                                                  1000000000000000ull,
                                                  10000000000000000ull,
                                                  100000000000000000ull};
    if (precision < 0 || precision > 17) return 0;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int e = biased == 0 ? -1074 : biased - 1075;
    const Uint128 scaled = Uint128{m} * kPowers[precision];  // below 2^110

    std::uint64_t rounded = 0;
    if (e >= 0) {
        if (e >= 64 || (scaled >> (64 - e)) != 0) return 0;
        rounded = static_cast<std::uint64_t>(scaled << e);
    } else if (-e < 112) {
        const int shift = -e;
        Uint128 quotient = scaled >> shift;
        const Uint128 remainder = scaled - (quotient << shift);
        const Uint128 half = Uint128{1} << (shift - 1);
        if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
        if ((quotient >> 64) != 0) return 0;
        rounded = static_cast<std::uint64_t>(quotient);
    }  // else below 2^-112 * 2^110: rounds to 0

    char* p = out;
    if (negative) *p++ = '-';
    std::uint64_t whole = rounded / kPowers[precision];
    std::uint64_t part = rounded % kPowers[precision];
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) *p++ = reversed[--n];
    if (precision > 0) {
        *p++ = '.';
        for (int i = precision - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + part % 10);
            part /= 10;
        }
        p += precision;
    }
    return static_cast<size_t>(p - out);
}
#endif

// The one format shape the program uses, "text%W.Pftext" (width optional, no flags, no other
// conversion), for a finite value: the exact decimal value rounded to P places, ties to even,
// as printf writes it, without printf's locale machinery (std::to_chars beyond the range of
// ExactFixedDigits). Returns false, writing nothing, for anything else.
bool FormatFixed(const char* format, double value, std::string& out) {
    const char* percent = std::strchr(format, '%');
    if (percent == nullptr || !std::isfinite(value)) return false;
    const char* s = percent + 1;
    int width = 0;
    if (*s >= '1' && *s <= '9') {  // a leading 0 would be a flag
        width = SmallNumber(s);
        if (width < 0) return false;
    }
    if (*s++ != '.') return false;
    int precision = 0;
    if (*s >= '0' && *s <= '9') {
        precision = SmallNumber(s);
        if (precision < 0) return false;
    }
    if (*s++ != 'f') return false;
    const char* suffix = s;
    if (std::strchr(suffix, '%') != nullptr) return false;

    char digits[400];
    size_t length = 0;
#if defined(__SIZEOF_INT128__)
    length = ExactFixedDigits(value, precision, digits);
#endif
    if (length == 0) {
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value,
                                                           std::chars_format::fixed, precision);
        if (written.ec != std::errc()) return false;
        length = static_cast<size_t>(written.ptr - digits);
    }
    const size_t padding = length < static_cast<size_t>(width) ? width - length : 0;
    out.reserve(static_cast<size_t>(percent - format) + padding + length + std::strlen(suffix));
    out.append(format, percent);
    out.append(padding, ' ');
    out.append(digits, length);
    out.append(suffix);
    return true;
}

}  // namespace

std::int32_t DigitsToInt(std::string_view text) {
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > kMax) return kMax;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t SaturatingMultiply(std::int32_t a, std::int32_t b) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    return product > kMax ? kMax : static_cast<std::int32_t>(product);
}

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return sum > kMax ? kMax : static_cast<std::int32_t>(sum);
}

double TextToDouble(const char* text) { return strtod_l(text, nullptr, CLocale()); }

std::string FormatNumber(const char* format, double value) {
    std::string fixed;
    if (FormatFixed(format, value, fixed)) return fixed;
    CLocaleScope scope;
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n), '\0');
    std::snprintf(big.data(), big.size() + 1, format, value);
    return big;
}

void AppendFixed(std::string& out, double value, int decimals) {
    // std::to_chars in fixed form with a precision writes what printf's "%.Nf" writes in the
    // "C" locale: the exact decimal value rounded, ties to even.
    char buffer[400];  // DBL_MAX has 309 digits before the point
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (written.ec == std::errc()) {
        out.append(buffer, written.ptr);
    } else {
        out += FormatNumber(("%." + std::to_string(decimals) + "f").c_str(), value);
    }
}

std::string FixedText(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

std::string GroupedText(double value) {
    std::string digits = FixedText(value, 0);
    for (int i = static_cast<int>(digits.size()) - 3;
         i > 0 && digits[static_cast<size_t>(i) - 1] >= '0' &&
         digits[static_cast<size_t>(i) - 1] <= '9';
         i -= 3) {
        digits.insert(static_cast<size_t>(i), ",");
    }
    return digits;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

namespace {

// The sign of a number by the one rule: "+" is dropped when a digit or the decimal point
// follows it (std::from_chars reads '-' but not '+'); false for a '+' before anything else.
bool DropPlus(std::string_view& text) {
    if (text.empty() || text.front() != '+') return true;
    text.remove_prefix(1);
    return !text.empty() && (text.front() == '.' || (text.front() >= '0' && text.front() <= '9'));
}

}  // namespace

bool ReadDecimal(std::string_view text, double& value) {
    text = TrimBlanks(text);
    if (!DropPlus(text) || text.empty()) return false;
    // from_chars also reads "inf", "nan" and nothing past a hexadecimal "0": the finite test
    // and the whole-text test refuse them.
    double parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

bool ReadWholeNumber(std::string_view text, long long& value) {
    text = TrimBlanks(text);
    if (!DropPlus(text) || text.empty()) return false;
    long long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

bool SplitNumberRange(std::string_view text, std::string_view& first, std::string_view& second) {
    const std::string_view trimmed = TrimBlanks(text);
    // The first number's sign, if any, is its first character; an exponent's sign follows
    // 'e' or 'E'.
    for (size_t i = 1; i < trimmed.size(); ++i) {
        if (trimmed[i] != '-' || trimmed[i - 1] == 'e' || trimmed[i - 1] == 'E') continue;
        first = trimmed.substr(0, i);
        second = trimmed.substr(i + 1);
        return true;
    }
    return false;
}

namespace {

template <typename T>
void AppendChars(std::string& out, T value) {
    char buffer[32];  // a double's shortest form needs at most 24 characters
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

void AppendShortest(std::string& out, double value) { AppendChars(out, value); }
void AppendShortest(std::string& out, float value) { AppendChars(out, value); }

void AppendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\n\r") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace quarvex
