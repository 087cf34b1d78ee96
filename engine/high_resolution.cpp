// SPDX-License-Identifier: MIT
#include "engine/high_resolution.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>

#include "engine/ion.h"
#include "engine/tables.h"

namespace quarvex {

namespace {

// ---- One element's isotopes -------------------------------------------------------------

// An element of the formula with its isotopes of non-zero abundance, abundances normalised
// to sum to 1 (in double, from the table's single-precision values).
struct ElementModel {
    int element = 0;
    std::int64_t atoms = 0;
    std::vector<double> mass;        // Da
    std::vector<double> logp;        // natural log of the normalised abundance
    std::vector<double> p;           // normalised abundance
    std::vector<int> massNumber;     // 13 for 13C
    int major = 0;                   // index of the most abundant isotope
    std::vector<std::int32_t> mode;  // the most probable composition, once FindMode has run
    double modeLogp = 0;             // its log-probability
};

bool BuildModels(std::span<const ElementCount> counts, std::vector<ElementModel>& models,
                 std::string& error) {
    // (the models of a structure used again are refilled, not replaced: no allocations)
    size_t used = 0;
    std::int64_t total = 0;
    for (const ElementCount& c : counts) {
        if (c.element < 1 || c.element > kElementCount || c.count < 0) {
            models.resize(used);
            error = "Bad element count";
            return false;
        }
        if (c.count == 0) continue;
        total += c.count;
        const auto end = models.begin() + static_cast<std::ptrdiff_t>(used);
        auto same = std::find_if(models.begin(), end,
                                 [&](const ElementModel& m) { return m.element == c.element; });
        if (same != end) {
            same->atoms += c.count;
            continue;
        }
        if (used == models.size()) models.emplace_back();
        ElementModel& model = models[used++];
        model.element = c.element;
        model.atoms = c.count;
        model.mass.clear();
        model.logp.clear();
        model.p.clear();
        model.massNumber.clear();
        model.major = 0;
        model.mode.clear();
        model.modeLogp = 0;
        const ElementEntry& entry = ElementAt(c.element);
        double sum = 0;
        for (int i = 0; i < entry.isotopeCount; ++i)
            sum += static_cast<double>(entry.isotopes[i].abundance);
        float best = -1;
        for (int i = 0; i < entry.isotopeCount; ++i) {
            const IsotopeEntry& iso = entry.isotopes[i];
            if (!(iso.abundance > 0)) continue;
            const double p = static_cast<double>(iso.abundance) / sum;
            if (iso.abundance > best) {
                best = iso.abundance;
                model.major = static_cast<int>(model.mass.size());
            }
            model.mass.push_back(iso.mass);
            model.p.push_back(p);
            model.logp.push_back(std::log(p));
            model.massNumber.push_back(static_cast<int>(std::lround(iso.mass)));
        }
        if (model.mass.empty()) {
            models.resize(used);
            error = std::string("No isotope of ") + entry.symbol + " occurs in nature";
            return false;
        }
    }
    models.resize(used);
    if (total == 0) {
        error = "The formula has no atoms";
        return false;
    }
    if (total > kMaxTotalAtoms) {
        error = "Formula too large";
        return false;
    }
    return true;
}

// ---- Marginal distributions -------------------------------------------------------------

// The isotope compositions of one element's atoms whose log-probability reaches a threshold,
// most probable first (ties in the order of their counts, so that a lower threshold lists
// the same configurations first, in the same order).
struct Marginal {
    int k = 1;
    std::vector<std::int32_t> counts;  // k per configuration
    std::vector<double> logp;
    std::vector<double> mass;           // Da
    std::vector<double> prob;           // exp(logp)
    std::vector<std::int32_t> nominal;  // mass number above the lightest isotopes' (13C2: 2)
    int bits = 0;                       // width of an index into this marginal
    int shift = 0;
};

double ConfigLogp(const ElementModel& e, const std::int32_t* c, double logN) {
    double l = logN;
    for (size_t i = 0; i < e.mass.size(); ++i) {
        l -= std::lgamma(static_cast<double>(c[i]) + 1.0);
        if (c[i] != 0) l += static_cast<double>(c[i]) * e.logp[i];
    }
    return l;
}

double ConfigMass(const ElementModel& e, const std::int32_t* c) {
    double m = 0;
    for (size_t i = 0; i < e.mass.size(); ++i) m += static_cast<double>(c[i]) * e.mass[i];
    return m;
}

// The most probable composition: the expected counts rounded, then single-atom moves while
// one raises the probability.
std::vector<std::int32_t> ModeConfig(const ElementModel& e) {
    const size_t k = e.mass.size();
    std::vector<std::int32_t> c(k);
    std::int64_t placed = 0;
    std::vector<std::pair<double, size_t>> fractions;
    for (size_t i = 0; i < k; ++i) {
        const double expected = static_cast<double>(e.atoms) * e.p[i];
        c[i] = static_cast<std::int32_t>(std::floor(expected));
        placed += c[i];
        fractions.emplace_back(expected - std::floor(expected), i);
    }
    std::sort(fractions.begin(), fractions.end(), std::greater<>());
    for (size_t j = 0; placed < e.atoms; ++j, ++placed) ++c[fractions[j % k].second];
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t i = 0; i < k; ++i) {
            for (size_t j = 0; j < k; ++j) {
                if (i == j || c[i] == 0) continue;
                // moving one atom from isotope i to j multiplies the probability by
                // c_i / (c_j + 1) * p_j / p_i
                const double gain = std::log(static_cast<double>(c[i])) -
                                    std::log(static_cast<double>(c[j]) + 1.0) + e.logp[j] -
                                    e.logp[i];
                if (gain > 1e-12) {
                    --c[i];
                    ++c[j];
                    moved = true;
                }
            }
        }
    }
    return c;
}

// Fills `m` with every composition of log-probability >= threshold, by a flood over
// single-atom moves from the mode (the set is connected: the multinomial is log-concave).
// False when it would hold more than `cap` configurations.
// Working memory of BuildMarginal, kept between calls.
struct FloodScratch {
    std::vector<std::int32_t> mode;
    std::vector<std::int32_t> configs;
    std::vector<double> logps;
    std::vector<std::int32_t> seenData;
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> queue;
    std::vector<std::uint32_t> order;
    // A flood over many isotopes (Xe60: 9 isotopes, millions of compositions) can take seconds:
    // it asks `progress` every 65,536 compositions and stops when told (cancelled).
    const WorkProgress* progress = nullptr;
    bool cancelled = false;
};

