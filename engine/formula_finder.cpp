// SPDX-License-Identifier: MIT
#include "engine/formula_finder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/centroids.h"
#include "engine/expansion.h"
#include "engine/numbers.h"
#include "engine/tables.h"
#include "engine/terms.h"

namespace quarvex {

namespace {

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

}  // namespace

bool MakeFinderIon(const Ion& ion, FinderIon& out, std::string& error) {
    FinderIon result;
    result.neutral = false;
    result.multiplier = ion.multiplier;
    result.charge = ion.charge;
    result.text = IonText(ion);
    for (const IonTerm& term : ion.terms) {
        TermList terms;
        std::string working = term.formula;
        std::string expanded;
        ExpandFormula(working, terms, expanded);
        if (!terms.Dropped().empty()) {
            return Fail(error, "'" + terms.Dropped().front() + "' in the ion is not an element");
        }
        if (terms.Empty()) return Fail(error, "no element in '" + term.formula + "' of the ion");
        for (const FormulaTerm& formulaTerm : terms.Terms()) {
            const int element = FindElement(formulaTerm.symbol);
            const long long change =
                static_cast<long long>(term.sign) * term.count * formulaTerm.count;
            if (std::llabs(change) > kMaxRangeCount) return Fail(error, "the ion is too large");
            auto found = std::find_if(result.adduct.begin(), result.adduct.end(),
                                      [&](const ElementCount& c) { return c.element == element; });
            if (found == result.adduct.end()) {
                result.adduct.push_back(ElementCount{element, 0});
                found = result.adduct.end() - 1;
            }
            found->count += static_cast<std::int32_t>(change);
        }
    }
    for (const ElementCount& count : result.adduct) {
        result.adductMass += count.count * ElementAt(count.element).mostAbundantMass;
    }
    out = std::move(result);
    return true;
}

bool FormulaFinder::Init(const FinderOptions& options, std::string& error) {
    FinderOptions checked = options;
    if (checked.ranges.empty() && !ParseElementRanges(kDefaultRanges, checked.ranges, error)) {
        return false;
    }
    const double bound = checked.bToleranceInMda ? kMaxFinderMda : kMaxFinderPpm;
    if (!(checked.tolerance >= 0 && checked.tolerance <= bound)) {
        return Fail(error, "tolerance out of range");
    }
    m_masses.clear();
    for (const ElementRange& range : checked.ranges) {
        m_masses.push_back(ElementAt(range.element).mostAbundantMass);
    }
    if (!m_decomposer.Init(m_masses, checked.ranges, error)) return false;

    // Hill order: C, then H, then the others alphabetically (applied when C is present).
    m_hillOrder.resize(checked.ranges.size());
    for (size_t i = 0; i < m_hillOrder.size(); ++i) m_hillOrder[i] = static_cast<int>(i);
    const auto rank = [&](int i) {
        const char* symbol = ElementAt(checked.ranges[i].element).symbol;
        return std::strcmp(symbol, "C") == 0 ? 0 : std::strcmp(symbol, "H") == 0 ? 1 : 2;
    };
    std::sort(m_hillOrder.begin(), m_hillOrder.end(), [&](int a, int b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return std::strcmp(ElementAt(checked.ranges[a].element).symbol,
                           ElementAt(checked.ranges[b].element).symbol) < 0;
    });
    m_alphabeticalOrder = m_hillOrder;
    std::sort(m_alphabeticalOrder.begin(), m_alphabeticalOrder.end(), [&](int a, int b) {
        return std::strcmp(ElementAt(checked.ranges[a].element).symbol,
                           ElementAt(checked.ranges[b].element).symbol) < 0;
    });
    m_nCarbon = -1;
    for (size_t i = 0; i < checked.ranges.size(); ++i) {
        if (std::strcmp(ElementAt(checked.ranges[i].element).symbol, "C") == 0) {
            m_nCarbon = static_cast<int>(i);
        }
    }
    m_options = std::move(checked);
    return true;
}

double FormulaFinder::ToleranceAt(double targetMz) const {
    return m_options.bToleranceInMda ? m_options.tolerance / 1000.0
                                     : targetMz * m_options.tolerance / 1e6;
}

double FormulaFinder::IonMz(std::span<const int> counts, const FinderIon& ion) const {
    double mass = 0;
    for (size_t i = 0; i < m_masses.size(); ++i) mass += counts[i] * m_masses[i];
    if (ion.neutral) return mass;
    return MassToCharge(ion.multiplier * mass + ion.adductMass, ion.charge);
}

bool FormulaFinder::IonPossible(std::span<const int> counts, const FinderIon& ion) const {
    for (const ElementCount& change : ion.adduct) {
        if (change.count >= 0) continue;
        long long have = 0;
        for (size_t i = 0; i < m_options.ranges.size(); ++i) {
            if (m_options.ranges[i].element == change.element) have = counts[i];
        }
        if (have * ion.multiplier + change.count < 0) return false;
    }
    return true;
}

FindOutcome FormulaFinder::Find(double targetMz, const FinderIon& ion,
                                std::vector<FinderCandidate>& found, std::string& message) const {
    found.clear();
    const double tolerance = ToleranceAt(targetMz);
    // The neutral mass window of M, a little wider than the m/z window (the exact test on
    // each composition's m/z below decides).
    double low = targetMz - tolerance;
    double high = targetMz + tolerance;
    if (!ion.neutral) {
        const double z = std::abs(ion.charge);
        const double electrons = ion.charge * kElectronMass;
        low = (low * z + electrons - ion.adductMass) / ion.multiplier;
        high = (high * z + electrons - ion.adductMass) / ion.multiplier;
    }
    const double margin = 1e-6 + 1e-9 * std::fabs(high);
    low -= margin;
    high += margin;

    const size_t elements = m_options.ranges.size();
    std::vector<ElementCount> molecule(elements);
    for (size_t i = 0; i < elements; ++i) molecule[i].element = m_options.ranges[i].element;
    size_t compositions = 0;
    bool tooMany = false;
    const auto visit = [&](std::span<const int> counts) {
        const double mz = IonMz(counts, ion);
        if (!(std::fabs(mz - targetMz) <= tolerance)) return true;
        // Compositions outside the window cost search steps, which the decomposition bounds.
        if (++compositions > m_options.maxCandidates) {
            tooMany = true;
            return false;
        }
        bool any = false;
        for (size_t i = 0; i < elements; ++i) {
            molecule[i].count = counts[i];
            any = any || counts[i] > 0;
        }
        if (!any || !IonPossible(counts, ion)) return true;
        if (!CheckFormulaRules(molecule, m_options.rules)) return true;
        FinderCandidate candidate;
        const bool carbon = m_nCarbon >= 0 && counts[m_nCarbon] > 0;
        // Hill order; without carbon every element alphabetically, H among them.
        const std::vector<int>& order = carbon ? m_hillOrder : m_alphabeticalOrder;
        for (const int i : order) {
            if (counts[i] == 0) continue;
            candidate.counts.push_back(molecule[i]);
            candidate.formula += ElementAt(molecule[i].element).symbol;
            if (counts[i] != 1) candidate.formula += std::to_string(counts[i]);
        }
        candidate.mz = mz;
        candidate.errorPpm = (targetMz - mz) / mz * 1e6;
        candidate.rdbe = Rdbe(molecule);
        found.push_back(std::move(candidate));
        return true;
    };
    const DecomposeOutcome outcome = m_decomposer.Decompose(low, high, visit, m_options.maxSteps);
    if (tooMany || outcome == DecomposeOutcome::TooMuchWork) {
        found.clear();
        message = tooMany ? "more than " + std::to_string(m_options.maxCandidates) +
                                " formulas before the rules; the search was cut and nothing "
                                "is listed"
                          : "the search took more than " + std::to_string(m_options.maxSteps) +
                                " steps and was cut; nothing is listed";
        return FindOutcome::TooMany;
    }
    SortBestFirst(found);
    if (m_options.maxResults > 0 && found.size() > m_options.maxResults) {
        found.resize(m_options.maxResults);
    }
    return FindOutcome::Done;
}

namespace {

// The ion's composition: multiplier x M + the adduct, elements of count 0 left out.
std::vector<ElementCount> IonCounts(const std::vector<ElementCount>& molecule,
                                    const FinderIon& ion) {
    std::vector<ElementCount> counts;
    for (ElementCount c : molecule) {
        c.count *= ion.multiplier;
        counts.push_back(c);
    }
    for (const ElementCount& a : ion.adduct) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const ElementCount& c) { return c.element == a.element; });
        if (it == counts.end()) {
            counts.push_back(a);
        } else {
            it->count += a.count;
        }
    }
    std::erase_if(counts, [](const ElementCount& c) { return c.count == 0; });
    return counts;
}

}  // namespace

