// SPDX-License-Identifier: MIT
#include "engine/isotope_pattern.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <numeric>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/numbers.h"
#include "engine/tables.h"

namespace quarvex {

float ReadIntensityLimit(const char* text) {
    // Calculations in a row nearly always share one limit text: keep the last one read.
    thread_local std::string lastText;
    thread_local float lastLimit = 0;
    thread_local bool known = false;
    if (known && lastText == text) return lastLimit;
    float limit = static_cast<float>(TextToDouble(text));
    if (limit > 0) limit = limit / kLimitDivisor;
    lastText = text;
    lastLimit = limit;
    known = true;
    return limit;
}

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The convolution works on its own copy of the two lists, one column per field, and writes
// the finished pattern into the caller's list at the end. Between atom steps a peak's minMass
// and maxMass equal its mass and its spread is 0, so only mass, intensity and the merge count
// are kept; the merge count only matters for the last atom step, which the finished pattern
// comes from (every step creates its peaks with a count of 0).
struct PeakColumns {
    // mass[-1] and mass[count] hold -inf and +inf while the list is a step's target, so that
    // the searches below need no bounds checks.
    double massStore[kPeakListCapacity + 2];
    float intensity[kPeakListCapacity];
    float merges[kPeakListCapacity];
    std::int32_t created[kPeakListCapacity];  // creation index of the peak at each position

    double* Mass() { return massStore + 1; }
    const double* Mass() const { return massStore + 1; }
};

struct Workspace {
    PeakColumns columns[2];
};

// One workspace per thread, made on first use and kept: a calculation touches only the
// entries its lists use.
Workspace* ThreadWorkspace() {
    thread_local std::unique_ptr<Workspace> workspace;
    if (!workspace) workspace.reset(new (std::nothrow) Workspace);
    return workspace.get();
}

// The merge step of candidate (k, p) into a peak at `mass` (!= k) holding `intensity`, with
// the peak's minMass and maxMass equal to its mass as they are between merges: the new mass
// is the mean of the old mass and k, weighted by the peak's intensity before the step and by
// p. The spread is rounded to single precision before it is used, as the peak stores it. Two
// intensities that have both underflowed to 0 would give 0/0: the mass then stays where it
// was.
inline double MergedMass(double mass, float intensity, double k, float p) {
    const bool above = k > mass;  // k becomes maxMass, else minMass
    const double low = above ? mass : k;
    const float spread = static_cast<float>(above ? k - mass : mass - k);
    const double h = above ? p : intensity;
    const double u = above ? intensity : p;
    if (h + u != 0) return low + static_cast<double>(spread) * h / (h + u);
    return mass;
}

enum class StepEnd {
    InOrder,    // the target's positions are its creation order
    Shuffled,   // positions are in mass order only; `created` maps them to creation order
    Full,       // a peak beyond the list's capacity was needed
    NotANumber  // a merge made a mass NaN (an intensity overflowed): redo the step plainly
};

#if defined(__SSE2__)
// Two candidates at a time in SSE2 registers (every x86-64 processor has them); elsewhere
// one at a time.

// (__m128i accesses may alias any type.)
inline __m128 LoadTwoFloats(const float* from) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
}
inline void StoreTwoFloats(float* to, __m128 v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_castps_si128(v));
}
inline bool Both(__m128d mask) { return _mm_movemask_pd(mask) == 3; }
// mask ? a : b, lane by lane.
inline __m128d Select(__m128d mask, __m128d a, __m128d b) {
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}
#endif

// The target of one atom step, held sorted by mass, so that the merge partner of a candidate
// at mass k -- the most recently created peak whose mass lies strictly within 0.4 of k, what a
// backward scan through the target in creation order would find -- is found with a cursor:
// b is the last position whose peak's lower window edge (mass - 0.4) lies below k, the peaks
// in the window are the positions from b down to the first whose upper edge (mass + 0.4) is
// not above k, and both edges rise with the mass as the rounded sums do. Candidates of one
// isotope arrive in nearly ascending mass, so the cursor moves by about one position per
// candidate.
//
// As long as every peak is created above all others and no merge moves a peak past a
// neighbour, the positions are the creation order and the partner is simply the peak at b;
// the first exception sets `shuffled`, and from then on the creation indices decide.
template <bool kCountMerges>
class SortedTarget {
  public:
    explicit SortedTarget(PeakColumns& columns)
        : m_mass(columns.Mass()),
          m_intensity(columns.intensity),
          m_merges(columns.merges),
          m_created(columns.created) {
        m_mass[-1] = -kInfinity;
        m_mass[0] = kInfinity;
    }