bool BuildMarginal(const ElementModel& e, double threshold, size_t cap, Marginal& m,
                   FloodScratch& scratch) {
    const int k = static_cast<int>(e.mass.size());
    m.counts.clear();  // (cleared, not replaced: a structure used again keeps the capacity)
    m.logp.clear();
    m.mass.clear();
    m.prob.clear();
    m.nominal.clear();
    m.bits = 0;
    m.shift = 0;
    m.k = k;
    const double logN = std::lgamma(static_cast<double>(e.atoms) + 1.0);
    if (e.mode.empty()) scratch.mode = ModeConfig(e);
    const std::vector<std::int32_t>& mode = e.mode.empty() ? scratch.mode : e.mode;
    std::vector<std::int32_t>& configs = scratch.configs;
    std::vector<double>& logps = scratch.logps;
    configs.clear();
    logps.clear();
    if (k == 1) {
        configs = mode;
        logps.push_back(0.0);
    } else if (k == 2) {
        // A line: walk down and up from the mode.
        const std::int64_t n = e.atoms;
        const std::int64_t top = mode[1];
        for (std::int64_t j = top; j >= 0; --j) {
            const std::int32_t c[2] = {static_cast<std::int32_t>(n - j),
                                       static_cast<std::int32_t>(j)};
            const double l = ConfigLogp(e, c, logN);
            if (l < threshold && j != top) break;
            configs.insert(configs.end(), c, c + 2);
            logps.push_back(l);
        }
        for (std::int64_t j = top + 1; j <= n; ++j) {
            const std::int32_t c[2] = {static_cast<std::int32_t>(n - j),
                                       static_cast<std::int32_t>(j)};
            const double l = ConfigLogp(e, c, logN);
            if (l < threshold) break;
            configs.insert(configs.end(), c, c + 2);
            logps.push_back(l);
        }
        if (logps.size() > cap) return false;
    } else {
        struct Hash {
            const std::vector<std::int32_t>* data;
            int k;
            size_t operator()(std::uint32_t i) const {
                std::uint64_t h = 1469598103934665603ull;
                for (int j = 0; j < k; ++j) {
                    h ^= static_cast<std::uint32_t>(
                        (*data)[i * static_cast<size_t>(k) + static_cast<size_t>(j)]);
                    h *= 1099511628211ull;
                }
                return static_cast<size_t>(h ^ (h >> 29));
            }
        };
        struct Equal {
            const std::vector<std::int32_t>* data;
            int k;
            bool operator()(std::uint32_t a, std::uint32_t b) const {
                return std::memcmp(&(*data)[a * static_cast<size_t>(k)],
                                   &(*data)[b * static_cast<size_t>(k)],
                                   sizeof(std::int32_t) * static_cast<size_t>(k)) == 0;
            }
        };
        // `seen` holds every configuration looked at, kept or not; `configs` the kept ones.
        std::vector<std::int32_t>& seenData = scratch.seenData;
        seenData.clear();
        // open addressing over the configurations' indices (index + 1; 0 is an empty slot)
        const Hash hash{&seenData, k};
        const Equal equal{&seenData, k};
        std::vector<std::uint32_t>& slots = scratch.slots;
        slots.assign(64, 0);
        size_t seenCount = 0;
        const auto insert = [&](std::uint32_t index) {
            if (2 * (seenCount + 1) > slots.size()) {
                std::vector<std::uint32_t> old(2 * slots.size(), 0);
                old.swap(slots);
                for (const std::uint32_t held : old) {
                    if (held == 0) continue;
                    size_t at = hash(held - 1) & (slots.size() - 1);
                    while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
                    slots[at] = held;
                }
            }
            for (size_t at = hash(index) & (slots.size() - 1);;
                 at = (at + 1) & (slots.size() - 1)) {
                if (slots[at] == 0) {
                    slots[at] = index + 1;
                    ++seenCount;
                    return true;
                }
                if (equal(slots[at] - 1, index)) return false;
            }
        };
        std::vector<std::uint32_t>& queue = scratch.queue;
        queue.clear();
        size_t looked = 0;  // neighbours looked at
        seenData = mode;
        insert(0);
        queue.push_back(0);
        configs = mode;
        logps.push_back(ConfigLogp(e, mode.data(), logN));
        std::vector<std::int32_t> next(static_cast<size_t>(k));
        for (size_t q = 0; q < queue.size(); ++q) {
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j) {
                    const std::int32_t* base = &seenData[queue[q] * static_cast<size_t>(k)];
                    if (i == j || base[i] == 0) continue;
                    std::copy(base, base + k, next.begin());
                    --next[static_cast<size_t>(i)];
                    ++next[static_cast<size_t>(j)];
                    if ((++looked & 0xFFFF) == 0 && scratch.progress != nullptr &&
                        *scratch.progress && !(*scratch.progress)(0.01)) {
                        scratch.cancelled = true;
                        return false;
                    }
                    const auto index =
                        static_cast<std::uint32_t>(seenData.size() / static_cast<size_t>(k));
                    seenData.insert(seenData.end(), next.begin(), next.end());
                    if (!insert(index)) {
                        seenData.resize(seenData.size() - static_cast<size_t>(k));
                        continue;
                    }
                    const double l = ConfigLogp(e, next.data(), logN);
                    if (l < threshold) continue;
                    queue.push_back(index);
                    configs.insert(configs.end(), next.begin(), next.end());
                    logps.push_back(l);
                    if (logps.size() > cap || seenCount > 4 * cap + 1024) return false;
                }
            }
        }
    }
    // Most probable first; ties by the counts.
    const size_t n = logps.size();
    std::vector<std::uint32_t>& order = scratch.order;
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (logps[a] != logps[b]) return logps[a] > logps[b];
        return std::lexicographical_compare(
            &configs[a * static_cast<size_t>(k)], &configs[a * static_cast<size_t>(k)] + k,
            &configs[b * static_cast<size_t>(k)], &configs[b * static_cast<size_t>(k)] + k);
    });
    m.counts.resize(n * static_cast<size_t>(k));
    m.logp.resize(n);
    m.mass.resize(n);
    m.prob.resize(n);
    m.nominal.resize(n);
    const int lightest = *std::min_element(e.massNumber.begin(), e.massNumber.end());
    for (size_t i = 0; i < n; ++i) {
        const std::int32_t* c = &configs[order[i] * static_cast<size_t>(k)];
        std::int64_t nominal = 0;
        for (int j = 0; j < k; ++j)
            nominal += std::int64_t{c[j]} * (e.massNumber[static_cast<size_t>(j)] - lightest);
        m.nominal[i] = static_cast<std::int32_t>(nominal);
        std::copy(c, c + k, &m.counts[i * static_cast<size_t>(k)]);
        m.logp[i] = logps[order[i]];
        m.mass[i] = ConfigMass(e, c);
        m.prob[i] = std::exp(m.logp[i]);
    }
    m.bits = n <= 1 ? 0 : static_cast<int>(std::bit_width(n - 1));
    return true;
}