FinderScoreOutcome ScoreFinderCandidates(std::span<const MeasuredPeak> measured,
                                         const FinderIon& ion, const ResolvingPower& power,
                                         const CompareSettings& settings, double tolerancePpm,
                                         std::vector<FinderCandidate>& found, std::string& error) {
    (void)tolerancePpm;
    if (found.size() > kMaxScoredFinderCandidates) {
        error = std::to_string(found.size()) + " formulas to score, more than " +
                std::to_string(kMaxScoredFinderCandidates) + "; nothing is listed";
        found.clear();
        return FinderScoreOutcome::TooMany;
    }
    if (found.empty()) return FinderScoreOutcome::Done;
    std::vector<CandidatePattern> patterns(found.size());
    HighResPattern pattern;
    for (std::size_t i = 0; i < found.size(); ++i) {
        CandidatePattern& p = patterns[i];
        p.monoisotopicMz = found[i].mz;
        std::string why;
        if (ComputeHighResPattern(IonCounts(found[i].counts, ion), ion.charge, power, pattern,
                                  why) == HighResOutcome::Done) {
            for (const Centroid& centroid : pattern.centroids)
                p.peaks.push_back({centroid.mz, centroid.intensity});
        }
        if (p.peaks.empty()) p.peaks.push_back({found[i].mz, 100});
    }
    CompareSettings used = settings;
    used.power = power;
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    if (ComparePatterns(measured, patterns, used, window, scores, error) != CompareOutcome::Done) {
        return FinderScoreOutcome::BadInput;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const CandidateScore& s = scores[i];
        found[i].patternScore = s.score;
        found[i].logLikelihood = s.logLikelihood + FormulaLogPrior(found[i].counts);
        found[i].score =
            s.bAnchorFound && s.idealPeaks > 0
                ? std::min(1.0, std::exp((found[i].logLikelihood - s.idealLogLikelihood) /
                                         (kScoreNatsPerPeak * s.idealPeaks)))
                : 0;
    }
    SortBestFirst(found);
    return FinderScoreOutcome::Done;
}

