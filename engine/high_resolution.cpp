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
#include <unordered_set>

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
    std::vector<double> mass;     // Da
    std::vector<double> logp;     // natural log of the normalised abundance
    std::vector<double> p;        // normalised abundance
    std::vector<int> massNumber;  // 13 for 13C
    int major = 0;                // index of the most abundant isotope
};

bool BuildModels(std::span<const ElementCount> counts, std::vector<ElementModel>& models,
                 std::string& error) {
    models.clear();
    std::int64_t total = 0;
    for (const ElementCount& c : counts) {
        if (c.element < 1 || c.element > kElementCount || c.count < 0) {
            error = "Bad element count";
            return false;
        }
        if (c.count == 0) continue;
        total += c.count;
        auto same = std::find_if(models.begin(), models.end(),
                                 [&](const ElementModel& m) { return m.element == c.element; });
        if (same != models.end()) {
            same->atoms += c.count;
            continue;
        }
        ElementModel model;
        model.element = c.element;
        model.atoms = c.count;
        const ElementEntry& entry = ElementAt(c.element);
        double sum = 0;
        for (int i = 0; i < entry.isotopeCount; ++i) sum += static_cast<double>(entry.isotopes[i].abundance);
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
            error = std::string("No isotope of ") + entry.symbol + " occurs in nature";
            return false;
        }
        models.push_back(std::move(model));
    }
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
    std::vector<double> mass;          // Da
    std::vector<double> prob;          // exp(logp)
    int bits = 0;                      // width of an index into this marginal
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
bool BuildMarginal(const ElementModel& e, double threshold, size_t cap, Marginal& m) {
    const int k = static_cast<int>(e.mass.size());
    m = Marginal{};
    m.k = k;
    const double logN = std::lgamma(static_cast<double>(e.atoms) + 1.0);
    std::vector<std::int32_t> mode = ModeConfig(e);
    std::vector<std::int32_t> configs;
    std::vector<double> logps;
    if (k == 1) {
        configs = mode;
        logps.push_back(0.0);
    } else if (k == 2) {
        // A line: walk down and up from the mode.
        const std::int64_t n = e.atoms;
        const std::int64_t top = mode[1];
        for (std::int64_t j = top; j >= 0; --j) {
            const std::int32_t c[2] = {static_cast<std::int32_t>(n - j), static_cast<std::int32_t>(j)};
            const double l = ConfigLogp(e, c, logN);
            if (l < threshold && j != top) break;
            configs.insert(configs.end(), c, c + 2);
            logps.push_back(l);
        }
        for (std::int64_t j = top + 1; j <= n; ++j) {
            const std::int32_t c[2] = {static_cast<std::int32_t>(n - j), static_cast<std::int32_t>(j)};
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
                    h ^= static_cast<std::uint32_t>((*data)[i * static_cast<size_t>(k) + static_cast<size_t>(j)]);
                    h *= 1099511628211ull;
                }
                return static_cast<size_t>(h ^ (h >> 29));
            }
        };
        struct Equal {
            const std::vector<std::int32_t>* data;
            int k;
            bool operator()(std::uint32_t a, std::uint32_t b) const {
                return std::memcmp(&(*data)[a * static_cast<size_t>(k)], &(*data)[b * static_cast<size_t>(k)],
                                   sizeof(std::int32_t) * static_cast<size_t>(k)) == 0;
            }
        };
        // `seen` holds every configuration looked at, kept or not; `configs` the kept ones.
        std::vector<std::int32_t> seenData;
        std::unordered_set<std::uint32_t, Hash, Equal> seen(64, Hash{&seenData, k}, Equal{&seenData, k});
        std::vector<std::uint32_t> queue;
        seenData = mode;
        seen.insert(0);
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
                    const auto index = static_cast<std::uint32_t>(seenData.size() / static_cast<size_t>(k));
                    seenData.insert(seenData.end(), next.begin(), next.end());
                    if (!seen.insert(index).second) {
                        seenData.resize(seenData.size() - static_cast<size_t>(k));
                        continue;
                    }
                    const double l = ConfigLogp(e, next.data(), logN);
                    if (l < threshold) continue;
                    queue.push_back(index);
                    configs.insert(configs.end(), next.begin(), next.end());
                    logps.push_back(l);
                    if (logps.size() > cap || seen.size() > 4 * cap + 1024) return false;
                }
            }
        }
    }
    // Most probable first; ties by the counts.
    const size_t n = logps.size();
    std::vector<std::uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (logps[a] != logps[b]) return logps[a] > logps[b];
        return std::lexicographical_compare(&configs[a * static_cast<size_t>(k)], &configs[a * static_cast<size_t>(k)] + k,
                                            &configs[b * static_cast<size_t>(k)], &configs[b * static_cast<size_t>(k)] + k);
    });
    m.counts.resize(n * static_cast<size_t>(k));
    m.logp.resize(n);
    m.mass.resize(n);
    m.prob.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const std::int32_t* c = &configs[order[i] * static_cast<size_t>(k)];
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
    std::string text;
    const char* symbol = ElementAt(e.element).symbol;
    for (size_t i = 0; i < e.mass.size(); ++i) {
        if (static_cast<int>(i) == e.major || c[i] == 0) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(e.massNumber[i]);
        text += symbol;
        if (c[i] > 1) text += std::to_string(c[i]);
    }
    return text;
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