// "13C2 15N": the isotopes other than the most abundant, in table order.
std::string ConfigText(const ElementModel& e, const std::int32_t* c) {
    // at most 9 minor isotopes of at most 16 characters each ("124Sn10000000 ")
    char text[160];
    char* at = text;
    const char* symbol = ElementAt(e.element).symbol;
    for (size_t i = 0; i < e.mass.size(); ++i) {
        if (static_cast<int>(i) == e.major || c[i] == 0) continue;
        if (at != text) *at++ = ' ';
        at = std::to_chars(at, text + sizeof text, e.massNumber[i]).ptr;
        for (const char* s = symbol; *s != '\0'; ++s) *at++ = *s;
        if (c[i] > 1) at = std::to_chars(at, text + sizeof text, c[i]).ptr;
    }
    return std::string(text, at);
}

// ---- Special functions for the estimate -------------------------------------------------

// Regularised upper incomplete gamma Q(a, x).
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

// x with Q(a, x) = q, to 1e-3 (a bound, not a result): Newton's steps from the Wilson-Hilferty
// approximation of the chi-square quantile, kept within a bracket (Q falls with x; its
// derivative is -x^(a-1) e^-x / Gamma(a)), halving the bracket where a step leaves it.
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

// Degrees of freedom of the formula (isotopes less one, per element) and the log of the
// square root of the determinant of the covariance of the counts.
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

// Lattice points inside the ellipsoid where the Gaussian's log-density is within `delta` of
// its peak: volume of the d-ball of radius sqrt(2 delta) times sqrt(det).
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

// The listing's working memory.
struct Listing {
    std::vector<FinePeak> made;    // one nominal mass
    std::vector<FinePeak> spread;  // the same after the first radix pass
    std::vector<FinePeak> held;    // held back where nominal masses overlap
    std::vector<std::uint32_t> counts;
};

bool LighterPeak(const FinePeak& p, const FinePeak& q) {
    if (p.mass != q.mass) return p.mass < q.mass;
    return p.code < q.code;
}

// Orders one nominal mass's isotopologues by mass (equal masses by code), in place. A long
// run is ordered by its masses quantised to 24 bits over [low, high] (a few tenths of a Da
// at most: steps under 1e-7 Da) in two 12-bit radix passes that move the items themselves (a
// nominal mass stays within the cache: 200,000 items are 4.6 MB), a shorter one by 16 bits in
// two 8-bit passes; then an insertion pass puts the neighbours that share a step in the order
// of their exact masses. The quantisation is monotone, so only those can be out of order.
void OrderByMass(std::vector<FinePeak>& made, Listing& work, double low, double high) {
    const size_t n = made.size();
    const auto insertion = [&] {
        for (size_t i = 1; i < n; ++i) {
            if (!LighterPeak(made[i], made[i - 1])) continue;
            const FinePeak item = made[i];
            size_t j = i;
            for (; j > 0 && LighterPeak(item, made[j - 1]); --j) made[j] = made[j - 1];
            made[j] = item;
        }
    };
    if (n <= 256 || !(high > low)) {
        if (n <= 32 && high > low) {
            insertion();
        } else {
            std::sort(made.begin(), made.end(), LighterPeak);
        }
        return;
    }
    // digits of 8 bits below 16,384 items (a 16-bit key: the counts stay small next to the
    // items), else of 12
    const int digitBits = n < 16384 ? 8 : 12;
    const size_t digits = size_t{1} << digitBits;
    const std::uint32_t keyMax = (std::uint32_t{1} << (2 * digitBits)) - 1;
    const double scale = static_cast<double>(keyMax) / (high - low);
    const auto keyOf = [&](double mass) {
        return static_cast<std::uint32_t>(
            std::clamp((mass - low) * scale, 0.0, static_cast<double>(keyMax)));
    };
    std::vector<std::uint32_t>& counts = work.counts;
    counts.assign(2 * digits, 0);
    for (const FinePeak& p : made) {
        const std::uint32_t key = keyOf(p.mass);
        ++counts[key & (digits - 1)];
        ++counts[digits + (key >> digitBits)];
    }
    for (int pass = 0; pass < 2; ++pass) {
        std::uint32_t* c = counts.data() + static_cast<size_t>(pass) * digits;
        std::uint32_t sum = 0;
        for (size_t d = 0; d < digits; ++d) {
            const std::uint32_t k = c[d];
            c[d] = sum;
            sum += k;
        }
    }
    // low digit: made -> spread; high digit: spread -> made
    std::vector<FinePeak>& spread = work.spread;
    spread.resize(n);
    std::uint32_t* lowDigit = counts.data();
    for (const FinePeak& p : made) spread[lowDigit[keyOf(p.mass) & (digits - 1)]++] = p;
    std::uint32_t* highDigit = counts.data() + digits;
    for (const FinePeak& p : spread) made[highDigit[keyOf(p.mass) >> digitBits]++] = p;
    insertion();
}

// Marginals for a joint threshold: an element's composition can only take part when its
// log-probability plus the best of all the others reaches the threshold.
bool BuildMarginals(const std::vector<ElementModel>& models, double threshold,
                    std::vector<Marginal>& marginals, FloodScratch& scratch, std::string& error) {
    std::vector<double> best(models.size());
    double bestSum = 0;
    marginals.resize(models.size());
    for (size_t e = 0; e < models.size(); ++e) {
        if (models[e].mode.empty()) {
            const std::vector<std::int32_t> mode = ModeConfig(models[e]);
            best[e] = ConfigLogp(models[e], mode.data(),
                                 std::lgamma(static_cast<double>(models[e].atoms) + 1.0));
        } else {
            best[e] = models[e].modeLogp;
        }
        bestSum += best[e];
    }
    int shift = 0;
    for (size_t e = 0; e < models.size(); ++e) {
        if (!BuildMarginal(models[e], threshold - (bestSum - best[e]), kMaxIsotopologues,
                           marginals[e], scratch)) {
            error = std::string("Too many isotope compositions of ") +
                    ElementAt(models[e].element).symbol;
            return false;
        }
        marginals[e].shift = shift;
        shift += marginals[e].bits;
    }
    if (shift > 64) {
        error = "Too many isotope compositions to index";
        return false;
    }
    return true;
}

// ---- The joint enumeration, by halves -----------------------------------------------------
//
// The formula's elements are split in two halves. Each half lists its own joint compositions
// (one composition per element) that can still reach the threshold with the other half's
// best; every isotopologue is then one pair (a, b), log-probability a.lp + b.lp. Ordered by
// log-probability, a half gives prefix sums of its probabilities, so the total probability
// and the number of isotopologues above any cut come from one merge-like pass over the two
// halves (a few thousand compositions each for a protein), without listing the millions of
// pairs. That finds the exact cut of a coverage first; the pairs are then listed once, one
// nominal mass at a time (a half's compositions are grouped by nominal mass too), and each
// nominal mass is ordered by mass while it is small enough to stay in the cache.