    int Count() const { return m_count; }
    bool Shuffled() const { return m_shuffled; }

    // One isotope (mass m, abundance a) against the source's kept range.
    StepEnd AddIsotope(const double* sourceMass, const float* sourceIntensity, int first, int end,
                       double m, float a) {
        int b = -1;
        int j = first;
#if defined(__SSE2__)
        const __m128d mPair = _mm_set1_pd(m);
        const __m128 aPair = _mm_set1_ps(a);
        if (j < end && !m_shuffled) {
            // The first candidate's partner is usually a few positions up (the isotope's mass
            // difference to the first one): move the cursor to just below it, so that the
            // pairs can start with it.
            const double k = sourceMass[j] + m;
            while (m_mass[b + 1] - kMergeWindow < k) ++b;
            if (b >= 0) --b;
        }
#endif
        while (j < end) {
#if defined(__SSE2__)
            // Two candidates at a time, as long as they follow the common pattern.
            if (!m_shuffled) {
                while (end - j >= 2 && b + 3 <= m_count &&
                       MergePair(sourceMass + j, sourceIntensity + j, mPair, aPair, b)) {
                    b += 2;
                    j += 2;
                }
                while (end - j >= 2 && b + 1 == m_count && m_count + 2 <= kPeakListCapacity &&
                       CreatePair(sourceMass + j, sourceIntensity + j, mPair, aPair)) {
                    b += 2;
                    j += 2;
                }
                if (j == end) break;
            }
#endif
            const StepEnd placed = Place(sourceMass[j] + m, sourceIntensity[j] * a, b);
            if (placed != StepEnd::InOrder) return placed;
            ++j;
        }
        return StepEnd::InOrder;
    }