// x with Q(a, x) = q (bisection; Q falls with x).
double InverseUpperGammaQ(double a, double q) {
    double lo = 0;
    double hi = std::max(1.0, a);
    while (UpperGammaQ(a, hi) > q && hi < 1e9) hi *= 2;
    for (int i = 0; i < 200 && hi - lo > 1e-5 * hi; ++i) {  // a bound, not a result: 1e-5 will do
        const double mid = 0.5 * (lo + hi);
        if (UpperGammaQ(a, mid) > q) lo = mid; else hi = mid;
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

// ---- In-place ordering of the peaks and their codes by mass -------------------------------

// Most significant digit radix sort on the bits of the (positive) masses, both arrays
// permuted together; small buckets by insertion.
void SortByMassRange(Isotopologue* peaks, std::uint64_t* codes, size_t n, int shift) {
    if (n <= 32 || shift < 0) {
        for (size_t i = 1; i < n; ++i) {
            const Isotopologue p = peaks[i];
            const std::uint64_t c = codes[i];
            size_t j = i;
            while (j > 0 && peaks[j - 1].mass > p.mass) {
                peaks[j] = peaks[j - 1];
                codes[j] = codes[j - 1];
                --j;
            }
            peaks[j] = p;
            codes[j] = c;
        }
        return;
    }
    const auto digit = [shift](const Isotopologue& p) {
        return static_cast<size_t>((std::bit_cast<std::uint64_t>(p.mass) >> shift) & 0xFF);
    };
    size_t count[256] = {};
    for (size_t i = 0; i < n; ++i) ++count[digit(peaks[i])];
    size_t start[256];
    size_t next[256];
    size_t sum = 0;
    for (int b = 0; b < 256; ++b) {
        start[b] = next[b] = sum;
        sum += count[b];
    }
    for (int b = 0; b < 256; ++b) {
        const size_t end = start[b] + count[b];
        while (next[b] < end) {
            Isotopologue p = peaks[next[b]];
            std::uint64_t c = codes[next[b]];
            size_t d = digit(p);
            while (d != static_cast<size_t>(b)) {
                std::swap(p, peaks[next[d]]);
                std::swap(c, codes[next[d]]);
                ++next[d];
                d = digit(p);
            }
            peaks[next[b]] = p;
            codes[next[b]] = c;
            ++next[b];
        }
    }
    for (int b = 0; b < 256; ++b) {
        if (count[b] > 1) SortByMassRange(peaks + start[b], codes + start[b], count[b], shift - 8);
    }
}

// One nominal mass of a long list: each mass quantised to 32 bits over the bucket's range
// (under 1 Da: steps under 2.4e-10 Da), (key, index) pairs ordered by three 11-bit radix
// passes, the peaks and codes gathered from `fromPeaks` into `peaks` in that order, and a last
// insertion pass ordering the few neighbours that share a step by their exact masses. The
// quantisation is monotone (rounding of mass - low and of the product), so only equal keys
// can be out of order.
void SortBucketByKeys(const Isotopologue* fromPeaks, const std::uint64_t* fromCodes, size_t n,
                      std::uint64_t* keys, std::uint64_t* other, Isotopologue* peaks, std::uint64_t* codes) {
    const Isotopologue* source = fromPeaks;
    double low = source[0].mass;
    double high = low;
    for (size_t i = 1; i < n; ++i) {
        low = std::min(low, source[i].mass);
        high = std::max(high, source[i].mass);
    }
    if (!(high > low)) {
        std::copy(fromPeaks, fromPeaks + n, peaks);
        std::copy(fromCodes, fromCodes + n, codes);
        return;
    }
    const double scale = 4294967040.0 / (high - low);
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t{1} << kDigitBits;
    std::uint32_t counts[3 * kBuckets] = {};
    for (size_t i = 0; i < n; ++i) {
        const double scaled = std::min((source[i].mass - low) * scale, 4294967295.0);
        const auto key = static_cast<std::uint64_t>(scaled);
        keys[i] = key << 32 | i;
        ++counts[(key & (kBuckets - 1))];
        ++counts[kBuckets + ((key >> kDigitBits) & (kBuckets - 1))];
        ++counts[2 * kBuckets + (key >> (2 * kDigitBits))];
    }
    std::uint64_t* src = keys;
    std::uint64_t* dst = other;
    for (int pass = 0; pass < 3; ++pass) {
        std::uint32_t* c = counts + static_cast<size_t>(pass) * kBuckets;
        std::uint32_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const std::uint32_t k = c[b];
            c[b] = sum;
            sum += k;
        }
        const int shift = 32 + pass * kDigitBits;
        for (size_t i = 0; i < n; ++i) {
            const std::uint64_t item = src[i];
            dst[c[(item >> shift) & (kBuckets - 1)]++] = item;
        }
        std::swap(src, dst);
    }
    for (size_t i = 0; i < n; ++i) {
        const auto from = static_cast<size_t>(src[i] & 0xFFFFFFFFu);
        peaks[i] = fromPeaks[from];
        codes[i] = fromCodes[from];
    }
    for (size_t i = 1; i < n; ++i) {
        if (!(peaks[i].mass < peaks[i - 1].mass)) continue;
        const Isotopologue p = peaks[i];
        const std::uint64_t c = codes[i];
        size_t j = i;
        while (j > 0 && peaks[j - 1].mass > p.mass) {
            peaks[j] = peaks[j - 1];
            codes[j] = codes[j - 1];
            --j;
        }
        peaks[j] = p;
        codes[j] = c;
    }
}

// A structure used again orders lists up to this long through a second copy that it keeps
// (32 bytes an isotopologue: 32 MB for a million); a first use, and longer lists, in place,
// which saves faulting in the copy's pages where only one list is made (the command line).
constexpr size_t kCopiedSortLimit = size_t{1} << 20;

void SortByMass(std::vector<Isotopologue>& peaks, std::vector<std::uint64_t>& codes,
                std::vector<Isotopologue>& otherPeaks, std::vector<std::uint64_t>& otherCodes,
                std::vector<std::uint64_t>& keys) {
    if (peaks.size() < 2) return;
    std::uint64_t lo = ~0ull;
    std::uint64_t hi = 0;
    for (const Isotopologue& p : peaks) {
        const auto bits = std::bit_cast<std::uint64_t>(p.mass);
        lo = std::min(lo, bits);
        hi = std::max(hi, bits);
    }
    if (lo == hi) return;
    const size_t n = peaks.size();
    // First by nominal mass (a hundred or so buckets; through a second copy, or in place
    // cycle by cycle for the longest lists), then each bucket by its quantised masses
    // (SortBucketByKeys) through a scratch of the largest one's size.
    const double low = std::bit_cast<double>(lo);
    const size_t nominal = static_cast<size_t>(std::llround(std::bit_cast<double>(hi) - low)) + 1;
    if (nominal > n) {
        // sparse (a few isotopologues over a wide range): plain ordering
        SortByMassRange(peaks.data(), codes.data(), n, 63 - std::countl_zero(lo ^ hi) - 7);
        return;
    }
    std::vector<size_t> starts(nominal + 1, 0);
    const auto nominalOf = [low](double mass) { return static_cast<size_t>(mass - low + 0.5); };
    for (const Isotopologue& p : peaks) ++starts[nominalOf(p.mass) + 1];
    size_t largest = 0;
    for (size_t b = 1; b <= nominal; ++b) {
        largest = std::max(largest, starts[b]);
        starts[b] += starts[b - 1];
    }
    const bool copied = n <= kCopiedSortLimit && otherPeaks.capacity() >= n && otherCodes.capacity() >= n;
    if (copied) {
        // into a second copy (up to 128 MB): one sequential read, no cycles; the buckets are
        // ordered back into place
        otherPeaks.resize(n);
        otherCodes.resize(n);
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            const size_t to = next[nominalOf(peaks[i].mass)]++;
            otherPeaks[to] = peaks[i];
            otherCodes[to] = codes[i];
        }
    } else {
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (size_t b = 0; b < nominal; ++b) {
            const size_t end = starts[b + 1];
            while (next[b] < end) {
                Isotopologue p = peaks[next[b]];
                std::uint64_t c = codes[next[b]];
                size_t d = nominalOf(p.mass);
                while (d != b) {
                    std::swap(p, peaks[next[d]]);
                    std::swap(c, codes[next[d]]);
                    ++next[d];
                    d = nominalOf(p.mass);
                }
                peaks[next[b]] = p;
                codes[next[b]] = c;
                ++next[b];
            }
        }
    }
    otherPeaks.resize(std::max(otherPeaks.size(), largest));
    otherCodes.resize(std::max(otherCodes.size(), largest));
    if (n <= kCopiedSortLimit) {  // address space for the next use
        otherPeaks.reserve(n);
        otherCodes.reserve(n);
    }
    keys.resize(largest * 2);
    for (size_t b = 0; b < nominal; ++b) {
        const size_t first = starts[b];
        const size_t count = starts[b + 1] - first;
        Isotopologue* to = peaks.data() + first;
        std::uint64_t* toCodes = codes.data() + first;
        // where the bucket is now: the copy, or (in place) copied there first
        const Isotopologue* from = copied ? otherPeaks.data() + first : otherPeaks.data();
        const std::uint64_t* fromCodes = copied ? otherCodes.data() + first : otherCodes.data();
        if (count < 64) {
            if (copied) {
                std::copy(from, from + count, to);
                std::copy(fromCodes, fromCodes + count, toCodes);
            }
            SortByMassRange(to, toCodes, count, -1);
            continue;
        }
        if (!copied) {
            std::copy(to, to + count, otherPeaks.data());
            std::copy(toCodes, toCodes + count, otherCodes.data());
        }
        SortBucketByKeys(from, fromCodes, count, keys.data(), keys.data() + largest, to, toCodes);
    }
}

