// SPDX-License-Identifier: MIT
#include "workbench/plot_view.h"

#include <algorithm>
#include <cmath>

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

}  // namespace quarvex::workbench