  private:
    // The last position x in [-1, count) whose lower window edge lies below k
    // (mass[x] - 0.4 < k, true for a prefix of the positions), found from the cursor b.
    // Usually one step away; after a jump (a shuffled source in creation order is not in
    // mass order) a galloping search keeps the cost logarithmic instead of linear.
    static int SeekWindow(const double* mass, int count, int b, double k) {
        const auto below = [&](int x) { return mass[x] - kMergeWindow < k; };
        int lo;  // below(lo)
        int hi;  // !below(hi)
        if (below(b + 1)) {
            lo = b + 1;
            hi = count;  // the +inf sentinel
            for (int step = 1; lo + step < count; step *= 2) {
                if (!below(lo + step)) {
                    hi = lo + step;
                    break;
                }
                lo += step;
            }
        } else {
            hi = b + 1;
            lo = -1;  // the -inf sentinel
            for (int step = 1; hi - step > -1; step *= 2) {
                if (below(hi - step)) {
                    lo = hi - step;
                    break;
                }
                hi -= step;
            }
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (below(mid)) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        return lo;
    }

    // One candidate, any case. Returns InOrder when placed.
    StepEnd Place(double k, float p, int& b) {
        double* const mass = m_mass;
        b = SeekWindow(mass, m_count, b, k);

        if (k < mass[b] + kMergeWindow) {
            int q = b;
            if (m_shuffled) {
                for (int r = b - 1; k < mass[r] + kMergeWindow; --r) {
                    if (m_created[r] > m_created[q]) q = r;
                }
            }
            const double old = mass[q];
            if (old == k) {
                m_intensity[q] = m_intensity[q] + p;
                return StepEnd::InOrder;
            }
            const double moved = MergedMass(old, m_intensity[q], k, p);
            mass[q] = moved;
            m_intensity[q] = m_intensity[q] + p;
            if constexpr (kCountMerges) m_merges[q] += 1;
            if (!(mass[q - 1] <= moved && moved <= mass[q + 1])) {
                if (std::isnan(moved)) return StepEnd::NotANumber;
                m_shuffled = true;
                Reposition(mass, m_intensity, m_merges, m_created, q);
            }
            return StepEnd::InOrder;
        }

        // No partner: a new peak, at position b + 1 to keep the mass order.
        if (m_count == kPeakListCapacity) return StepEnd::Full;
        ++b;
        if (b != m_count) {
            m_shuffled = true;
            OpenGap(mass, m_intensity, m_merges, m_created, m_count, b);
        } else {
            mass[b + 1] = kInfinity;
        }
        mass[b] = k;
        m_intensity[b] = p;
        if constexpr (kCountMerges) m_merges[b] = 0;
        m_created[b] = m_count;
        ++m_count;
        return StepEnd::InOrder;
    }

#if defined(__SSE2__)
    // Candidates k0, k1 that each move the cursor by exactly one position, onto the peaks at
    // b + 1 and b + 2, and merge there without moving past a neighbour: both merges at once.
    // Everything is checked on the values that the one-by-one path would see; returns false,
    // changing nothing, when the pair does not fit.
    bool MergePair(const double* sourceMass, const float* sourceIntensity, __m128d m, __m128 a,
                   int b) {
        const __m128d window = _mm_set1_pd(kMergeWindow);
        const __m128d k = _mm_add_pd(_mm_loadu_pd(sourceMass), m);
        const __m128d old = _mm_loadu_pd(m_mass + b + 1);
        const __m128d next = _mm_loadu_pd(m_mass + b + 2);
        const __m128d inWindow = _mm_and_pd(_mm_cmplt_pd(_mm_sub_pd(old, window), k),
                                            _mm_cmplt_pd(k, _mm_add_pd(old, window)));
        const __m128d fits = _mm_andnot_pd(_mm_cmplt_pd(_mm_sub_pd(next, window), k), inWindow);
        if (!Both(fits)) return false;

        const __m128 p = _mm_mul_ps(LoadTwoFloats(sourceIntensity), a);
        const __m128 intensity = LoadTwoFloats(m_intensity + b + 1);
        const __m128d pWide = _mm_cvtps_pd(p);
        const __m128d intensityWide = _mm_cvtps_pd(intensity);
        // MergedMass, lane by lane. |k - old| is the larger mass minus the smaller one either
        // way, and h + u is the same sum of the two intensities in either order.
        const __m128d above = _mm_cmplt_pd(old, k);
        const __m128d low = _mm_min_pd(old, k);  // old < k ? old : k
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
        const __m128d spread =
            _mm_cvtps_pd(_mm_cvtpd_ps(_mm_and_pd(_mm_sub_pd(k, old), magnitude)));
        const __m128d h = Select(above, pWide, intensityWide);
        const __m128d sum = _mm_add_pd(pWide, intensityWide);
        // A lane whose sum is 0 divides 0 by 0 here and keeps its old mass below. A lane with
        // k == old gets low + 0, its old mass, as adding the intensity alone leaves it.
        const __m128d merged = _mm_add_pd(low, _mm_div_pd(_mm_mul_pd(spread, h), sum));
        const __m128d moved = Select(_mm_cmpneq_pd(sum, _mm_setzero_pd()), merged, old);

        const __m128d before = _mm_unpacklo_pd(_mm_load_sd(m_mass + b), moved);
        if (!Both(_mm_and_pd(_mm_cmple_pd(before, moved), _mm_cmple_pd(moved, next)))) {
            return false;
        }

        _mm_storeu_pd(m_mass + b + 1, moved);
        StoreTwoFloats(m_intensity + b + 1, _mm_add_ps(intensity, p));
        if constexpr (kCountMerges) {
            const int same = _mm_movemask_pd(_mm_cmpeq_pd(k, old));
            m_merges[b + 1] += (same & 1) != 0 ? 0.0f : 1.0f;
            m_merges[b + 2] += (same & 2) != 0 ? 0.0f : 1.0f;
        }
        return true;
    }

    // Candidates k0, k1 with no partner, each above the window of the highest peak (the
    // cursor standing on it): two new peaks at the top.
    bool CreatePair(const double* sourceMass, const float* sourceIntensity, __m128d m, __m128 a) {
        const int c = m_count;
        const __m128d k = _mm_add_pd(_mm_loadu_pd(sourceMass), m);
        const __m128d below = _mm_unpacklo_pd(_mm_load_sd(m_mass + c - 1), k);
        if (!Both(_mm_cmpnlt_pd(k, _mm_add_pd(below, _mm_set1_pd(kMergeWindow))))) return false;

        _mm_storeu_pd(m_mass + c, k);
        m_mass[c + 2] = kInfinity;
        StoreTwoFloats(m_intensity + c, _mm_mul_ps(LoadTwoFloats(sourceIntensity), a));
        if constexpr (kCountMerges) m_merges[c] = m_merges[c + 1] = 0;
        m_created[c] = c;
        m_created[c + 1] = c + 1;
        m_count = c + 2;
        return true;
    }
#endif

    // The peak at q moved past a neighbour: restore the mass order. (Out of line, as the
    // insertion below, so that the common path keeps its state in registers.)
    [[gnu::noinline]] static void Reposition(double* mass, float* intensity, float* merges,
                                             std::int32_t* created, int q) {
        const auto swapWithNext = [&](int at) {
            std::swap(mass[at], mass[at + 1]);
            std::swap(intensity[at], intensity[at + 1]);
            if constexpr (kCountMerges) std::swap(merges[at], merges[at + 1]);
            std::swap(created[at], created[at + 1]);
        };
        while (mass[q - 1] > mass[q]) swapWithNext(--q);
        while (mass[q + 1] < mass[q]) swapWithNext(q++);
    }

    // Makes room at position `at` below the top of `count` peaks.
    [[gnu::noinline]] static void OpenGap(double* mass, float* intensity, float* merges,
                                          std::int32_t* created, int count, int at) {
        const auto tail = static_cast<size_t>(count - at);
        std::memmove(mass + at + 1, mass + at, (tail + 1) * sizeof *mass);  // with +inf
        std::memmove(intensity + at + 1, intensity + at, tail * sizeof *intensity);
        if constexpr (kCountMerges) {
            std::memmove(merges + at + 1, merges + at, tail * sizeof *merges);
        }
        std::memmove(created + at + 1, created + at, tail * sizeof *created);
    }

    double* const m_mass;
    float* const m_intensity;
    float* const m_merges;
    std::int32_t* const m_created;
    int m_count = 0;
    bool m_shuffled = false;
};

// One atom step from the kept range of `source` (creation order) into `target`.
template <bool kCountMerges>
StepEnd SortedStep(const PeakColumns& source, int first, int end, const ElementEntry& element,
                   PeakColumns& target, int& count) {
    SortedTarget<kCountMerges> sorted(target);
    for (int i = 0; i < element.isotopeCount; ++i) {
        const StepEnd added =
            sorted.AddIsotope(source.Mass(), source.intensity, first, end, element.isotopes[i].mass,
                              element.isotopes[i].abundance);
        if (added != StepEnd::InOrder) return added;
    }
    count = sorted.Count();
    return sorted.Shuffled() ? StepEnd::Shuffled : StepEnd::InOrder;
}

// One atom step exactly as written: the target in creation order, searched backwards from
// the newest peak. Only used once a peak's mass has become NaN (which takes an intensity
// beyond the single-precision range), since such a peak can no longer be placed in mass
// order; it is never again a merge partner.
StepEnd PlainStep(const PeakColumns& source, int first, int end, const ElementEntry& element,
                  PeakColumns& target, int& count) {
    const double* const sourceMass = source.Mass();
    double* const mass = target.Mass();
    float* const intensity = target.intensity;
    float* const merges = target.merges;
    int c = 0;
    for (int i = 0; i < element.isotopeCount; ++i) {
        const double m = element.isotopes[i].mass;
        const float a = element.isotopes[i].abundance;
        for (int j = first; j < end; ++j) {
            const double k = sourceMass[j] + m;
            const float p = source.intensity[j] * a;
            int t = c - 1;
            while (t >= 0 && !(mass[t] - kMergeWindow < k && k < mass[t] + kMergeWindow)) --t;
            if (t < 0) {
                if (c == kPeakListCapacity) return StepEnd::Full;
                mass[c] = k;
                intensity[c] = p;
                merges[c] = 0;
                ++c;
            } else if (mass[t] == k) {
                intensity[t] = intensity[t] + p;
            } else {
                mass[t] = MergedMass(mass[t], intensity[t], k, p);
                merges[t] += 1;
                intensity[t] = intensity[t] + p;
            }
        }
    }
    count = c;
    return StepEnd::InOrder;
}

// Puts a shuffled step's peaks into creation order in `into`.
void ToCreationOrder(const PeakColumns& from, int count, bool withMerges, PeakColumns& into) {
    const double* const mass = from.Mass();
    double* const intoMass = into.Mass();
    for (int q = 0; q < count; ++q) {
        const std::int32_t at = from.created[q];
        intoMass[at] = mass[q];
        into.intensity[at] = from.intensity[q];
        if (withMerges) into.merges[at] = from.merges[q];
    }
}

}  // namespace