// Moves the most probable items of [b, e) to its front until their probabilities reach
// `need`; returns the end of the kept front.
size_t SelectBySorting(std::vector<Isotopologue>& peaks, std::vector<std::uint64_t>& codes,
                       size_t b, size_t e, double need);

// The same in two passes over a long layer: a histogram of the probabilities by their bit
// patterns (exponent and 7 mantissa bits, which order like the values), the bin where the
// sum reaches `need`, then one compaction; only that bin's members are sorted.
size_t SelectMostProbable(std::vector<Isotopologue>& peaks, std::vector<std::uint64_t>& codes,
                          size_t b, size_t e, double need) {
    if (e - b < 4096) return SelectBySorting(peaks, codes, b, e, need);
    const auto key = [](double p) { return std::bit_cast<std::uint64_t>(p) >> 45; };
    std::uint64_t kMin = ~0ull;
    std::uint64_t kMax = 0;
    for (size_t i = b; i < e; ++i) {
        kMin = std::min(kMin, key(peaks[i].probability));
        kMax = std::max(kMax, key(peaks[i].probability));
    }
    if (kMax - kMin > (1u << 16)) return SelectBySorting(peaks, codes, b, e, need);
    std::vector<double> sums(static_cast<size_t>(kMax - kMin) + 1, 0.0);
    for (size_t i = b; i < e; ++i) sums[static_cast<size_t>(key(peaks[i].probability) - kMin)] += peaks[i].probability;
    size_t boundary = sums.size();
    double above = 0;  // the sum of the bins above the boundary
    while (boundary > 0 && above + sums[boundary - 1] < need) above += sums[--boundary];
    if (boundary == 0) return e;  // all of it (rounding)
    const std::uint64_t cut = kMin + (boundary - 1);
    std::vector<Isotopologue> edgePeaks;
    std::vector<std::uint64_t> edgeCodes;
    size_t write = b;
    for (size_t i = b; i < e; ++i) {
        const std::uint64_t k = key(peaks[i].probability);
        if (k > cut) {
            peaks[write] = peaks[i];
            codes[write] = codes[i];
            ++write;
        } else if (k == cut) {
            edgePeaks.push_back(peaks[i]);
            edgeCodes.push_back(codes[i]);
        }
    }
    const size_t taken = SelectBySorting(edgePeaks, edgeCodes, 0, edgePeaks.size(), need - above);
    std::copy(edgePeaks.begin(), edgePeaks.begin() + static_cast<std::ptrdiff_t>(taken), peaks.begin() + static_cast<std::ptrdiff_t>(write));
    std::copy(edgeCodes.begin(), edgeCodes.begin() + static_cast<std::ptrdiff_t>(taken), codes.begin() + static_cast<std::ptrdiff_t>(write));
    return write + taken;
}

