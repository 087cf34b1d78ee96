// SPDX-License-Identifier: MIT
#include "engine/fine/halves.h"

#include <algorithm>
#include <cmath>

namespace quarvex::fine {

namespace {

// The compositions of the elements `ms` with lp + restMax >= bound, depth first.
bool WalkHalf(const std::vector<const Marginal*>& ms, const std::vector<double>& restMax, size_t e,
              const Joint& at, double bound, size_t cap, std::vector<Joint>& out) {
    if (e == ms.size()) {
        if (out.size() >= cap) return false;
        out.push_back(at);
        return true;
    }
    const Marginal& m = *ms[e];
    const double need = bound - restMax[e + 1] - at.lp;
    for (size_t i = 0; i < m.logp.size() && m.logp[i] >= need; ++i) {
        Joint next;
        next.lp = at.lp + m.logp[i];
        next.prob = at.prob * m.prob[i];
        next.mass = at.mass + m.mass[i];
        next.code = at.code | (static_cast<std::uint64_t>(i) << m.shift);
        next.nominal = at.nominal + m.nominal[i];
        if (!WalkHalf(ms, restMax, e + 1, next, bound, cap, out)) return false;
    }
    return true;
}

}  // namespace

bool BuildHalf(const std::vector<const Marginal*>& ms, double bound, size_t cap, Half& half) {
    // (cleared, not replaced: a structure used again keeps the capacity)
    half.items.clear();
    half.groups.clear();
    half.groupAt.clear();
    half.lpDown.clear();
    half.probDown.clear();
    half.down.clear();
    half.prefix.clear();
    std::vector<double> restMax(ms.size() + 1, 0.0);
    for (size_t e = ms.size(); e-- > 0;) restMax[e] = restMax[e + 1] + ms[e]->logp[0];
    if (!WalkHalf(ms, restMax, 0, Joint{}, bound, cap, half.items)) return false;
    std::vector<Joint>& items = half.items;
    std::sort(items.begin(), items.end(), [](const Joint& a, const Joint& b) {
        if (a.nominal != b.nominal) return a.nominal < b.nominal;
        if (a.lp != b.lp) return a.lp > b.lp;
        return a.code < b.code;
    });
    const std::int32_t first = items.front().nominal;
    half.groupAt.assign(static_cast<size_t>(items.back().nominal - first) + 1, -1);
    for (size_t i = 0; i < items.size();) {
        Half::Group g;
        g.nominal = items[i].nominal;
        g.begin = static_cast<std::uint32_t>(i);
        g.minMass = items[i].mass;
        for (; i < items.size() && items[i].nominal == g.nominal; ++i)
            g.minMass = std::min(g.minMass, items[i].mass);
        g.end = static_cast<std::uint32_t>(i);
        half.groupAt[static_cast<size_t>(g.nominal - first)] =
            static_cast<std::int32_t>(half.groups.size());
        half.groups.push_back(g);
    }
    const size_t n = items.size();
    half.down.resize(n);
    for (size_t i = 0; i < n; ++i) half.down[i] = static_cast<std::uint32_t>(i);
    std::sort(half.down.begin(), half.down.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (items[a].lp != items[b].lp) return items[a].lp > items[b].lp;
        return items[a].code < items[b].code;
    });
    half.lpDown.resize(n);
    half.probDown.resize(n);
    half.prefix.assign(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        half.lpDown[i] = items[half.down[i]].lp;
        half.probDown[i] = items[half.down[i]].prob;
        half.prefix[i + 1] = half.prefix[i] + half.probDown[i];
    }
    return true;
}

Tally TallyAbove(const Half& a, const Half& b, double t) {
    Tally tally;
    size_t j = b.lpDown.size();
    for (size_t i = 0; i < a.lpDown.size(); ++i) {
        const double need = t - a.lpDown[i];
        while (j > 0 && b.lpDown[j - 1] < need) --j;
        if (j == 0) break;
        tally.sum += a.probDown[i] * b.prefix[j];
        tally.count += j;
    }
    return tally;
}

Cut CutForCoverage(const Half& a, const Half& b, double low, double high, double coverage) {
    Tally atLow = TallyAbove(a, b, low);
    Tally atHigh = TallyAbove(a, b, high);
    for (int i = 0; i < 200 && atLow.count - atHigh.count > 32 &&
                    high - low > 1e-13 * std::max(1.0, std::fabs(low));
         ++i) {
        const double mid = 0.5 * (low + high);
        const Tally t = TallyAbove(a, b, mid);
        if (t.sum >= coverage) {
            low = mid;
            atLow = t;
        } else {
            high = mid;
            atHigh = t;
        }
    }
    // The pairs near [low, high) with their exact sums; those at or above `high` are kept.
    constexpr double kSlack = 1e-9;  // far above the rounding of a sum of two log-probabilities
    struct Near {
        double lp;
        std::uint64_t code;
        double prob;
    };
    std::vector<Near> band;
    Cut cut;
    size_t sure = b.lpDown.size();   // pairs below this index certainly reach `high`
    size_t reach = b.lpDown.size();  // pairs below this index may reach `low`
    for (size_t i = 0; i < a.lpDown.size(); ++i) {
        const double lpA = a.lpDown[i];
        while (sure > 0 && !(b.lpDown[sure - 1] > high - lpA + kSlack)) --sure;
        while (reach > 0 && b.lpDown[reach - 1] < low - lpA - kSlack) --reach;
        if (reach == 0) break;
        cut.sum += a.probDown[i] * b.prefix[sure];
        cut.count += sure;
        const Joint& x = a.items[a.down[i]];
        for (size_t j = sure; j < reach; ++j) {
            const Joint& y = b.items[b.down[j]];
            const double lp = x.lp + y.lp;
            if (lp >= high) {
                cut.sum += x.prob * y.prob;
                ++cut.count;
            } else if (lp >= low) {
                band.push_back(Near{lp, x.code | y.code, x.prob * y.prob});
            }
        }
    }
    std::sort(band.begin(), band.end(), [](const Near& p, const Near& q) {
        if (p.lp != q.lp) return p.lp > q.lp;
        return p.code < q.code;
    });
    cut.lp = low;  // all of the band, if rounding leaves the coverage short
    cut.code = ~std::uint64_t{0};
    for (const Near& p : band) {
        cut.sum += p.prob;
        ++cut.count;
        if (cut.sum >= coverage) {
            cut.lp = p.lp;
            cut.code = p.code;
            break;
        }
    }
    if (band.empty() && cut.sum >= coverage) cut.lp = high;  // (rounding) what reaches `high`
    return cut;
}

void SplitHalves(const std::vector<Marginal>& marginals, std::vector<const Marginal*>& first,
                 std::vector<const Marginal*>& second) {
    std::vector<const Marginal*> order;
    for (const Marginal& m : marginals) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(), [](const Marginal* p, const Marginal* q) {
        return p->logp.size() > q->logp.size();
    });
    double logFirst = 0;
    double logSecond = 0;
    for (const Marginal* m : order) {
        const double l = std::log(static_cast<double>(m->logp.size()));
        if (logFirst <= logSecond) {
            first.push_back(m);
            logFirst += l;
        } else {
            second.push_back(m);
            logSecond += l;
        }
    }
}

}  // namespace quarvex::fine