long long EstimatePeakCount(std::span<const ElementCount> counts, float limit,
                            const IsotopeTable& table) {
    double atoms = 0;
    double variance = 0;  // Da^2
    double below = 0;     // Da from the lightest molecule to the mean
    double above = 0;     // Da from the mean to the heaviest molecule
    double logTotal = 0;  // ln of the total probability (abundances need not sum to 1)
    double span = 0;      // whole Da from the lightest to the heaviest molecule
    long long step = 0;   // greatest common divisor of the whole isotope spacings
    for (const ElementCount& ec : counts) {
        if (ec.count <= 0) continue;
        const ElementEntry& element = table.Row(ec.element);
        const double n = ec.count;
        atoms += n;
        double sum = 0;
        double moment = 0;
        double lightest = element.isotopes[0].mass;
        double heaviest = lightest;
        for (int i = 0; i < element.isotopeCount; ++i) {
            const IsotopeEntry& isotope = element.isotopes[i];
            sum += isotope.abundance;
            moment += isotope.abundance * isotope.mass;
            lightest = std::min(lightest, isotope.mass);
            heaviest = std::max(heaviest, isotope.mass);
            step =
                std::gcd(step, std::llabs(std::llround(isotope.mass - element.isotopes[0].mass)));
        }
        if (!(sum > 0)) continue;
        const double mean = moment / sum;
        double spread = 0;
        for (int i = 0; i < element.isotopeCount; ++i) {
            const double d = element.isotopes[i].mass - mean;
            spread += element.isotopes[i].abundance * d * d;
        }
        variance += n * spread / sum;
        below += n * (mean - lightest);
        above += n * (heaviest - mean);
        logTotal += n * std::log(sum);
        span += n * std::round(heaviest - lightest);
    }
    if (atoms == 0) return 0;
    if (step == 0) return 1;  // no element with two isotopes: one peak
    const double g = static_cast<double>(step);
    const auto peaksOver = [&](double width) {
        return static_cast<long long>(std::min(std::floor(width / g), 1e15)) + 1;
    };
    if (!(limit >= 0) || limit >= 1) return peaksOver(span);

    const double threshold = limit > 0 ? limit : std::numeric_limits<float>::denorm_min();
    const double sigma = std::sqrt(variance);
    const double logTallest =
        std::log(g) + logTotal - std::log(sigma * std::sqrt(2 * std::numbers::pi));
    if (logTallest > std::log(static_cast<double>(std::numeric_limits<float>::max()))) return 0;
    const double headroom = logTallest - std::log(threshold);  // ln(tallest / limit)
    if (!(headroom > 0)) return 0;
    double z = std::sqrt(2 * headroom);
    for (int i = 0; i < 30; ++i) {  // z = sqrt(2 ln(tallest / (limit F(z)))), a contraction
        const double trimming = std::max(1.0, 1.3 * std::sqrt(atoms) / z);
        const double left = headroom - std::log(trimming);
        if (!(left > 0)) return 0;  // the limit too near the tallest peak for the model
        z = std::sqrt(2 * left);
    }
    const double reach = z * sigma;
    return peaksOver(std::min(reach, below) + std::min(reach, above));
}