// One joint composition of a half.
struct Joint {
    double lp = 0;             // log-probability
    double prob = 1;           // probability: the product of the elements' probabilities
    double mass = 0;           // Da
    std::uint64_t code = 0;    // the elements' configuration indices, bit fields
    std::int32_t nominal = 0;  // mass number above the lightest isotopes'
};

struct Half {
    std::vector<Joint> items;  // by nominal mass, then most probable first, then by code
    struct Group {
        std::int32_t nominal = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        double minMass = 0;  // Da, the lightest member
    };
    std::vector<Group> groups;          // by nominal mass
    std::vector<std::int32_t> groupAt;  // nominal - groups.front().nominal -> group, or -1
    std::vector<double> lpDown;         // every item's lp, most probable first
    std::vector<double> probDown;       // their probabilities in that order
    std::vector<std::uint32_t> down;    // the items in that order
    std::vector<double> prefix;         // prefix[j]: the sum of probDown[0..j)

    const Group* GroupOf(std::int64_t nominal) const {
        const std::int64_t at = nominal - groups.front().nominal;
        if (at < 0 || at >= static_cast<std::int64_t>(groupAt.size())) return nullptr;
        const std::int32_t g = groupAt[static_cast<size_t>(at)];
        return g < 0 ? nullptr : &groups[static_cast<size_t>(g)];
    }
};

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

// The half of the elements `ms`, compositions of log-probability >= bound. False beyond `cap`.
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

// The probability and number of the pairs with a.lp + b.lp >= t (tested as b.lp >= t - a.lp,
// which can differ from the sum's rounding in the last bit: the exact cut is settled by
// CutForCoverage on the sums themselves).
struct Tally {
    double sum = 0;
    std::uint64_t count = 0;
};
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

// Where the listing stops: every pair with lp > lp, and those with lp == lp whose code is at
// most `code` (ties go by code, so that the set is the same in every run).
struct Cut {
    double lp = 0;
    std::uint64_t code = ~std::uint64_t{0};
    std::uint64_t count = 0;  // pairs kept
    double sum = 0;           // their probability
};

// The smallest set of most probable pairs whose probabilities sum to at least `coverage`,
// given that the pairs with lp >= low sum to at least it. Bisection on the cut with
// TallyAbove until a few dozen pairs lie between the bounds, then those pairs are listed
// with their exact sums and taken, most probable first, until the coverage is reached.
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

// Lists the pairs of the cut, one nominal mass at a time: appended to `direct` when there is
// one, else given to `sink`; by mass unless `order` is AsFound. Nominal masses of very heavy
// formulas can overlap (their mass defects spread over more than 1 Da): a run is then held
// back until no later nominal mass can hold a lighter isotopologue.
bool ListPairs(const Half& a, const Half& b, const Cut& cut, FineOrder order, Listing& work,
               FineStructure* direct, const FineSink& sink,
               const std::function<bool(std::uint64_t)>& progress) {
    const std::int64_t firstNominal =
        std::int64_t{a.groups.front().nominal} + b.groups.front().nominal;
    const std::int64_t lastNominal =
        std::int64_t{a.groups.back().nominal} + b.groups.back().nominal;
    const size_t nominals = static_cast<size_t>(lastNominal - firstNominal) + 1;
    // the lightest mass any pair of nominal mass >= k can have
    std::vector<double> lightestFrom(nominals + 1, std::numeric_limits<double>::infinity());
    for (const Half::Group& ga : a.groups) {
        for (const Half::Group& gb : b.groups) {
            const size_t k =
                static_cast<size_t>(std::int64_t{ga.nominal} + gb.nominal - firstNominal);
            lightestFrom[k] = std::min(lightestFrom[k], ga.minMass + gb.minMass);
        }
    }
    for (size_t k = nominals; k-- > 0;)
        lightestFrom[k] = std::min(lightestFrom[k], lightestFrom[k + 1]);

    std::vector<FinePeak>& made = work.made;
    std::vector<FinePeak>& held = work.held;  // the overlap case only
    const auto deliver = [&](const FinePeak* first, size_t n) {
        if (direct == nullptr) return sink(std::span<const FinePeak>(first, n));
        for (size_t i = 0; i < n; ++i) {
            direct->m_peaks.push_back(Isotopologue{first[i].mass, first[i].probability});
            direct->m_codes.push_back(first[i].code);
        }
        return true;
    };
    std::uint64_t listed = 0;
    for (size_t k = 0; k < nominals; ++k) {
        made.clear();
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        const std::int64_t nominal = firstNominal + static_cast<std::int64_t>(k);
        for (const Half::Group& ga : a.groups) {
            const Half::Group* gb = b.GroupOf(nominal - ga.nominal);
            if (gb == nullptr) continue;
            const Joint* ys = b.items.data() + gb->begin;
            const size_t ny = gb->end - gb->begin;
            for (std::uint32_t i = ga.begin; i < ga.end; ++i) {
                const Joint& x = a.items[i];
                if (x.lp + ys[0].lp < cut.lp) break;
                if (made.capacity() < made.size() + ny)
                    made.reserve(std::max(made.size() + ny, 2 * made.capacity()));
                for (size_t j = 0; j < ny; ++j) {
                    const Joint& y = ys[j];
                    const double lp = x.lp + y.lp;
                    if (lp < cut.lp) break;
                    const std::uint64_t code = x.code | y.code;
                    if (lp == cut.lp && code > cut.code) continue;
                    const double mass = x.mass + y.mass;
                    low = std::min(low, mass);
                    high = std::max(high, mass);
                    made.push_back(FinePeak{mass, x.prob * y.prob, code});
                }
            }
        }
        const size_t n = made.size();
        listed += n;
        if (order == FineOrder::AsFound) {
            if (n > 0 && !deliver(made.data(), n)) return false;
        } else if (n > 0 || !held.empty()) {
            if (n > 0) OrderByMass(made, work, low, high);
            const double lighterLater = lightestFrom[k + 1];
            if (held.empty() && (n == 0 || high < lighterLater)) {
                if (n > 0 && !deliver(made.data(), n)) return false;
            } else {
                // merge with what is held back; give what no later nominal mass can undercut
                held.insert(held.end(), made.begin(), made.end());
                std::stable_sort(held.begin(), held.end(), LighterPeak);
                const auto ready = static_cast<size_t>(
                    std::partition_point(held.begin(), held.end(),
                                         [&](const FinePeak& p) { return p.mass < lighterLater; }) -
                    held.begin());
                if (ready > 0 && !deliver(held.data(), ready)) return false;
                held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(ready));
            }
        }
        if (progress && !progress(listed)) return false;
    }
    return true;
}

// Splits the elements in two halves of about the same number of joint compositions (the
// product of the marginals' lengths, largest first to the smaller side).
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

}  // namespace

