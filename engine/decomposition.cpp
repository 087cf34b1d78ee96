// SPDX-License-Identifier: MIT
#include "engine/decomposition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/tables.h"

namespace quarvex {

namespace {

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Digits at `pos` into `value`; false when there are none or the count passes the bound.
bool ReadRangeCount(std::string_view text, size_t& pos, int& value, bool& tooLarge) {
    tooLarge = false;
    const size_t start = pos;
    long long number = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        number = number * 10 + (text[pos] - '0');
        if (number > kMaxRangeCount) tooLarge = true;
        if (number > kMaxRangeCount) number = kMaxRangeCount + 1;
        ++pos;
    }
    value = static_cast<int>(number);
    return pos > start;
}

// 5963.337687 puts hydrogen at 6010.000 units and keeps the rounding errors of C, N, O, P
// and S small (Dührkop et al., "Faster mass decomposition", 2013).
constexpr double kHydrogenBlowUp = 5963.337687;
constexpr double kHydrogenMass = 1.007825032;

// Widest ERT residue window the minimum table answers; wider windows always pass the check
// (at ~6010 residues, 1024 units are 0.17 Da of tolerance).
constexpr int kMaxLogWindow = 10;
constexpr std::int64_t kUnreachable = std::numeric_limits<std::int32_t>::max();

// The light block's table: at most this many compositions (8 bytes each) and integer masses
// that fit 32 bits.
constexpr std::uint64_t kMaxLightEntries = 1u << 18;
constexpr std::int64_t kMaxLightMass = std::numeric_limits<std::uint32_t>::max();

}  // namespace

bool ParseElementRanges(std::string_view text, std::vector<ElementRange>& ranges,
                        std::string& error) {
    std::vector<ElementRange> result;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && IsSeparator(text[pos])) ++pos;
        if (pos >= text.size()) break;
        const size_t start = pos;
        while (pos < text.size() && !IsSeparator(text[pos])) ++pos;
        const std::string_view token = text.substr(start, pos - start);
        const std::string shown(token);
        size_t at = 0;
        if (!IsUpper(token[0])) {
            return Fail(error, "'" + shown + "' does not start with an element symbol (C0-60)");
        }
        ++at;
        while (at < token.size() && IsLower(token[at])) ++at;
        const std::string symbol(token.substr(0, at));
        const int element = FindElement(symbol);
        if (element == 0) return Fail(error, "'" + symbol + "' is not an element");
        ElementRange range;
        range.element = element;
        bool tooLarge = false;
        if (!ReadRangeCount(token, at, range.minCount, tooLarge)) {
            return Fail(error,
                        "'" + shown + "' needs a count or a range, as in " + symbol + "0-10");
        }
        range.maxCount = range.minCount;
        bool tooLargeMax = false;
        if (at < token.size() && token[at] == '-') {
            ++at;
            if (!ReadRangeCount(token, at, range.maxCount, tooLargeMax)) {
                return Fail(error, "'" + shown + "' needs a number after '-'");
            }
        }
        if (at != token.size()) {
            return Fail(error,
                        "'" + shown + "' is not an element with a range, as in " + symbol + "0-10");
        }
        if (tooLarge || tooLargeMax) {
            return Fail(error,
                        "'" + shown + "': counts go up to " + std::to_string(kMaxRangeCount));
        }
        if (range.minCount > range.maxCount) {
            return Fail(error, "'" + shown + "' is empty: " + std::to_string(range.minCount) +
                                   " is above " + std::to_string(range.maxCount));
        }
        for (const ElementRange& other : result) {
            if (other.element == element) return Fail(error, symbol + " is given twice");
        }
        if (static_cast<int>(result.size()) >= kMaxRangeElements) {
            return Fail(error, "more than " + std::to_string(kMaxRangeElements) + " elements");
        }
        result.push_back(range);
    }
    if (result.empty()) return Fail(error, "no element ranges (for example 'C0-60 H0-120')");
    ranges = std::move(result);
    return true;
}