ConvolutionResult ConvolveIsotopes(std::span<const ElementCount> counts, float limit,
                                   IsotopePeak* const lists[2], const AtomProgress& progress,
                                   const IsotopeTable& table) {
    lists[0][0] = IsotopePeak{};  // the empty molecule, as the first source
    // A pattern far beyond the lists' capacity is refused before the long convolution that
    // would end in the same message.
    if (EstimatePeakCount(counts, limit, table) >= kRefusePeakEstimate) {
        return {ConvolutionOutcome::TooManyPeaks, 0, 0};
    }
    Workspace* const workspace = ThreadWorkspace();
    if (workspace == nullptr) return {ConvolutionOutcome::OutOfMemory, 0, 0};
    PeakColumns* source = &workspace->columns[0];
    PeakColumns* target = &workspace->columns[1];
    source->Mass()[0] = 0;
    source->intensity[0] = 1;
    int sourceList = 0;
    int first = 0;
    int end = 1;
    int nPeaks = 0;

    long long totalAtoms = 0;
    for (const ElementCount& ec : counts) {
        if (ec.count > 0) totalAtoms += ec.count;
    }
    long long atomsDone = 0;
    long long work = 0;
    long long nextReport = kProgressWork;
    bool plain = false;  // a NaN mass has appeared: the remaining steps run as written

    for (const ElementCount& ec : counts) {
        if (ec.count <= 0) continue;
        const ElementEntry& element = table.Row(ec.element);
        for (std::int32_t atom = 0; atom < ec.count; ++atom) {
            if (work >= nextReport) {
                nextReport = work + kProgressWork;
                if (progress && !progress(atomsDone, totalAtoms)) {
                    return {ConvolutionOutcome::Cancelled, sourceList, 0};
                }
            }
            work += static_cast<long long>(element.isotopeCount) * (end - first);
            const bool lastStep = atomsDone + 1 == totalAtoms;
            int c = 0;
            StepEnd step = StepEnd::NotANumber;
            if (!plain) {
                step = lastStep ? SortedStep<true>(*source, first, end, element, *target, c)
                                : SortedStep<false>(*source, first, end, element, *target, c);
            }
            if (step == StepEnd::NotANumber) {
                plain = true;
                step = PlainStep(*source, first, end, element, *target, c);
            }
            if (step == StepEnd::Full) return {ConvolutionOutcome::TooManyPeaks, sourceList, 0};
            if (step == StepEnd::Shuffled) {
                ToCreationOrder(*target, c, lastStep, *source);  // the source is used up
            } else {
                std::swap(source, target);
            }

            // The new list is `source` now, in creation order.
            const float* const intensity = source->intensity;
            first = 0;
            end = c;
            if (c > kPruneAbove) {
                int lo = 0;
                while (lo < c && !(intensity[lo] > limit)) ++lo;
                if (lo < c) {  // with no peak above the limit the step keeps its whole list
                    int hi = c - 1;
                    while (!(intensity[hi] > limit)) --hi;
                    first = lo;
                    end = hi + 1;
                }
            }
            nPeaks = end;
            sourceList ^= 1;
            ++atomsDone;
        }
    }

    IsotopePeak* const finished = lists[sourceList];
    const double* const mass = source->Mass();
    for (int i = 0; i < nPeaks; ++i) {
        IsotopePeak& peak = finished[i];
        peak.mass = peak.minMass = peak.maxMass = mass[i];
        peak.intensity = source->intensity[i];
        peak.mergeCount = source->merges[i];
        peak.spread = 0;
    }
    return {ConvolutionOutcome::Done, sourceList, nPeaks};
}

void ScalePeaks(IsotopePeak* peaks, int nPeaks) {
    float largest = 0;
    for (int i = 0; i < nPeaks; ++i) {
        if (peaks[i].intensity > largest) largest = peaks[i].intensity;
    }
    for (int i = 0; i < nPeaks; ++i) {
        peaks[i].intensity = (peaks[i].intensity / largest) * kPercentScale;
    }
}

}  // namespace quarvex