// ---- Fine structure ---------------------------------------------------------------------

void FineStructure::AppendComposition(std::size_t index, std::string& out) const {
    AppendCompositionOf(m_codes[index], out);
}

char* FineStructure::WriteCompositionOf(std::uint64_t code, char* at) const {
    char* const start = at;
    for (const ElementPart& part : m_parts) {
        if (part.mask == 0 && part.texts[0].empty())
            continue;  // one composition, the most abundant
        const size_t i = static_cast<size_t>((code >> part.shift) & part.mask);
        const size_t length = part.texts[i].size();
        if (length == 0) continue;
        if (at != start) *at++ = ' ';
        // fixed-size pieces: no library call per text (a million rows have several each)
        const char* from = part.padded.data() + i * part.slot;
        for (size_t done = 0; done < length; done += 16) std::memcpy(at + done, from + done, 16);
        at += length;
    }
    return at;
}

void FineStructure::AppendCompositionOf(std::uint64_t code, std::string& out) const {
    bool first = true;
    for (const ElementPart& part : m_parts) {
        if (part.mask == 0 && part.texts[0].empty())
            continue;  // one composition, the most abundant
        const std::string& text = part.texts[static_cast<size_t>((code >> part.shift) & part.mask)];
        if (text.empty()) continue;
        if (!first) out += ' ';
        out += text;
        first = false;
    }
}

void FineStructure::IsotopeCounts(std::size_t index, std::vector<std::int32_t>& out) const {
    out.clear();
    const std::uint64_t code = m_codes[index];
    for (const ElementPart& part : m_parts) {
        const size_t i = static_cast<size_t>((code >> part.shift) & part.mask);
        const std::int32_t* c = &part.counts[i * static_cast<size_t>(part.isotopes)];
        out.insert(out.end(), c, c + part.isotopes);
    }
}

std::string FineStructure::Composition(std::size_t index) const {
    std::string text;
    AppendComposition(index, text);
    return text;
}

double EstimateIsotopologues(std::span<const ElementCount> counts, const FineLimit& limit) {
    std::vector<ElementModel> models;
    std::string error;
    if (!BuildModels(counts, models, error)) return 0;
    int dims = 0;
    double logRootDet = 0;
    GaussianShape(models, dims, logRootDet);
    return EstimateCount(dims, logRootDet, DeltaForLimit(dims, limit));
}

namespace {
HighResOutcome ComputeFineStructureCapped(std::span<const ElementCount> counts,
                                          const FineLimit& limit, FineStructure& out,
                                          std::string& error, const WorkProgress& progress,
                                          size_t cap);
}

HighResOutcome ComputeFineStructure(std::span<const ElementCount> counts, const FineLimit& limit,
                                    FineStructure& out, std::string& error,
                                    const WorkProgress& progress) {
    return ComputeFineStructureCapped(counts, limit, out, error, progress, kMaxIsotopologues);
}

namespace {
// The halves and the cut of a limit.
struct FinePlan {
    std::vector<ElementModel> models;
    std::vector<Marginal> marginals;
    FloodScratch scratch;
    Half first;
    Half second;
    Cut cut;
};

}  // namespace

// The working memory of a structure used again (no pages to fault in, no allocations anew).
struct FineStructure::Work {
    FinePlan plan;
    Listing listing;
};

void FineStructure::WorkHolder::Drop(Work* work) { delete work; }

FineStructure::Work& FineStructure::WorkHolder::Get() {
    if (!m_p) m_p.reset(new Work);
    return *m_p;
}