double FormulaLogPrior(std::span<const ElementCount> counts) {
    // Fitted on HMDB's metabolite formulas against the finder's other candidates
    // (tools/scoring/hmdb_prior.py): nats per atom, and for each element/carbon ratio its
    // centre and nats per unit squared.
    constexpr double kPerP = 1.50, kPerS = 1.41, kPerHalogen = 2.84, kPerSi = 6.82, kPerN = 0.65;
    constexpr struct {
        double centre, weight;
    } kHydrogen{1.432, 2.05}, kOxygen{0.591, 2.78}, kNitrogen{0.482, 4.73};
    double c = 0, h = 0, n = 0, o = 0, p = 0, s = 0, x = 0, si = 0;
    for (const ElementCount& e : counts) {
        const std::string_view symbol = ElementAt(e.element).symbol;
        if (symbol == "C")
            c += e.count;
        else if (symbol == "H")
            h += e.count;
        else if (symbol == "N")
            n += e.count;
        else if (symbol == "O")
            o += e.count;
        else if (symbol == "P")
            p += e.count;
        else if (symbol == "S")
            s += e.count;
        else if (symbol == "Si")
            si += e.count;
        else if (symbol == "F" || symbol == "Cl" || symbol == "Br" || symbol == "I")
            x += e.count;
    }
    const double carbons = std::max(c, 1.0);
    const auto away = [carbons](double atoms, auto ratio) {
        const double d = atoms / carbons - ratio.centre;
        return ratio.weight * d * d;
    };
    return -(kPerP * p + kPerS * s + kPerHalogen * x + kPerSi * si + kPerN * n +
             away(h, kHydrogen) + away(o, kOxygen) + away(n, kNitrogen));
}

void SortBestFirst(std::vector<FinderCandidate>& candidates) {
    const bool scored = !candidates.empty() &&
                        std::all_of(candidates.begin(), candidates.end(),
                                    [](const FinderCandidate& c) { return !std::isnan(c.score); });
    std::sort(candidates.begin(), candidates.end(),
              [scored](const FinderCandidate& a, const FinderCandidate& b) {
                  if (scored && a.score != b.score) return a.score > b.score;
                  if (scored && a.logLikelihood != b.logLikelihood)
                      return a.logLikelihood > b.logLikelihood;
                  const double ea = std::fabs(a.errorPpm);
                  const double eb = std::fabs(b.errorPpm);
                  if (ea != eb) return ea < eb;
                  return a.formula < b.formula;
              });
}

bool ParseTargetMz(std::string_view input, double& mz, std::string& error) {
    const std::string_view text = TrimBlanks(input);
    double value = 0;
    if (!ReadDecimal(text, value)) {
        return Fail(error, "'" + std::string(text) + "' is not a number");
    }
    if (!(value > 0)) return Fail(error, "'" + std::string(text) + "' is not positive");
    if (value > kMaxFinderMz) {
        return Fail(error, "'" + std::string(text) + "' is above " +
                               std::to_string(static_cast<long>(kMaxFinderMz)));
    }
    mz = value;
    return true;
}

bool ParseTolerance(std::string_view input, bool inMda, double& tolerance, std::string& error) {
    const std::string_view text = TrimBlanks(input);
    double value = 0;
    if (!ReadDecimal(text, value))
        return Fail(error, "'" + std::string(text) + "' is not a number");
    if (value < 0) return Fail(error, "'" + std::string(text) + "' is negative");
    const double bound = inMda ? kMaxFinderMda : kMaxFinderPpm;
    if (value > bound) {
        return Fail(error, "'" + std::string(text) + "' is above " +
                               std::to_string(static_cast<int>(bound)) + (inMda ? " mDa" : " ppm"));
    }
    tolerance = value;
    return true;
}

}  // namespace quarvex
