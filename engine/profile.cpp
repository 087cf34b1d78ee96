// SPDX-License-Identifier: MIT
#include "engine/profile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quarvex::profile {

using fine::ElementModel;

namespace {

void AddToBin(Bin& bin, double p, double mean, double var) {
    if (bin.p == 0) {
        bin = Bin{p, mean, var};
        return;
    }
    const double total = bin.p + p;
    const double d = mean - bin.mean;
    const double wNew = p / total;
    bin.var = bin.var * (1 - wNew) + var * wNew + d * d * wNew * (1 - wNew);
    bin.mean += d * wNew;
    bin.p = total;
}

// Drops bins at both ends below `cut` times the largest.
void Trim(Binned& d, double cut) {
    double top = 0;
    for (const Bin& b : d.bins) top = std::max(top, b.p);
    size_t first = 0;
    size_t last = d.bins.size();
    while (first < last && d.bins[first].p <= top * cut) ++first;
    while (last > first && d.bins[last - 1].p <= top * cut) --last;
    d.bins.erase(d.bins.begin() + static_cast<std::ptrdiff_t>(last), d.bins.end());
    d.bins.erase(d.bins.begin(), d.bins.begin() + static_cast<std::ptrdiff_t>(first));
    d.lo += static_cast<long long>(first);
}

// std::llround without the library call (the convolutions' inner loop), for |x| < 2^62:
// truncation, then the fraction decides, halves away from zero.
long long RoundHalfAway(double x) {
    long long r = static_cast<long long>(x);
    const double fraction = x - static_cast<double>(r);
    if (fraction >= 0.5)
        ++r;
    else if (fraction <= -0.5)
        --r;
    return r;
}

Binned Convolve(const Binned& a, const Binned& b, double w, double cut) {
    Binned out;
    out.lo = a.lo + b.lo - 1;
    out.bins.assign(a.bins.size() + b.bins.size() + 1, Bin{});
    double topA = 0, topB = 0;
    for (const Bin& x : a.bins) topA = std::max(topA, x.p);
    for (const Bin& y : b.bins) topB = std::max(topB, y.p);
    const double floor = topA * topB * cut;
    // fine bins are mostly empty: only the occupied ones of b
    std::vector<std::uint32_t> occupied;
    for (size_t j = 0; j < b.bins.size(); ++j) {
        if (b.bins[j].p != 0) occupied.push_back(static_cast<std::uint32_t>(j));
    }
    for (size_t i = 0; i < a.bins.size(); ++i) {
        const Bin& x = a.bins[i];
        if (x.p == 0) continue;
        for (const std::uint32_t j : occupied) {
            const Bin& y = b.bins[j];
            const double p = x.p * y.p;
            if (p <= floor) continue;
            const double mean = x.mean + y.mean;
            long long index = RoundHalfAway(mean / w) - out.lo;
            index = std::clamp<long long>(index, 0, static_cast<long long>(out.bins.size()) - 1);
            AddToBin(out.bins[static_cast<size_t>(index)], p, mean, x.var + y.var);
        }
    }
    Trim(out, cut);
    return out;
}

// Bins at most this fraction of the largest are dropped after each convolution.
constexpr double kBinCut = 1e-14;

// Each Gaussian is sampled this many sigmas either side of its centre.
constexpr double kWindowSigmas = 5;

}  // namespace

bool BinFormula(const std::vector<ElementModel>& models, double w, Binned& total, double& origin,
                const WorkProgress& progress) {
    total = Binned{0, {Bin{1, 0, 0}}};
    origin = 0;
    for (size_t e = 0; e < models.size(); ++e) {
        const ElementModel& model = models[e];
        const double light = *std::min_element(model.mass.begin(), model.mass.end());
        origin += light * static_cast<double>(model.atoms);
        Binned atom;
        long long hiIndex = 0;
        for (size_t i = 0; i < model.mass.size(); ++i)
            hiIndex = std::max(hiIndex, std::llround((model.mass[i] - light) / w));
        atom.bins.assign(static_cast<size_t>(hiIndex) + 1, Bin{});
        for (size_t i = 0; i < model.mass.size(); ++i) {
            const double rel = model.mass[i] - light;
            AddToBin(atom.bins[static_cast<size_t>(std::llround(rel / w))], model.p[i], rel, 0);
        }
        Binned power{0, {Bin{1, 0, 0}}};
        for (std::int64_t n = model.atoms; n > 0; n >>= 1) {
            if (n & 1) power = Convolve(power, atom, w, kBinCut);
            if (n > 1) atom = Convolve(atom, atom, w, kBinCut);
            if (progress &&
                !progress(0.1 + 0.4 * static_cast<double>(e) / static_cast<double>(models.size())))
                return false;
        }
        total = Convolve(total, power, w, kBinCut);
    }
    return true;
}