namespace {

// A half holds at most this many joint compositions (40 bytes each).
constexpr size_t kMaxHalf = 8'000'000;

HighResOutcome PlanFine(std::span<const ElementCount> counts, const FineLimit& limit, size_t cap,
                        const WorkProgress& progress, FinePlan& plan, std::string& error) {
    plan.scratch.progress = &progress;
    plan.scratch.cancelled = false;
    const bool coverage = limit.kind == FineLimitKind::Coverage;
    if (coverage ? !(limit.value > 0 && limit.value < 1) : !(limit.value > 0 && limit.value <= 1)) {
        error = coverage ? "The coverage must lie between 0 and 1"
                         : "The threshold must lie above 0 and at most 1";
        return HighResOutcome::BadInput;
    }
    if (!BuildModels(counts, plan.models, error)) return HighResOutcome::BadInput;
    const std::vector<ElementModel>& models = plan.models;
    int dims = 0;
    double logRootDet = 0;
    GaussianShape(models, dims, logRootDet);
    const double targetDelta = DeltaForLimit(dims, limit);
    const double estimate = EstimateCount(dims, logRootDet, targetDelta);
    if (estimate > static_cast<double>(cap)) {
        error = "About " + std::to_string(static_cast<long long>(estimate)) +
                " isotopologues; at most " + std::to_string(kMaxIsotopologues) +
                " fit in memory: lower the coverage or raise the threshold";
        return HighResOutcome::TooMany;
    }
    // The best isotopologue's log-probability: the modes' sum (each mode found once here).
    double best = 0;
    for (ElementModel& e : plan.models) {
        e.mode = ModeConfig(e);
        e.modeLogp = ConfigLogp(e, e.mode.data(), std::lgamma(static_cast<double>(e.atoms) + 1.0));
        best += e.modeLogp;
    }
    const auto tooMany = [&] {
        error = "More than " + std::to_string(kMaxIsotopologues) +
                " isotopologues; lower the coverage or raise the threshold";
        return HighResOutcome::TooMany;
    };
    // Both halves listed down to `threshold`.
    const auto build = [&](double threshold) {
        if (!BuildMarginals(models, threshold, plan.marginals, plan.scratch, error)) return false;
        std::vector<const Marginal*> one;
        std::vector<const Marginal*> two;
        SplitHalves(plan.marginals, one, two);
        double bestOne = 0;
        double bestTwo = 0;
        for (const Marginal* m : one) bestOne += m->logp[0];
        for (const Marginal* m : two) bestTwo += m->logp[0];
        if (!BuildHalf(one, threshold - bestTwo, kMaxHalf, plan.first) ||
            !BuildHalf(two, threshold - bestOne, kMaxHalf, plan.second)) {
            error = "Too many isotope compositions: lower the coverage or raise the threshold";
            return false;
        }
        // the shorter half outermost in the passes over pairs
        if (plan.first.items.size() > plan.second.items.size()) std::swap(plan.first, plan.second);
        return true;
    };

    if (!coverage) {
        const double threshold = best + std::log(limit.value) - 1e-12;
        if (!build(threshold))
            return plan.scratch.cancelled ? HighResOutcome::Cancelled : HighResOutcome::TooMany;
        const Tally all = TallyAbove(plan.first, plan.second, threshold);
        plan.cut = Cut{threshold, ~std::uint64_t{0}, all.count, all.sum};
    } else {
        // A first guess from the Gaussian approximation, a little generous; widened until the
        // pairs reach the coverage (small molecules are far from Gaussian).
        double delta = std::max(0.5, targetDelta * 1.02 + 0.1);
        std::uint64_t lastCount = 0;
        int unchanged = 0;
        for (int pass = 0;; ++pass) {
            const double threshold = best - delta;
            if (!build(threshold))
                return plan.scratch.cancelled ? HighResOutcome::Cancelled : HighResOutcome::TooMany;
            const Tally all = TallyAbove(plan.first, plan.second, threshold);
            if (all.sum >= limit.value) {
                plan.cut =
                    CutForCoverage(plan.first, plan.second, threshold, best + 1, limit.value);
                break;
            }
            unchanged = all.count == lastCount ? unchanged + 1 : 0;
            lastCount = all.count;
            if (unchanged >= 3 ||
                pass > 40) {  // everything there is (rounding leaves the sum short)
                plan.cut = Cut{threshold, ~std::uint64_t{0}, all.count, all.sum};
                break;
            }
            if (all.count > cap) return tooMany();
            delta = delta * 1.5 + 1;
        }
    }
    if (plan.cut.count > cap) return tooMany();
    return HighResOutcome::Done;
}

void Layout(const FinePlan& plan, FineStructure& out) {
    out.m_parts.resize(plan.models.size());
    out.m_nMaxComposition = 16;  // what the last 16-byte piece may overrun
    for (size_t e = 0; e < plan.models.size(); ++e) {
        const Marginal& m = plan.marginals[e];
        FineStructure::ElementPart& part = out.m_parts[e];
        part.element = plan.models[e].element;
        part.isotopes = m.k;
        part.shift = m.shift;
        part.mask = (std::uint64_t{1} << m.bits) - 1;
        part.counts = m.counts;
        const size_t n = m.logp.size();
        part.texts.resize(n);
        size_t longest = 0;
        for (size_t i = 0; i < n; ++i) {
            part.texts[i] = ConfigText(plan.models[e], &m.counts[i * static_cast<size_t>(m.k)]);
            longest = std::max(longest, part.texts[i].size());
        }
        part.slot = (longest / 16 + 1) * 16;
        part.padded.assign(n * part.slot, '\0');
        for (size_t i = 0; i < n; ++i)
            std::copy(part.texts[i].begin(), part.texts[i].end(),
                      part.padded.begin() + static_cast<std::ptrdiff_t>(i * part.slot));
        out.m_nMaxComposition += longest + 1;
    }
}

std::function<bool(std::uint64_t)> ListingProgress(const WorkProgress& progress,
                                                   std::uint64_t total) {
    if (!progress) return {};
    return [&progress, total](std::uint64_t listed) {
        return progress(0.05 + 0.95 * static_cast<double>(listed) /
                                   static_cast<double>(std::max<std::uint64_t>(total, 1)));
    };
}

// Empties a structure for a new list; it keeps its memory (no new pages to fault in) and its
// working memory, which it returns.
FineStructure::Work& Emptied(FineStructure& fine) {
    fine.m_peaks.clear();
    fine.m_codes.clear();
    fine.m_parts.clear();
    fine.m_total = 0;
    return fine.m_work.Get();
}

// At most `cap` isotopologues (TooMany beyond, found out before they are listed).
HighResOutcome ComputeFineStructureCapped(std::span<const ElementCount> counts,
                                          const FineLimit& limit, FineStructure& out,
                                          std::string& error, const WorkProgress& progress,
                                          size_t cap) {
    FineStructure::Work& work = Emptied(out);
    FinePlan& plan = work.plan;
    const HighResOutcome planned = PlanFine(counts, limit, cap, progress, plan, error);
    if (planned != HighResOutcome::Done) return planned;
    if (progress && !progress(0.05)) return HighResOutcome::Cancelled;
    out.m_peaks.reserve(static_cast<size_t>(plan.cut.count));
    out.m_codes.reserve(static_cast<size_t>(plan.cut.count));
    if (!ListPairs(plan.first, plan.second, plan.cut, FineOrder::ByMass, work.listing, &out, {},
                   ListingProgress(progress, plan.cut.count))) {
        out = FineStructure{};
        return HighResOutcome::Cancelled;
    }
    for (const Isotopologue& p : out.m_peaks) out.m_total += p.probability;
    Layout(plan, out);
    return HighResOutcome::Done;
}
}  // namespace

HighResOutcome StreamFineStructure(std::span<const ElementCount> counts, const FineLimit& limit,
                                   FineStructure& layout, const FineSink& sink, std::string& error,
                                   const WorkProgress& progress, FineOrder order) {
    FineStructure::Work& work = Emptied(layout);
    FinePlan& plan = work.plan;
    const HighResOutcome planned =
        PlanFine(counts, limit, kMaxIsotopologues, progress, plan, error);
    if (planned != HighResOutcome::Done) return planned;
    Layout(plan, layout);
    layout.m_total = plan.cut.sum;
    if (progress && !progress(0.05)) return HighResOutcome::Cancelled;
    if (!ListPairs(plan.first, plan.second, plan.cut, order, work.listing, nullptr, sink,
                   ListingProgress(progress, plan.cut.count))) {
        return HighResOutcome::Cancelled;
    }
    return HighResOutcome::Done;
}

// ---- Resolving power ----------------------------------------------------------------------

double ResolvingPower::FwhmAt(double mz) const {
    if (!(r > 0)) return 0;
    const double m = std::fabs(mz);
    switch (instrument) {
        case Instrument::Tof:
            return m / r;
        case Instrument::Orbitrap:
            return m * std::sqrt(m / referenceMz) / r;
        case Instrument::FtIcr:
            return m * (m / referenceMz) / r;
    }
    return m / r;
}

bool ParseResolvingPower(std::string_view text, std::string_view instrument, ResolvingPower& out,
                         std::string& error) {
    ResolvingPower power;
    if (instrument.empty() || instrument == "tof") {
        power.instrument = Instrument::Tof;
    } else if (instrument == "orbitrap") {
        power.instrument = Instrument::Orbitrap;
        power.referenceMz = 200;
    } else if (instrument == "fticr") {
        power.instrument = Instrument::FtIcr;
        power.referenceMz = 400;
    } else {
        error = "unknown instrument model \"" + std::string(instrument) +
                "\": use tof, orbitrap or fticr";
        return false;
    }
    const auto readNumber = [](std::string_view s, double& value) {
        if (s.empty() || s.front() == '+' || (s.front() == '-' && s.size() == 1)) return false;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
    };
    const size_t at = text.find('@');
    const std::string_view rText = text.substr(0, at);
    if (!readNumber(rText, power.r) || !(power.r > 0) || power.r > kMaxResolvingPower) {
        error =
            "the resolving power must be a number above 0 and at most 1e8 (R or R@M0, e.g. 60000 "
            "or "
            "500000@200), not \"" +
            std::string(text) + "\"";
        return false;
    }
    if (at != std::string_view::npos) {
        double m0 = 0;
        if (!readNumber(text.substr(at + 1), m0) || !(m0 > 0) || m0 > 1e8) {
            error = "the reference m/z after @ must be a number above 0 and at most 1e8, not \"" +
                    std::string(text) + "\"";
            return false;
        }
        power.referenceMz = m0;
    }
    out = power;
    return true;
}