size_t SelectBySorting(std::vector<Isotopologue>& peaks, std::vector<std::uint64_t>& codes,
                       size_t b, size_t e, double need) {
    const auto swapItems = [&](size_t i, size_t j) {
        std::swap(peaks[i], peaks[j]);
        std::swap(codes[i], codes[j]);
    };
    while (e - b > 16) {
        const double x = peaks[b].probability;
        const double y = peaks[b + (e - b) / 2].probability;
        const double z = peaks[e - 1].probability;
        const double pivot = std::max(std::min(x, y), std::min(std::max(x, y), z));
        // three-way partition: [b, lt) > pivot, [lt, i) == pivot, [gt, e) < pivot
        size_t lt = b;
        size_t i = b;
        size_t gt = e;
        while (i < gt) {
            const double p = peaks[i].probability;
            if (p > pivot) swapItems(lt++, i++);
            else if (p < pivot) swapItems(i, --gt);
            else ++i;
        }
        double high = 0;
        for (size_t j = b; j < lt; ++j) high += peaks[j].probability;
        if (high >= need) {
            e = lt;
            continue;
        }
        const double equal = pivot * static_cast<double>(gt - lt);
        if (high + equal >= need) {
            size_t take = lt;
            double sum = high;
            while (take < gt && sum < need) sum += peaks[take++].probability;
            return take;
        }
        need -= high + equal;
        b = gt;
    }
    for (size_t i = b + 1; i < e; ++i) {
        for (size_t j = i; j > b && peaks[j - 1].probability < peaks[j].probability; --j) swapItems(j - 1, j);
    }
    double sum = 0;
    size_t take = b;
    while (take < e && sum < need) sum += peaks[take++].probability;
    return take;
}

// ---- The joint enumeration ----------------------------------------------------------------