std::string RangesText(std::span<const ElementRange> ranges) {
    std::string text;
    for (const ElementRange& range : ranges) {
        if (!text.empty()) text += ' ';
        text += ElementAt(range.element).symbol;
        text += std::to_string(range.minCount);
        if (range.maxCount != range.minCount) {
            text += '-';
            text += std::to_string(range.maxCount);
        }
    }
    return text;
}

struct MassDecomposer::Search {
    const std::function<bool(std::span<const int>)>& visit;
    std::vector<int> counts;
    long long steps = 0;
    long long maxSteps = 0;
    DecomposeOutcome outcome = DecomposeOutcome::Done;
};

bool MassDecomposer::Init(std::span<const double> masses, std::span<const ElementRange> ranges,
                          std::string& error) {
    if (masses.empty() || masses.size() != ranges.size()) {
        return Fail(error, "no elements to decompose into");
    }
    double lightest = 0;
    for (const double mass : masses) {
        if (!(mass > 0) || !std::isfinite(mass)) return Fail(error, "element mass is not positive");
        if (lightest == 0 || mass < lightest) lightest = mass;
    }
    m_masses.assign(masses.begin(), masses.end());
    m_minCounts.clear();
    m_minMass = 0;
    m_blowUp = kHydrogenBlowUp * (kHydrogenMass / lightest);
    m_errorLow = 0;
    m_errorHigh = 0;
    m_levels.clear();
    for (size_t i = 0; i < masses.size(); ++i) {
        Level level;
        level.mass = std::max<std::int64_t>(1, std::llround(m_blowUp * masses[i]));
        level.index = static_cast<int>(i);
        level.span = ranges[i].maxCount - ranges[i].minCount;
        const double rounding = static_cast<double>(level.mass) - m_blowUp * masses[i];
        m_errorLow += level.span * std::min(rounding, 0.0);
        m_errorHigh += level.span * std::max(rounding, 0.0);
        m_minCounts.push_back(ranges[i].minCount);
        m_minMass += ranges[i].minCount * masses[i];
        m_levels.push_back(level);
    }
    std::stable_sort(m_levels.begin(), m_levels.end(),
                     [](const Level& a, const Level& b) { return a.mass < b.mass; });
    std::int64_t below = 0;
    for (Level& level : m_levels) {
        level.maxBelow = below;
        below += level.span * level.mass;
    }
    BuildResidueTable();
    BuildLightTable();
    return true;
}

void MassDecomposer::BuildResidueTable() {
    // The extended residue table, one column per level, by the round-robin walk: a column
    // starts as a copy of the one before; for each residue class p modulo d = gcd(a, a_1)
    // the walk starts at the class's smallest entry and adds a, keeping the smaller of the
    // sum and the entry it lands on, a_1/d - 1 times. Entries saturate at kUnreachable
    // (about 360,000 Da), which the look-up treats as "may be reachable".
    const std::int64_t residues = m_levels.front().mass;
    m_residues = residues;
    const size_t levels = m_levels.size();
    std::vector<std::int64_t> ert(levels * static_cast<size_t>(residues), kUnreachable);
    ert[0] = 0;
    for (size_t l = 1; l < levels; ++l) {
        std::int64_t* column = &ert[l * residues];
        std::copy_n(&ert[(l - 1) * residues], residues, column);
        const std::int64_t a = m_levels[l].mass;
        const std::int64_t d = std::gcd(a, residues);
        for (std::int64_t p = 0; p < d; ++p) {
            std::int64_t n = kUnreachable;
            for (std::int64_t q = p; q < residues; q += d) n = std::min(n, column[q]);
            if (n >= kUnreachable) continue;
            for (std::int64_t step = 1; step < residues / d; ++step) {
                n = std::min(n + a, kUnreachable);
                const std::int64_t r = n % residues;
                n = std::min(n, column[r]);
                column[r] = n;
            }
        }
    }

    // Minimum over windows of residues (a sparse table), for the look-up over an interval.
    m_logSpan = 0;
    while (m_logSpan < kMaxLogWindow && (std::int64_t{2} << m_logSpan) <= residues) ++m_logSpan;
    const size_t layer = static_cast<size_t>(residues);
    m_minTable.assign(levels * (m_logSpan + 1) * layer, static_cast<std::int32_t>(kUnreachable));
    for (size_t l = 0; l < levels; ++l) {
        std::int32_t* base = &m_minTable[l * (m_logSpan + 1) * layer];
        for (size_t r = 0; r < layer; ++r)
            base[r] = static_cast<std::int32_t>(ert[l * residues + r]);
        for (int j = 1; j <= m_logSpan; ++j) {
            const std::int64_t half = std::int64_t{1} << (j - 1);
            std::int32_t* row = base + j * layer;
            const std::int32_t* previous = row - layer;
            for (std::int64_t r = 0; r + 2 * half <= residues; ++r) {
                row[r] = std::min(previous[r], previous[r + half]);
            }
        }
    }
}

