// SPDX-License-Identifier: MIT
#include "engine/numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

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

// The one format shape the program uses, "text%W.Pftext" (width optional, no flags, no other
// conversion), for a finite value: std::to_chars writes the same digits as printf -- the exact
// decimal value rounded to P places, ties to even -- without printf's locale machinery.
// Returns false, writing nothing, for anything else.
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
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    if (written.ec != std::errc()) return false;
    const auto length = static_cast<size_t>(written.ptr - digits);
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

}  // namespace quarvex