// ---- Profiles -----------------------------------------------------------------------------

namespace {

// A distribution over bins of width w (Da): each bin holds the probability, the mean mass
// (relative to an origin) and the variance of the isotopologues it stands for, so that the
// convolution keeps every bin's first two moments exact.
struct Bin {
    double p = 0;
    double mean = 0;
    double var = 0;
};
struct Binned {
    long long lo = 0;  // index of bins[0]; a bin's mean rounds to its index times w
    std::vector<Bin> bins;
};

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

constexpr double kBinCut = 1e-14;

// The whole formula binned at width w; `origin` receives the mass that mean 0 stands for.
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

struct Component {
    double mz = 0;
    double weight = 0;  // probability
    double varMz = 0;   // spread of the isotopologues it stands for, (m/z)^2
};

double ToMz(double mass, int charge) { return charge == 0 ? mass : MassToCharge(mass, charge); }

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

constexpr double kSigmaPerFwhm = 0.42466090014400953;  // 1 / (2 sqrt(2 ln 2))
constexpr double kPointsPerFwhm = 10;
constexpr double kWindowSigmas = 5;
constexpr double kFineThreshold = 1e-7;  // isotopologues summed into a profile
constexpr double kPartsThreshold =
    1e-3;  // isotopologues named in the centroids of a binned profile
constexpr double kMaxProfileIsotopologues = 2e6;
constexpr double kMaxFineBins = 2e5;            // bins of sigma / 2 over the whole pattern
constexpr double kMaxPartsIsotopologues = 2e4;  // beyond, no isotopologue makes 1 % of a centroid

// One stretch of the sampled curve: grid points first..first+values.size()-1.
struct Stretch {
    long long first = 0;
    std::vector<double> values;
};

// Samples the sum of Gaussians (area = weight) on the grid x = x0 + k step, only within
// kWindowSigmas of some component.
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

// Maps m/z to the centroid whose stretch of curve it falls in (between the valleys).
size_t RegionOf(const std::vector<double>& valleys, double mz) {
    return static_cast<size_t>(std::upper_bound(valleys.begin(), valleys.end(), mz) -
                               valleys.begin());
}

void NameParts(const FineStructure& fine, int charge, const std::vector<double>& valleys,
               const std::vector<double>& areas, std::vector<Centroid>& centroids) {
    const auto peaks = fine.Peaks();
    std::vector<std::vector<std::pair<double, size_t>>> members(centroids.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        const size_t region = RegionOf(valleys, ToMz(peaks[i].mass, charge));
        if (region < members.size()) members[region].emplace_back(peaks[i].probability, i);
    }
    for (size_t c = 0; c < centroids.size(); ++c) {
        auto& list = members[c];
        const size_t keep = std::min<size_t>(list.size(), 5);
        std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(keep),
                          list.end(), std::greater<>());
        double covered = 0;
        for (size_t j = 0; j < keep && areas[c] > 0; ++j) {
            const double share = list[j].first / areas[c];
            if (share < 0.01 || covered >= 0.9) break;
            covered += share;
            centroids[c].parts.push_back(
                CentroidPart{fine.Composition(list[j].second), std::min(share, 1.0)});
        }
    }
}

}  // namespace

