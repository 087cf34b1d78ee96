// SPDX-License-Identifier: MIT
#include "engine/numbers.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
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