void MassDecomposer::BuildLightTable() {
    // The light block: the lightest levels while their compositions number at most
    // kMaxLightEntries and their largest integer mass fits 32 bits.
    m_nLight = 0;
    std::uint64_t entries = 1;
    while (m_nLight < static_cast<int>(m_levels.size())) {
        const Level& next = m_levels[m_nLight];
        const std::uint64_t more = entries * (static_cast<std::uint64_t>(next.span) + 1);
        const std::int64_t top = next.maxBelow + next.span * next.mass;
        if (m_nLight > 0 && (more > kMaxLightEntries || top > kMaxLightMass)) break;
        if (m_nLight == 0 && top > kMaxLightMass) break;
        entries = more;
        ++m_nLight;
    }
    m_lightStart.clear();
    m_lightMass.clear();
    m_lightCounts.clear();
    if (m_nLight == 0) return;
    const Level& last = m_levels[m_nLight - 1];
    const std::int64_t maxMass = last.maxBelow + last.span * last.mass;
    // Four buckets per composition: about 18 units (0.003 Da) each with the default ranges,
    // narrower than a 5 ppm window at m/z 100, so a look-up reads few compositions outside it.
    m_lightBucket =
        std::max<std::int64_t>(1, maxMass / (4 * static_cast<std::int64_t>(entries)) + 1);
    const size_t buckets = static_cast<size_t>(maxMass / m_lightBucket) + 1;

    // Every composition by an odometer over the light levels, twice: count per bucket, then
    // place (a counting sort by bucket).
    const auto walk = [&](auto&& take) {
        std::vector<int> counts(m_nLight, 0);
        std::int64_t mass = 0;
        std::uint32_t code = 0;  // mixed radix, level 0 lowest
        while (true) {
            take(mass, code);
            int l = 0;
            std::uint32_t unit = 1;
            while (l < m_nLight && counts[l] == m_levels[l].span) {
                mass -= counts[l] * m_levels[l].mass;
                code -= counts[l] * unit;
                counts[l] = 0;
                unit *= static_cast<std::uint32_t>(m_levels[l].span + 1);
                ++l;
            }
            if (l == m_nLight) break;
            ++counts[l];
            mass += m_levels[l].mass;
            code += unit;
        }
    };
    m_lightStart.assign(buckets + 1, 0);
    walk([&](std::int64_t mass, std::uint32_t) { ++m_lightStart[mass / m_lightBucket + 1]; });
    for (size_t b = 1; b <= buckets; ++b) m_lightStart[b] += m_lightStart[b - 1];
    m_lightMass.resize(entries);
    m_lightCounts.resize(entries);
    std::vector<std::uint32_t> next(m_lightStart.begin(), m_lightStart.end() - 1);
    walk([&](std::int64_t mass, std::uint32_t code) {
        const std::uint32_t at = next[mass / m_lightBucket]++;
        m_lightMass[at] = static_cast<std::uint32_t>(mass);
        m_lightCounts[at] = code;
    });
}

bool MassDecomposer::Reachable(int level, std::int64_t low, std::int64_t high) const {
    if (high < 0) return false;
    low = std::max<std::int64_t>(low, 0);
    if (high - low + 1 > (std::int64_t{1} << m_logSpan) || high - low + 1 >= m_residues) {
        return true;
    }
    const std::int32_t* base =
        &m_minTable[static_cast<size_t>(level) * (m_logSpan + 1) * static_cast<size_t>(m_residues)];
    const auto minimum = [&](std::int64_t from, std::int64_t to) {  // inclusive, to >= from
        const std::int64_t width = to - from + 1;
        int j = 0;
        while ((std::int64_t{2} << j) <= width) ++j;
        const std::int32_t* row = base + j * m_residues;
        return std::min(row[from], row[to - (std::int64_t{1} << j) + 1]);
    };
    const std::int64_t from = low % m_residues;
    const std::int64_t to = high % m_residues;
    const std::int64_t smallest =
        from <= to ? minimum(from, to) : std::min(minimum(from, m_residues - 1), minimum(0, to));
    return smallest <= high || smallest >= kUnreachable;
}