class Enumerator {
public:
    Enumerator(const std::vector<Marginal>& marginals, std::vector<Isotopologue>& peaks,
               std::vector<std::uint64_t>& codes, size_t cap, const WorkProgress& progress)
        : m_peaks(peaks), m_codes(codes), m_nCap(cap), m_progress(progress),
          m_nNextCheck(std::min<size_t>(cap + 1, 0x10000)) {
        // The longest marginal innermost: the loop that emits runs longest.
        for (const Marginal& m : marginals) m_marginals.push_back(&m);
        std::stable_sort(m_marginals.begin(), m_marginals.end(),
                         [](const Marginal* a, const Marginal* b) { return a->logp.size() < b->logp.size(); });
        m_restMax.assign(marginals.size() + 1, 0.0);
        for (size_t e = marginals.size(); e-- > 0;) m_restMax[e] = m_restMax[e + 1] + m_marginals[e]->logp[0];
    }

    // Appends every isotopologue with threshold <= log-probability < old. False when
    // stopped (too many, or cancelled: m_bCancelled).
    bool Run(double threshold, double old, double expected) {
        m_expected = std::max(expected, 1.0);
        m_threshold = threshold;
        m_old = old;
        return Walk(0, 0.0, 1.0, 0.0, 0);
    }
    bool m_bCancelled = false;
    bool m_bTooMany = false;

private:
    // lp: log-probability so far, pp: probability so far (the product of the marginals'
    // probabilities, as exact as the sum of logs to a few units of 1e-16).
    bool Walk(size_t e, double lp, double pp, double mass, std::uint64_t code) {
        const Marginal& m = *m_marginals[e];
        const double bound = m_threshold - m_restMax[e + 1] - lp;
        const size_t n = m.logp.size();
        if (e + 1 == m_marginals.size()) {
            if (m_peaks.size() + n > m_peaks.capacity()) {
                m_peaks.reserve(std::max(2 * m_peaks.capacity(), m_peaks.size() + n));
                m_codes.reserve(m_peaks.capacity());
            }
            const double* logp = m.logp.data();
            for (size_t i = 0; i < n && logp[i] >= bound; ++i) {
                const double l = lp + logp[i];
                if (l >= m_old || l < m_threshold) continue;
                m_peaks.push_back(Isotopologue{mass + m.mass[i], pp * m.prob[i]});
                m_codes.push_back(code | (static_cast<std::uint64_t>(i) << m.shift));
            }
            if (m_peaks.size() >= m_nNextCheck) {
                m_nNextCheck = m_peaks.size() + std::min<size_t>(m_nCap + 1, 0x10000);
                if (m_peaks.size() > m_nCap) {
                    m_bTooMany = true;
                    return false;
                }
                // the share of the expected count, up to 0.9 (ordering by mass is the rest)
                const double done = std::min(0.9, 0.9 * static_cast<double>(m_peaks.size()) / m_expected);
                if (m_progress && !m_progress(done)) {
                    m_bCancelled = true;
                    return false;
                }
            }
            return true;
        }
        for (size_t i = 0; i < n && m.logp[i] >= bound; ++i) {
            if (!Walk(e + 1, lp + m.logp[i], pp * m.prob[i], mass + m.mass[i],
                      code | (static_cast<std::uint64_t>(i) << m.shift))) {
                return false;
            }
        }
        return true;
    }

    std::vector<const Marginal*> m_marginals;
    std::vector<Isotopologue>& m_peaks;
    std::vector<std::uint64_t>& m_codes;
    size_t m_nCap;
    const WorkProgress& m_progress;
    size_t m_nNextCheck;
    double m_expected = 1;  // isotopologues the caller expects, for the progress
    std::vector<double> m_restMax;
    double m_threshold = 0;
    double m_old = 0;
};

