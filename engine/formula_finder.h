// SPDX-License-Identifier: MIT
// The formula finder: from a measured m/z and an ion to the neutral formulas M whose ion
// lies within a tolerance of it, filtered by the chemical rules and ranked.
//
// Masses: each element's monoisotopic mass is its most abundant isotope's mass from the
// element table, as the monoisotopic weight and the ions' m/z are computed elsewhere; for
// every element of the default ranges that is also the lightest isotope (12C, 1H, 14N, 16O,
// 19F, 28Si, 31P, 32S, 35Cl, 79Br, 127I).
//
// Worked example: m/z 195.0877 as [M+H]+ at 5 ppm. M + H - e = 195.0877 gives M near
// 194.080424 Da; C8H10N4O2 (caffeine) has the ion m/z 195.087652, an error of
// (195.0877 - 195.087652) / 195.087652 x 10^6 = +0.25 ppm, RDBE 6.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/decomposition.h"
#include "engine/formula_rules.h"
#include "engine/ion.h"
#include "engine/isotope_pattern.h"
#include "engine/measured_peak.h"
#include "engine/pattern_compare.h"
#include "engine/resolving_power.h"

namespace quarvex {

inline constexpr double kMaxFinderMz = 1e6;    // m/z (or Da without an ion)
inline constexpr double kMaxFinderPpm = 1000;  // tolerance bounds that still make sense
inline constexpr double kMaxFinderMda = 1000;
// Compositions found by the decomposition, before the rules, beyond which a search is cut:
// C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3 gives about 10,000 near m/z 1000 at
// 5 ppm, the default ranges (the same with F0-3 I0-1 Si0-1) about 135,000.
inline constexpr std::size_t kDefaultMaxCandidates = 1'000'000;
// Formulas (after the rules) beyond which ScoreFinderCandidates scores none: the bound keeps a
// scored query to seconds (reached near m/z 1000 and above with the default ranges at 5 ppm;
// docs/benchmarks.md has the time a candidate takes).
inline constexpr std::size_t kMaxScoredFinderCandidates = 100'000;

struct FinderOptions {
    std::vector<ElementRange> ranges;  // empty: kDefaultRanges
    double tolerance = 5;              // ppm of the target, or mDa
    bool bToleranceInMda = false;
    FormulaRules rules;
    std::size_t maxResults = 0;  // 0: all, else the best this many
    std::size_t maxCandidates = kDefaultMaxCandidates;
    long long maxSteps = MassDecomposer::kDefaultMaxSteps;  // of the decomposition
};

struct FinderCandidate {
    std::string formula;               // the neutral molecule M in Hill order: "C8H10N4O2"
    std::vector<ElementCount> counts;  // M's atoms in the same order, none of count 0
    double mz = 0;                     // calculated m/z of the ion (Da of M without an ion)
    double errorPpm = 0;               // (target - mz) / mz x 10^6
    double rdbe = 0;                   // of M
    // A score from a measured spectrum (higher is better, 0..1); NaN when there is none. The
    // ranking uses it before the mass error when every candidate has one. With a measured
    // spectrum it is the pattern's log-likelihood (its mass error included) plus the formula's
    // log prior, mapped as the pattern score is: exp((LL + prior - LL_ideal) / 4n), at most 1.
    double score = std::numeric_limits<double>::quiet_NaN();
    // The isotope-pattern score alone (0..1, docs/scoring.md); NaN without a spectrum.
    double patternScore = std::numeric_limits<double>::quiet_NaN();
    // LL + prior in nats (ties of score are ranked by it); NaN without a spectrum.
    double logLikelihood = std::numeric_limits<double>::quiet_NaN();
};

// How plausible a formula M is before any spectrum, in nats: a log-linear prior fitted on
// 3,877 formulas of HMDB 4.0 (the metabolite list Debian's openms-common ships), each
// against the other candidates of the finder's default space at 5 ppm
// (tools/scoring/hmdb_prior.py; docs/formula-finder.md has how and what it gave). Atoms cost,
// and element/carbon ratios cost by their squared distance from the list's centres:
//   prior = -(1.50 nP + 1.41 nS + 2.84 (nF + nCl + nBr + nI) + 6.82 nSi + 0.65 nN
//             + 2.05 (H/C - 1.432)^2 + 2.78 (O/C - 0.591)^2 + 4.73 (N/C - 0.482)^2)
// with C taken as at least 1. Catechin C15H14O6: -1.710; C10H11N8OP, which a flavonoid's
// cluster C15H14O6 must beat: -(1.50 + 5.20 + 0.226 + 0.670 + 0.478) = -8.074. The finder
// ranks by the pattern's LL plus this; no measured case was used to fit it.
double FormulaLogPrior(std::span<const ElementCount> counts);

// The ion of a search as counts: k x M + adduct, charge z. A default (`neutral`) one means M
// itself, its mass in Da.
struct FinderIon {
    bool neutral = true;
    int multiplier = 1;
    int charge = 0;
    std::vector<ElementCount> adduct;  // added minus lost atoms, per element (may be < 0)
    double adductMass = 0;             // Da
    std::string text = "M";            // "[M+H]+", or "M"
};

// The ion's added and lost formulas as element counts. False with a message when one holds
// no element or a symbol that is neither element nor abbreviation.
bool MakeFinderIon(const Ion& ion, FinderIon& out, std::string& error);

enum class FindOutcome {
    Done,
    TooMany,  // more than maxCandidates compositions or too much work: nothing listed
};

// The messages of a search or scoring cut at its bound name the problem ("more than 1000000
// formulas before the rules; the search was cut and nothing is listed"); what to change is the
// caller's to say, in its own words: quarvex-cli names --ranges, the workbench its Ranges
// field. Both narrow the element ranges or the tolerance.

class FormulaFinder {
  public:
    // Checks the options (ranges, tolerance) and builds the decomposition tables once for
    // all searches. False with a message.
    bool Init(const FinderOptions& options, std::string& error);