bool MassDecomposer::VisitLight(Search& search, std::int64_t low, std::int64_t high) const {
    low = std::max<std::int64_t>(low, 0);
    const Level& top = m_levels[m_nLight - 1];
    high = std::min<std::int64_t>(high, top.maxBelow + top.span * top.mass);
    if (low > high) return true;
    const size_t first = m_lightStart[static_cast<size_t>(low / m_lightBucket)];
    const size_t end = m_lightStart[static_cast<size_t>(high / m_lightBucket) + 1];
    for (size_t e = first; e < end; ++e) {
        if (++search.steps > search.maxSteps) {
            search.outcome = DecomposeOutcome::TooMuchWork;
            return false;
        }
        const std::int64_t mass = m_lightMass[e];
        if (mass < low || mass > high) continue;
        std::uint32_t code = m_lightCounts[e];
        for (int l = 0; l < m_nLight; ++l) {
            const auto radix = static_cast<std::uint32_t>(m_levels[l].span + 1);
            const int index = m_levels[l].index;
            search.counts[index] = m_minCounts[index] + static_cast<int>(code % radix);
            code /= radix;
        }
        if (!search.visit(search.counts)) {
            search.outcome = DecomposeOutcome::Stopped;
            return false;
        }
    }
    return true;
}

bool MassDecomposer::Descend(Search& search, int level, std::int64_t low, std::int64_t high) const {
    if (level < m_nLight) return VisitLight(search, low, high);
    const Level& here = m_levels[level];
    std::int64_t first = 0;
    if (low > here.maxBelow) first = (low - here.maxBelow + here.mass - 1) / here.mass;
    const std::int64_t last = std::min<std::int64_t>(here.span, high / here.mass);
    for (std::int64_t c = first; c <= last; ++c) {
        if (++search.steps > search.maxSteps) {
            search.outcome = DecomposeOutcome::TooMuchWork;
            return false;
        }
        search.counts[here.index] = m_minCounts[here.index] + static_cast<int>(c);
        const std::int64_t restLow = low - c * here.mass;
        const std::int64_t restHigh = high - c * here.mass;
        if (level > 0 && !Reachable(level - 1, restLow, restHigh)) continue;
        if (level == 0) {
            if (!search.visit(search.counts)) {
                search.outcome = DecomposeOutcome::Stopped;
                return false;
            }
            continue;
        }
        if (!Descend(search, level - 1, restLow, restHigh)) return false;
    }
    return true;
}

DecomposeOutcome MassDecomposer::Decompose(double lowDa, double highDa,
                                           const std::function<bool(std::span<const int>)>& visit,
                                           long long maxSteps) const {
    if (m_levels.empty() || !(lowDa <= highDa)) return DecomposeOutcome::Done;
    const double restLow = lowDa - m_minMass;
    const double restHigh = highDa - m_minMass;
    if (restHigh < 0) return DecomposeOutcome::Done;
    // Beyond 10^15 units (about 1.7 x 10^11 Da) the integer masses would lose exactness.
    if (!(m_blowUp * restHigh < 1e15)) return DecomposeOutcome::TooMuchWork;
    const auto low = static_cast<std::int64_t>(std::floor(m_blowUp * restLow + m_errorLow)) - 1;
    const auto high = static_cast<std::int64_t>(std::ceil(m_blowUp * restHigh + m_errorHigh)) + 1;
    Search search{visit, m_minCounts, 0, maxSteps, DecomposeOutcome::Done};
    Descend(search, static_cast<int>(m_levels.size()) - 1, std::max<std::int64_t>(low, 0), high);
    return search.outcome;
}

}  // namespace quarvex
