// SPDX-License-Identifier: MIT
#include "engine/fine/special_functions.h"

#include <algorithm>
#include <numbers>

namespace quarvex::fine {

namespace {

// y with erfc(y) = p, 0 < p < 2 (a rational start refined by Newton's steps; ample for a
// starting point).
double InverseErfc(double p) {
    p = std::clamp(p, 1e-300, 2 - 1e-16);
    const double pp = p < 1 ? p : 2 - p;
    const double t = std::sqrt(-2 * std::log(pp / 2));
    double y = -0.70711 * ((2.30753 + t * 0.27061) / (1 + t * (0.99229 + t * 0.04481)) - t);
    for (int i = 0; i < 2; ++i) {
        const double err = std::erfc(y) - pp;
        y += err / (1.12837916709551257 * std::exp(-y * y) - y * err);
    }
    return p < 1 ? y : -y;
}

}  // namespace

double UpperGammaQ(double a, double x) {
    if (x <= 0) return 1.0;
    const double lead = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1) {
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n < 10000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (term < sum * 1e-16) break;
        }
        return std::max(0.0, 1.0 - sum * std::exp(lead));
    }
    // continued fraction (modified Lentz)
    constexpr double tiny = 1e-300;
    double b = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < 10000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < 1e-15) break;
    }
    return std::exp(lead) * h;
}

// Newton's steps from the Wilson-Hilferty approximation of the chi-square quantile, kept
// within a bracket (Q falls with x; its derivative is -x^(a-1) e^-x / Gamma(a)), halving the
// bracket where a step leaves it.
double InverseUpperGammaQ(double a, double q) {
    double lo = 0;
    double hi = std::max(1.0, a);
    while (UpperGammaQ(a, hi) > q && hi < 1e9) hi *= 2;
    // Wilson-Hilferty: chi-square with 2a degrees of freedom, x = chi2 / 2
    const double z = std::sqrt(2.0) * InverseErfc(2 * q);
    const double h = 1 / (9 * a);
    double x = a * std::pow(std::max(1 - h + z * std::sqrt(h), 1e-3), 3);
    if (!(x > lo && x < hi)) x = 0.5 * (lo + hi);
    for (int i = 0; i < 100 && hi - lo > 1e-3 * hi; ++i) {
        const double value = UpperGammaQ(a, x) - q;
        if (value > 0)
            lo = x;
        else
            hi = x;
        const double slope = -std::exp((a - 1) * std::log(x) - x - std::lgamma(a));
        double next = slope < 0 ? x - value / slope : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - x) < 1e-4 * x) return next;
        x = next;
    }
    return 0.5 * (lo + hi);
}

void GaussianShape(const std::vector<ElementModel>& models, int& dims, double& logRootDet) {
    dims = 0;
    logRootDet = 0;
    for (const ElementModel& e : models) {
        const int k = static_cast<int>(e.mass.size());
        if (k < 2) continue;
        dims += k - 1;
        double l = (k - 1) * std::log(static_cast<double>(e.atoms));
        for (const double p : e.p) l += std::log(p);
        logRootDet += 0.5 * l;
    }
}

double EstimateCount(int dims, double logRootDet, double delta) {
    if (dims == 0) return 1;
    const double d = dims;
    const double logVolume = 0.5 * d * std::log(std::numbers::pi) - std::lgamma(0.5 * d + 1) +
                             0.5 * d * std::log(2 * std::max(delta, 0.0)) + logRootDet;
    return 1 + std::exp(std::min(logVolume, 700.0));
}

double DeltaForLimit(int dims, const FineLimit& limit) {
    if (limit.kind == FineLimitKind::Threshold) return -std::log(limit.value);
    if (dims == 0) return 0;
    return InverseUpperGammaQ(0.5 * dims, 1 - limit.value);
}

}  // namespace quarvex::fine