    // Candidates for one target m/z, best first (SortBestFirst), at most maxResults.
    // TooMany leaves `found` empty and says in `message` what was cut.
    FindOutcome Find(double targetMz, const FinderIon& ion, std::vector<FinderCandidate>& found,
                     std::string& message) const;

    // The calculated m/z of M with these counts (in the order of Ranges()) as `ion`:
    // (k x mass(M) + adduct - z x electron) / |z|, the masses summed in range order.
    double IonMz(std::span<const int> counts, const FinderIon& ion) const;
    // Whether the ion can be made: a loss takes no more atoms than k x M has.
    bool IonPossible(std::span<const int> counts, const FinderIon& ion) const;
    // The tolerance in m/z units at a target.
    double ToleranceAt(double targetMz) const;

    const std::vector<ElementRange>& Ranges() const { return m_options.ranges; }
    const FinderOptions& Options() const { return m_options; }

  private:
    FinderOptions m_options;
    MassDecomposer m_decomposer;
    std::vector<double> m_masses;          // per range, Da
    std::vector<int> m_hillOrder;          // range positions in Hill order
    std::vector<int> m_alphabeticalOrder;  // by symbol, for formulas without carbon
    int m_nCarbon = -1;                    // range position of C, -1 without
};

enum class FinderScoreOutcome {
    Done,
    TooMany,   // more than kMaxScoredFinderCandidates: none scored, `found` emptied
    BadInput,  // the comparison refused the measured spectrum: `found` unscored
};

// Scores `found` (one search's candidates, M as `ion`) against a measured centroid list:
// each simulated at `power` (ComputeHighResPattern; one that cannot be is compared as its
// monoisotopic peak alone), all compared at once (ComparePatterns with settings.power =
// power), then patternScore, logLikelihood (the pattern's plus FormulaLogPrior) and score set
// and the list sorted best first. `tolerancePpm` is the search's (unused by the score: the mass
// error counts through the pattern's calibration term). More than kMaxScoredFinderCandidates
// are not scored: TooMany, "100001 formulas to score, more than 100000; nothing is listed" in
// `error`. BadInput with the comparison's message when it refuses its input.
FinderScoreOutcome ScoreFinderCandidates(std::span<const MeasuredPeak> measured,
                                         const FinderIon& ion, const ResolvingPower& power,
                                         const CompareSettings& settings, double tolerancePpm,
                                         std::vector<FinderCandidate>& found, std::string& error);

// Sorts best first: by score (higher first), then by logLikelihood, when every candidate has
// them; otherwise by |error| in ppm; ties by formula text.
void SortBestFirst(std::vector<FinderCandidate>& candidates);

// An m/z as text: a positive finite number up to kMaxFinderMz, nothing else around it
// (blanks aside). False with a message.
bool ParseTargetMz(std::string_view text, double& mz, std::string& error);

// A tolerance: finite, 0 or more, at most kMaxFinderPpm (ppm) or kMaxFinderMda (mDa).
bool ParseTolerance(std::string_view text, bool inMda, double& tolerance, std::string& error);

}  // namespace quarvex