// Marginals for a joint threshold: an element's composition can only take part when its
// log-probability plus the best of all the others reaches the threshold.
bool BuildMarginals(const std::vector<ElementModel>& models, double threshold,
                    std::vector<Marginal>& marginals, std::string& error) {
    std::vector<double> best(models.size());
    double bestSum = 0;
    marginals.resize(models.size());
    for (size_t e = 0; e < models.size(); ++e) {
        const std::vector<std::int32_t> mode = ModeConfig(models[e]);
        best[e] = ConfigLogp(models[e], mode.data(), std::lgamma(static_cast<double>(models[e].atoms) + 1.0));
        bestSum += best[e];
    }
    int shift = 0;
    for (size_t e = 0; e < models.size(); ++e) {
        if (!BuildMarginal(models[e], threshold - (bestSum - best[e]), kMaxIsotopologues, marginals[e])) {
            error = std::string("Too many isotope compositions of ") + ElementAt(models[e].element).symbol;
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

// The log-probability deficit (below the best isotopologue's) within which the isotopologues
// sum to `coverage`, from the distribution of the deficit: the per-element deficits are
// independent, so their histograms (bins of kBin) convolve. Rounding each element down to its
// bin can hide up to one bin per element, which the answer adds. -1 when the marginals (built
// for deficits up to `reach`) do not hold enough.
double DeltaFromMarginals(const std::vector<Marginal>& marginals, double reach, double coverage) {
    constexpr double kBin = 0.02;
    const size_t bins = static_cast<size_t>(reach / kBin) + 1;
    std::vector<double> joint(bins, 0.0);
    joint[0] = 1;
    std::vector<double> element(bins);
    std::vector<double> next(bins);
    for (const Marginal& m : marginals) {
        std::fill(element.begin(), element.end(), 0.0);
        for (size_t i = 0; i < m.logp.size(); ++i) {
            const auto k = static_cast<size_t>((m.logp[0] - m.logp[i]) / kBin);
            if (k < bins) element[k] += m.prob[i];
        }
        std::fill(next.begin(), next.end(), 0.0);
        for (size_t a = 0; a < bins; ++a) {
            if (joint[a] == 0) continue;
            for (size_t b = 0; a + b < bins; ++b) next[a + b] += joint[a] * element[b];
        }
        joint.swap(next);
    }
    double sum = 0;
    for (size_t k = 0; k < bins; ++k) {
        sum += joint[k];
        if (sum >= coverage) return std::min(reach, kBin * static_cast<double>(k + 1 + marginals.size()));
    }
    return -1;
}

}  // namespace

// ---- Fine structure ---------------------------------------------------------------------

void FineStructure::AppendComposition(std::size_t index, std::string& out) const {
    const std::uint64_t code = m_codes[index];
    bool first = true;
    for (const ElementPart& part : m_parts) {
        if (part.mask == 0 && part.texts[0].empty()) continue;  // one composition, the most abundant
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
HighResOutcome ComputeFineStructureCapped(std::span<const ElementCount> counts, const FineLimit& limit,
                                          FineStructure& out, std::string& error,
                                          const WorkProgress& progress, size_t cap);
}

HighResOutcome ComputeFineStructure(std::span<const ElementCount> counts, const FineLimit& limit,
                                    FineStructure& out, std::string& error,
                                    const WorkProgress& progress) {
    return ComputeFineStructureCapped(counts, limit, out, error, progress, kMaxIsotopologues);
}

namespace {
// At most `cap` isotopologues (TooMany beyond, found out early).
HighResOutcome ComputeFineStructureCapped(std::span<const ElementCount> counts, const FineLimit& limit,
                                          FineStructure& out, std::string& error,
                                          const WorkProgress& progress, size_t cap) {
    // A structure used again keeps its memory: no new pages to fault in.
    out.m_peaks.clear();
    out.m_codes.clear();
    out.m_parts.clear();
    out.m_total = 0;
    const bool coverage = limit.kind == FineLimitKind::Coverage;
    if (coverage ? !(limit.value > 0 && limit.value < 1) : !(limit.value > 0 && limit.value <= 1)) {
        error = coverage ? "The coverage must lie between 0 and 1" : "The threshold must lie above 0 and at most 1";
        return HighResOutcome::BadInput;
    }
    std::vector<ElementModel> models;
    if (!BuildModels(counts, models, error)) return HighResOutcome::BadInput;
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

    std::vector<Marginal> marginals;
    // The best isotopologue's log-probability: the modes' sum.
    double best = 0;
    for (const ElementModel& e : models) {
        const std::vector<std::int32_t> mode = ModeConfig(e);
        best += ConfigLogp(e, mode.data(), std::lgamma(static_cast<double>(e.atoms) + 1.0));
    }
    // (address space only: pages are touched as the list grows)
    out.m_peaks.reserve(static_cast<size_t>(std::min(estimate * 3 + 64, static_cast<double>(cap))));
    out.m_codes.reserve(out.m_peaks.capacity());
    const auto tooMany = [&] {
        error = "More than " + std::to_string(kMaxIsotopologues) +
                " isotopologues; lower the coverage or raise the threshold";
        out = FineStructure{};
        return HighResOutcome::TooMany;
    };

    if (!coverage) {
        const double threshold = best + std::log(limit.value) - 1e-12;
        if (!BuildMarginals(models, threshold, marginals, error)) return HighResOutcome::TooMany;
        Enumerator walk(marginals, out.m_peaks, out.m_codes, cap, progress);
        if (!walk.Run(threshold, std::numeric_limits<double>::infinity(), estimate)) {
            if (walk.m_bCancelled) return out = FineStructure{}, HighResOutcome::Cancelled;
            return tooMany();
        }
    } else {
        // Layers: all isotopologues above a threshold, then those between it and a lower one,
        // until the sum reaches the coverage; the last layer gives only its most probable
        // members that are needed. The next threshold comes from the chi-square tail of the
        // Gaussian approximation, its shape refitted to the deficit seen so far.
        double sum = 0;
        double old = std::numeric_limits<double>::infinity();
        double delta = std::max(0.5, targetDelta);
        if (estimate > 20000) {
            // Long lists: the bound from the distribution of the log-probabilities themselves,
            // so that the one layer overshoots the coverage by a few per cent at most.
            const double reach = targetDelta * 1.15 + 1;
            if (BuildMarginals(models, best - reach, marginals, error)) {
                const double exact = DeltaFromMarginals(marginals, reach, limit.value);
                if (exact > 0) delta = exact;
            }
        }
        std::vector<Marginal> previous;
        for (int pass = 0;; ++pass) {
            const double threshold = best - delta;
            if (!BuildMarginals(models, threshold, marginals, error)) return HighResOutcome::TooMany;
            // The bit layout changes with the marginals' sizes: recode what is kept.
            if (!previous.empty()) {
                for (std::uint64_t& code : out.m_codes) {
                    std::uint64_t recoded = 0;
                    for (size_t e = 0; e < marginals.size(); ++e) {
                        const std::uint64_t mask = (std::uint64_t{1} << previous[e].bits) - 1;
                        recoded |= ((code >> previous[e].shift) & mask) << marginals[e].shift;
                    }
                    code = recoded;
                }
            }
            const size_t layerStart = out.m_peaks.size();
            Enumerator walk(marginals, out.m_peaks, out.m_codes, cap + cap / 4, progress);
            if (!walk.Run(threshold, old, estimate)) {
                if (walk.m_bCancelled) return out = FineStructure{}, HighResOutcome::Cancelled;
                return tooMany();
            }
            double layer = 0;
            for (size_t i = layerStart; i < out.m_peaks.size(); ++i) layer += out.m_peaks[i].probability;
            if (sum + layer >= limit.value || pass > 200) {
                const size_t end = SelectMostProbable(out.m_peaks, out.m_codes, layerStart,
                                                      out.m_peaks.size(), limit.value - sum);
                out.m_peaks.resize(end);
                out.m_codes.resize(end);
                break;
            }
            if (out.m_peaks.size() > cap) return tooMany();
            sum += layer;
            old = threshold;
            previous = marginals;
            // Fit the chi-square shape a (half the effective dimensions) to Q(a, delta) = deficit.
            const double deficit = std::max(1 - sum, 1e-300);
            double nextDelta = delta * 1.5 + 1;
            if (deficit < 1 && deficit > 0) {
                double lo = 0.05, hi = 200;
                for (int i = 0; i < 24; ++i) {
                    const double mid = std::sqrt(lo * hi);
                    if (UpperGammaQ(mid, delta) < deficit) lo = mid; else hi = mid;
                }
                const double a = std::sqrt(lo * hi);
                nextDelta = InverseUpperGammaQ(a, 1 - limit.value) * 1.02 + 0.05;
            }
            delta = std::clamp(nextDelta, delta + 0.25, delta * 2 + 2);
        }
    }
    if (progress && !progress(0.9)) return out = FineStructure{}, HighResOutcome::Cancelled;
    SortByMass(out.m_peaks, out.m_codes, out.m_scratchPeaks, out.m_scratchCodes, out.m_scratchKeys);
    if (out.m_scratchCodes.capacity() > kCopiedSortLimit) {
        // a long list's scratch is not kept (16 bytes an isotopologue)
        out.m_scratchPeaks = {};
        out.m_scratchCodes = {};
        out.m_scratchKeys = {};
    }
    out.m_total = 0;
    for (const Isotopologue& p : out.m_peaks) out.m_total += p.probability;
    out.m_parts.resize(models.size());
    for (size_t e = 0; e < models.size(); ++e) {
        FineStructure::ElementPart& part = out.m_parts[e];
        part.element = models[e].element;
        part.isotopes = marginals[e].k;
        part.shift = marginals[e].shift;
        part.mask = (std::uint64_t{1} << marginals[e].bits) - 1;
        part.counts = marginals[e].counts;
        const size_t n = marginals[e].logp.size();
        part.texts.resize(n);
        for (size_t i = 0; i < n; ++i) {
            part.texts[i] = ConfigText(models[e], &marginals[e].counts[i * static_cast<size_t>(marginals[e].k)]);
        }
    }
    return HighResOutcome::Done;
}
}  // namespace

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

bool ParseResolvingPower(std::string_view text, std::string_view instrument,
                         ResolvingPower& out, std::string& error) {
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
        error = "unknown instrument model \"" + std::string(instrument) + "\": use tof, orbitrap or fticr";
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
        error = "the resolving power must be a number above 0 and at most 1e8 (R or R@M0, e.g. 60000 or "
                "500000@200), not \"" + std::string(text) + "\"";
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
            long long index = std::llround(mean / w) - out.lo;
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
        for (size_t i = 0; i < model.mass.size(); ++i) hiIndex = std::max(hiIndex, std::llround((model.mass[i] - light) / w));
        atom.bins.assign(static_cast<size_t>(hiIndex) + 1, Bin{});
        for (size_t i = 0; i < model.mass.size(); ++i) {
            const double rel = model.mass[i] - light;
            AddToBin(atom.bins[static_cast<size_t>(std::llround(rel / w))], model.p[i], rel, 0);
        }
        Binned power{0, {Bin{1, 0, 0}}};
        for (std::int64_t n = model.atoms; n > 0; n >>= 1) {
            if (n & 1) power = Convolve(power, atom, w, kBinCut);
            if (n > 1) atom = Convolve(atom, atom, w, kBinCut);
            if (progress && !progress(0.1 + 0.4 * static_cast<double>(e) / static_cast<double>(models.size()))) return false;
        }
        total = Convolve(total, power, w, kBinCut);
    }
    return true;
}

struct Component {
    double mz = 0;
    double weight = 0;     // probability
    double varMz = 0;      // spread of the isotopologues it stands for, (m/z)^2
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
constexpr double kFineThreshold = 1e-7;    // isotopologues summed into a profile
constexpr double kPartsThreshold = 1e-3;   // isotopologues named in the centroids of a binned profile
constexpr double kMaxProfileIsotopologues = 2e6;
constexpr double kMaxFineBins = 2e5;          // bins of sigma / 2 over the whole pattern
constexpr double kMaxPartsIsotopologues = 2e4;  // beyond, no isotopologue makes 1 % of a centroid

// One stretch of the sampled curve: grid points first..first+values.size()-1.
struct Stretch {
    long long first = 0;
    std::vector<double> values;
};

// Samples the sum of Gaussians (area = weight) on the grid x = x0 + k step, only within
// kWindowSigmas of some component.
void SampleProfile(std::vector<Component>& comps, const ResolvingPower& power, double x0, double step,
                   std::vector<Stretch>& stretches, std::vector<double>& sigmas) {
    std::sort(comps.begin(), comps.end(), [](const Component& a, const Component& b) { return a.mz < b.mz; });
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
    std::sort(byStart.begin(), byStart.end(), [&](size_t a, size_t b) { return ranges[a].first < ranges[b].first; });
    stretches.clear();
    std::vector<std::pair<long long, long long>> merged;
    for (const size_t i : byStart) {
        if (!merged.empty() && ranges[i].first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, ranges[i].second);
        } else {
            merged.push_back(ranges[i]);
        }
    }
    for (const auto& [a, b] : merged) stretches.push_back(Stretch{a, std::vector<double>(static_cast<size_t>(b - a + 1), 0.0)});
    for (size_t i = 0; i < comps.size(); ++i) {
        // the stretch holding this window
        auto it = std::upper_bound(merged.begin(), merged.end(), ranges[i].first,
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
    return static_cast<size_t>(std::upper_bound(valleys.begin(), valleys.end(), mz) - valleys.begin());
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
        std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(keep), list.end(), std::greater<>());
        double covered = 0;
        for (size_t j = 0; j < keep && areas[c] > 0; ++j) {
            const double share = list[j].first / areas[c];
            if (share < 0.01 || covered >= 0.9) break;
            covered += share;
            centroids[c].parts.push_back(CentroidPart{fine.Composition(list[j].second), std::min(share, 1.0)});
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
    const WorkProgress fineProgress = progress ? WorkProgress([&](double f) { return progress(0.5 + 0.2 * f); })
                                               : WorkProgress();
    const auto fineAt = [&](double threshold, double cap) {
        std::string ignored;
        const HighResOutcome outcome = ComputeFineStructureCapped(
            counts, FineLimit{FineLimitKind::Threshold, threshold}, fine, ignored, fineProgress, static_cast<size_t>(cap));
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
        if (fineAt(kPartsThreshold, kMaxPartsIsotopologues) == HighResOutcome::Cancelled) return cancelled();
    } else {
        if (fineEstimate <= kMaxProfileIsotopologues &&
            fineAt(kFineThreshold, kMaxProfileIsotopologues) == HighResOutcome::Cancelled) {
            return cancelled();
        }
        if (haveFine) {
            out.method = ProfileMethod::Isotopologues;
            comps.clear();
            comps.reserve(fine.Peaks().size());
            for (const Isotopologue& p : fine.Peaks()) comps.push_back(Component{ToMz(p.mass, charge), p.probability, 0});
        } else {
            // too many isotopologues to sum one by one: bins of half a standard deviation
            out.method = ProfileMethod::Binned;
            const double spanDa = (comps.back().mz - comps.front().mz) * z + 1;
            if (spanDa / (sigmaLow * z / 2) > kMaxFineBins) {
                error = "The resolving power is too high to model the profile of a molecule this large "
                        "(more than " + std::to_string(static_cast<long>(kMaxFineBins)) + " bins): lower it";
                return HighResOutcome::TooMany;
            }
            if (!BinFormula(models, sigmaLow * z / 2, nominal, origin, progress)) return cancelled();
            BinsToComponents(nominal, origin, charge, comps, 1e-12);
            if (fineAt(kPartsThreshold, kMaxPartsIsotopologues) == HighResOutcome::Cancelled) return cancelled();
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
        size_t i = static_cast<size_t>(std::upper_bound(mzs.begin(), mzs.end(), out.centroids[c].mz) - mzs.begin());
        const size_t end = static_cast<size_t>(std::lower_bound(mzs.begin(), mzs.end(), out.centroids[c + 1].mz) - mzs.begin());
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