void BinsToComponents(const Binned& binned, double origin, int charge, std::vector<Component>& out,
                      double cut) {
    double top = 0;
    for (const Bin& b : binned.bins) top = std::max(top, b.p);
    const double z2 = charge == 0 ? 1.0 : static_cast<double>(charge) * charge;
    out.clear();
    for (const Bin& b : binned.bins) {
        if (b.p <= top * cut) continue;
        out.push_back(Component{ToMz(origin + b.mean, charge), b.p, b.var / z2});
    }
}

void SampleProfile(std::vector<Component>& comps, const ResolvingPower& power, double x0,
                   double step, std::vector<Stretch>& stretches, std::vector<double>& sigmas) {
    std::sort(comps.begin(), comps.end(),
              [](const Component& a, const Component& b) { return a.mz < b.mz; });
    sigmas.resize(comps.size());
    std::vector<std::pair<long long, long long>> ranges(comps.size());
    for (size_t i = 0; i < comps.size(); ++i) {
        const double s = power.FwhmAt(comps[i].mz) * kSigmaPerFwhm;
        sigmas[i] = std::sqrt(s * s + comps[i].varMz);
        const double reach = kWindowSigmas * sigmas[i];
        ranges[i] = {static_cast<long long>(std::floor((comps[i].mz - reach - x0) / step)),
                     static_cast<long long>(std::ceil((comps[i].mz + reach - x0) / step))};
    }
    // merge the windows (sorted by centre; a window's start can precede an earlier one's)
    std::vector<size_t> byStart(comps.size());
    for (size_t i = 0; i < comps.size(); ++i) byStart[i] = i;
    std::sort(byStart.begin(), byStart.end(),
              [&](size_t a, size_t b) { return ranges[a].first < ranges[b].first; });
    stretches.clear();
    std::vector<std::pair<long long, long long>> merged;
    for (const size_t i : byStart) {
        if (!merged.empty() && ranges[i].first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, ranges[i].second);
        } else {
            merged.push_back(ranges[i]);
        }
    }
    for (const auto& [a, b] : merged)
        stretches.push_back(Stretch{a, std::vector<double>(static_cast<size_t>(b - a + 1), 0.0)});
    for (size_t i = 0; i < comps.size(); ++i) {
        // the stretch holding this window
        auto it = std::upper_bound(
            merged.begin(), merged.end(), ranges[i].first,
            [](long long v, const std::pair<long long, long long>& r) { return v < r.first; });
        Stretch& s = stretches[static_cast<size_t>(it - merged.begin()) - 1];
        // exp(-d^2 / 2 sigma^2) on an even grid by its ratios: from one point to the next the
        // value is multiplied by r, and r by q = exp(-step^2 / sigma^2); three exp a peak
        // (the products drift by a few units of 1e-16 over the window's ~40 points).
        const double inv = 1.0 / (sigmas[i] * sigmas[i]);
        const double d0 = x0 + static_cast<double>(ranges[i].first) * step - comps[i].mz;
        double g = comps[i].weight / sigmas[i] * std::exp(-0.5 * d0 * d0 * inv);
        double r = std::exp(-0.5 * inv * (2 * d0 * step + step * step));
        const double q = std::exp(-inv * step * step);
        double* v = &s.values[static_cast<size_t>(ranges[i].first - s.first)];
        for (long long k = ranges[i].first; k <= ranges[i].second; ++k) {
            *v++ += g;
            g *= r;
            r *= q;
        }
    }
}

}  // namespace quarvex::profile
