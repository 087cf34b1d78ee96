// SPDX-License-Identifier: MIT
#include "workbench/plot_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/numbers.h"

namespace quarvex::workbench {

void PlotView::SetHome(const Range& home) {
    m_home = home;
    if (!(m_home.hi > m_home.lo)) m_home = {home.lo - 0.5, home.lo + 0.5};
    m_x = m_home;
}

void PlotView::ZoomAround(double anchor, double factor) {
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchor)) return;
    ZoomTo(anchor - (anchor - m_x.lo) * factor, anchor + (m_x.hi - anchor) * factor);
}

void PlotView::ZoomTo(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    Range next{std::min(a, b), std::max(a, b)};
    if (next.Span() < kMinSpan) {
        const double middle = (next.lo + next.hi) / 2;
        next = {middle - kMinSpan / 2, middle + kMinSpan / 2};
    }
    m_x = next;
    Limit();
}

void PlotView::Pan(double delta) {
    if (!std::isfinite(delta)) return;
    m_x.lo += delta;
    m_x.hi += delta;
    Limit();
}

void PlotView::Limit() {
    // No wider than home, and never wholly past it: at most half the view beyond either end.
    const double homeSpan = m_home.Span();
    if (m_x.Span() >= homeSpan) {
        m_x = m_home;
        return;
    }
    const double half = m_x.Span() / 2;
    if (m_x.lo < m_home.lo - half) {
        m_x = {m_home.lo - half, m_home.lo - half + m_x.Span()};
    } else if (m_x.hi > m_home.hi + half) {
        m_x = {m_home.hi + half - m_x.Span(), m_home.hi + half};
    }
}

bool ParseMzRange(std::string_view text, Range& range) {
    double values[2] = {0, 0};
    int found = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, 2) == "..") {
            i += 2;
            continue;
        }
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '-' || c == ',' || c == ':') {
            ++i;
            continue;
        }
        if (found == 2) return false;
        double value = 0;
        const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
        if (result.ec != std::errc() || !std::isfinite(value)) return false;
        values[found++] = value;
        i = static_cast<size_t>(result.ptr - text.data());
    }
    if (found != 2 || values[0] == values[1]) return false;
    range = {std::min(values[0], values[1]), std::max(values[0], values[1])};
    return true;
}

std::string MzRangeText(const Range& range) {
    const double span = range.Span();
    int decimals = 1;
    while (decimals < 6 && span * std::pow(10.0, decimals) < 100) ++decimals;
    const std::string format = "%." + std::to_string(decimals) + "f";
    return FormatNumber(format.c_str(), range.lo) + " - " + FormatNumber(format.c_str(), range.hi);
}

}  // namespace quarvex::workbench