HighResOutcome ComputeHighResPattern(std::span<const ElementCount> counts, int charge,
                                     const ResolvingPower& power, HighResPattern& out,
                                     std::string& error, const WorkProgress& progress) {
    out = HighResPattern{};
    if (!(power.r >= 0) || power.r > kMaxResolvingPower || !(power.referenceMz > 0)) {
        error = "the resolving power must be a number above 0 and at most 1e8";
        return HighResOutcome::BadInput;
    }
    std::vector<ElementModel> models;
    if (!BuildModels(counts, models, error)) return HighResOutcome::BadInput;
    const double z = charge == 0 ? 1.0 : std::abs(static_cast<double>(charge));
    int dims = 0;
    double logRootDet = 0;
    GaussianShape(models, dims, logRootDet);

    // Nominal bins first: at unit resolution they are the answer, and their spread tells
    // whether the instrument resolves the fine structure.
    Binned nominal;
    double origin = 0;
    if (!BinFormula(models, 1.0, nominal, origin, progress)) return HighResOutcome::Cancelled;
    std::vector<Component> comps;
    BinsToComponents(nominal, origin, charge, comps, 1e-12);
    const auto cancelled = [&] {
        out = HighResPattern{};
        return HighResOutcome::Cancelled;
    };

    FineStructure fine;
    bool haveFine = false;
    // the isotopologues' share of the work: 0.5 to 0.7
    const WorkProgress fineProgress =
        progress ? WorkProgress([&](double f) { return progress(0.5 + 0.2 * f); }) : WorkProgress();
    const auto fineAt = [&](double threshold, double cap) {
        std::string ignored;
        const HighResOutcome outcome =
            ComputeFineStructureCapped(counts, FineLimit{FineLimitKind::Threshold, threshold}, fine,
                                       ignored, fineProgress, static_cast<size_t>(cap));
        haveFine = outcome == HighResOutcome::Done;
        return outcome;
    };

    if (power.r == 0) {
        double top = 0;
        for (const Component& c : comps) top = std::max(top, c.weight);
        std::vector<double> valleys;
        std::vector<double> areas;
        for (const Component& c : comps) {
            if (c.weight / top * 100 < kCentroidFloor) continue;
            if (!out.centroids.empty()) valleys.push_back(0.5 * (out.centroids.back().mz + c.mz));
            out.centroids.push_back(Centroid{c.mz, c.weight / top * 100, {}});
            areas.push_back(c.weight);
        }
        fineAt(kPartsThreshold, kMaxPartsIsotopologues);
        if (haveFine) NameParts(fine, charge, valleys, areas, out.centroids);
        out.method = ProfileMethod::Binned;
        return HighResOutcome::Done;
    }

    // Choose the method: binned when the instrument's peaks are much wider than the spread
    // of the isotopologues within a nominal mass, else the isotopologues themselves (when
    // there are not too many), else finer bins.
    // spread: the probability-weighted RMS of the isotopologues' m/z about their cluster's mean
    double weightSum = 0;
    double varSum = 0;
    for (const Component& c : comps) {
        weightSum += c.weight;
        varSum += c.weight * c.varMz;
    }
    const double spread = weightSum > 0 ? std::sqrt(varSum / weightSum) : 0;
    const double lowMz = comps.empty() ? 0 : comps.front().mz;
    const double sigmaLow = power.FwhmAt(lowMz) * kSigmaPerFwhm;  // m/z
    const double fineEstimate = EstimateCount(dims, logRootDet, -std::log(kFineThreshold));
    if (sigmaLow >= 3 * spread) {
        out.method = ProfileMethod::Binned;
        const double sigmaDa = sigmaLow * z;
        if (sigmaDa > 4) {
            // peaks many daltons wide: coarser bins keep the work small
            if (!BinFormula(models, sigmaDa / 4, nominal, origin, progress)) return cancelled();
            BinsToComponents(nominal, origin, charge, comps, 1e-12);
        }
        if (fineAt(kPartsThreshold, kMaxPartsIsotopologues) == HighResOutcome::Cancelled)
            return cancelled();
    } else {
        if (fineEstimate <= kMaxProfileIsotopologues &&
            fineAt(kFineThreshold, kMaxProfileIsotopologues) == HighResOutcome::Cancelled) {
            return cancelled();
        }
        if (haveFine) {
            out.method = ProfileMethod::Isotopologues;
            comps.clear();
            comps.reserve(fine.Peaks().size());
            for (const Isotopologue& p : fine.Peaks())
                comps.push_back(Component{ToMz(p.mass, charge), p.probability, 0});
        } else {
            // too many isotopologues to sum one by one: bins of half a standard deviation
            out.method = ProfileMethod::Binned;
            const double spanDa = (comps.back().mz - comps.front().mz) * z + 1;
            if (spanDa / (sigmaLow * z / 2) > kMaxFineBins) {
                error =
                    "The resolving power is too high to model the profile of a molecule this large "
                    "(more than " +
                    std::to_string(static_cast<long>(kMaxFineBins)) + " bins): lower it";
                return HighResOutcome::TooMany;
            }
            if (!BinFormula(models, sigmaLow * z / 2, nominal, origin, progress))
                return cancelled();
            BinsToComponents(nominal, origin, charge, comps, 1e-12);
            if (fineAt(kPartsThreshold, kMaxPartsIsotopologues) == HighResOutcome::Cancelled)
                return cancelled();
        }
    }
    if (progress && !progress(0.7)) return cancelled();
    if (comps.empty()) return HighResOutcome::Done;

    double minMz = comps.front().mz;
    for (const Component& c : comps) minMz = std::min(minMz, c.mz);
    const double step = power.FwhmAt(minMz) / kPointsPerFwhm;
    double maxMz = minMz;
    for (const Component& c : comps) maxMz = std::max(maxMz, c.mz);
    if (!(step > 0) || !std::isfinite(power.FwhmAt(maxMz)) || power.FwhmAt(maxMz) > 1e9) {
        error = "The resolving power gives no usable peak width at this m/z";
        return HighResOutcome::BadInput;
    }
    const double x0 = minMz - 10 * power.FwhmAt(minMz);
    std::vector<Stretch> stretches;
    std::vector<double> sigmas;
    SampleProfile(comps, power, x0, step, stretches, sigmas);

    // The curve, and its local maxima with the apex of a parabola through the logarithms.
    double topPoint = 0;
    size_t points = 0;
    for (const Stretch& s : stretches) {
        points += s.values.size();
        for (const double v : s.values) topPoint = std::max(topPoint, v);
    }
    if (!(topPoint > 0)) return HighResOutcome::Done;
    out.profileMz.reserve(points);
    out.profileIntensity.reserve(points);
    struct Apex {
        double mz, height;
    };
    std::vector<Apex> apexes;
    for (const Stretch& s : stretches) {
        const std::vector<double>& v = s.values;
        for (size_t k = 0; k < v.size(); ++k) {
            const double mz = x0 + static_cast<double>(s.first + static_cast<long long>(k)) * step;
            out.profileMz.push_back(mz);
            out.profileIntensity.push_back(v[k] / topPoint * 100);
            if (k == 0 || k + 1 == v.size()) continue;
            if (!(v[k] > v[k - 1] && v[k] >= v[k + 1]) || v[k] < topPoint * 1e-9) continue;
            double apexMz = mz;
            double height = v[k];
            if (v[k - 1] > 0 && v[k + 1] > 0) {
                const double a = std::log(v[k - 1]);
                const double b = std::log(v[k]);
                const double c = std::log(v[k + 1]);
                const double curvature = a - 2 * b + c;
                if (curvature < 0) {
                    const double delta = 0.5 * (a - c) / curvature;
                    apexMz = mz + delta * step;
                    height = std::exp(b - 0.25 * (a - c) * delta);
                }
            }
            apexes.push_back(Apex{apexMz, height});
        }
    }
    double topApex = 0;
    for (const Apex& a : apexes) topApex = std::max(topApex, a.height);
    for (const Apex& a : apexes) {
        if (a.height / topApex * 100 < kCentroidFloor) continue;
        out.centroids.push_back(Centroid{a.mz, a.height / topApex * 100, {}});
    }
    // Valleys between neighbouring centroids: the lowest sampled point between their apexes
    // (the middle of a gap between two stretches, where the curve is nil).
    std::vector<double> valleys;
    for (size_t c = 0; c + 1 < out.centroids.size(); ++c) {
        const auto& mzs = out.profileMz;
        size_t i = static_cast<size_t>(
            std::upper_bound(mzs.begin(), mzs.end(), out.centroids[c].mz) - mzs.begin());
        const size_t end = static_cast<size_t>(
            std::lower_bound(mzs.begin(), mzs.end(), out.centroids[c + 1].mz) - mzs.begin());
        double lowest = std::numeric_limits<double>::infinity();
        double valley = 0.5 * (out.centroids[c].mz + out.centroids[c + 1].mz);
        for (; i < end; ++i) {
            if (i > 0 && mzs[i] - mzs[i - 1] > 1.5 * step) {
                valley = 0.5 * (mzs[i - 1] + mzs[i]);
                break;
            }
            if (out.profileIntensity[i] < lowest) {
                lowest = out.profileIntensity[i];
                valley = mzs[i];
            }
        }
        valleys.push_back(valley);
    }
    std::vector<double> areas(out.centroids.size(), 0.0);
    for (const Component& comp : comps) {
        const size_t region = RegionOf(valleys, comp.mz);
        if (region < areas.size()) areas[region] += comp.weight;
    }
    if (haveFine) NameParts(fine, charge, valleys, areas, out.centroids);
    if (progress) progress(1.0);
    return HighResOutcome::Done;
}

}  // namespace quarvex
