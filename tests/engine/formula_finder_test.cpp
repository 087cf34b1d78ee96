// SPDX-License-Identifier: MIT
#include "engine/formula_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/centroids.h"
#include "engine/decomposition.h"
#include "engine/expansion.h"
#include "engine/formula_rules.h"
#include "engine/ion.h"
#include "engine/tables.h"
#include "engine/weights.h"

namespace quarvex {
namespace {

FinderIon IonNamed(const char* text) {
    if (text == nullptr) return FinderIon{};
    Ion ion;
    std::string error;
    EXPECT_TRUE(ParseIon(text, ion, error)) << error;
    FinderIon finderIon;
    EXPECT_TRUE(MakeFinderIon(ion, finderIon, error)) << error;
    return finderIon;
}

FormulaFinder MakeFinder(const char* ranges, double tolerance, bool mda, unsigned rules) {
    FinderOptions options;
    std::string error;
    if (ranges) {
        EXPECT_TRUE(ParseElementRanges(ranges, options.ranges, error)) << error;
    }
    options.tolerance = tolerance;
    options.bToleranceInMda = mda;
    options.rules.rules = rules;
    FormulaFinder finder;
    EXPECT_TRUE(finder.Init(options, error)) << error;
    return finder;
}

// The element counts of a typed formula, as the calculation reads it.
std::vector<ElementCount> CountsOf(const char* formula) {
    TermList terms;
    std::string working = formula;
    std::string expanded;
    ExpandFormula(working, terms, expanded);
    std::vector<ElementCount> counts;
    for (const FormulaTerm& term : terms.Terms()) {
        counts.push_back(ElementCount{FindElement(term.symbol), term.count});
    }
    return counts;
}

// Every composition in the ranges, one by one: the oracle for the decomposition.
std::set<std::vector<int>> BruteForce(const FormulaFinder& finder, double target,
                                      const FinderIon& ion) {
    const std::vector<ElementRange>& ranges = finder.Ranges();
    std::vector<int> counts;
    for (const ElementRange& range : ranges) counts.push_back(range.minCount);
    std::set<std::vector<int>> found;
    const double tolerance = finder.ToleranceAt(target);
    while (true) {
        const bool any = std::any_of(counts.begin(), counts.end(), [](int c) { return c > 0; });
        if (any && finder.IonPossible(counts, ion) &&
            std::fabs(finder.IonMz(counts, ion) - target) <= tolerance) {
            found.insert(counts);
        }
        size_t i = 0;
        while (i < counts.size() && counts[i] == ranges[i].maxCount) {
            counts[i] = ranges[i].minCount;
            ++i;
        }
        if (i == counts.size()) break;
        ++counts[i];
    }
    return found;
}

std::set<std::vector<int>> Found(const FormulaFinder& finder, double target, const FinderIon& ion) {
    std::vector<FinderCandidate> candidates;
    std::string message;
    EXPECT_EQ(finder.Find(target, ion, candidates, message), FindOutcome::Done) << message;
    std::set<std::vector<int>> found;
    for (const FinderCandidate& candidate : candidates) {
        std::vector<int> counts(finder.Ranges().size(), 0);
        for (const ElementCount& count : candidate.counts) {
            for (size_t i = 0; i < counts.size(); ++i) {
                if (finder.Ranges()[i].element == count.element) counts[i] = count.count;
            }
        }
        EXPECT_TRUE(found.insert(counts).second) << "listed twice: " << candidate.formula;
    }
    return found;
}

TEST(FormulaFinder, FindsExactlyWhatBruteForceEnumerationFinds) {
    const struct {
        const char* name;
        const char* ranges;
        const char* ion;  // nullptr: a neutral mass
        double target;
        double tolerance;
        bool mda;
    } cases[] = {
        {"caffeine [M+H]+", "C0-20 H0-40 N0-6 O0-8 S0-2", "[M+H]+", 195.0877, 5, false},
        {"glucose [M+Na]+", "C0-15 H0-30 O0-10 N0-4 P0-2", "[M+Na]+", 203.0526, 10, false},
        {"neutral mass in mDa", "C0-15 H0-30 O0-10 N0-3", nullptr, 180.0634, 5, true},
        {"phosphate [M-H]-", "C0-12 H0-25 O0-12 P0-2 N0-2", "[M-H]-", 259.0224, 20, false},
        {"doubly charged, minimum counts", "C5-30 H10-50 N1-8 O2-10", "[M+2H]2+", 250.1, 20, false},
        {"water loss", "C0-15 H0-30 O0-8 N0-3", "[M+H-H2O]+", 163.0754, 10, false},
        {"radical cation of a chlorinated pesticide", "C0-16 H0-20 Cl0-6 Br0-2 O0-4", "[M]+",
         351.914, 10, true},
        {"radical anion", "C0-12 H0-20 N0-4 O0-6", "[M]-", 166.0, 50, true},
        {"sodiated dimer", "C0-10 H0-20 O0-6", "[2M+Na]+", 383.095, 20, false},
        {"window wider than the residue table", "C0-10 H0-20 N0-3 O0-5", nullptr, 150, 1000, false},
        {"no hydrogen: carbon is the lightest", "C0-20 N0-5 O0-10 S0-3", nullptr, 300.0, 50, true},
        {"one element", "C0-100", nullptr, 600.0, 5, false},
        {"deuterium beside hydrogen", "C0-10 D0-10 H0-10 O0-3", nullptr, 60.06, 30, true},
        {"halogens and silicon", "C0-10 H0-20 F0-6 Si0-2 I0-1 Cl0-2", "[M+H]+", 284.97, 20, false},
        {"nothing there", "C0-5 H0-5", nullptr, 1.5, 1, false},
        {"zero tolerance on an exact mass", "C0-10 H0-20", nullptr, 12 * 6 + 6 * 1.007825032, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FormulaFinder finder = MakeFinder(c.ranges, c.tolerance, c.mda, 0);
        const FinderIon ion = IonNamed(c.ion);
        const std::set<std::vector<int>> expected = BruteForce(finder, c.target, ion);
        EXPECT_EQ(Found(finder, c.target, ion), expected);
    }
}

TEST(FormulaFinder, DecomposesEveryTargetOfAGridLikeBruteForce) {
    // Many targets over one range set: boundaries of the integer windows shift from target
    // to target, so a rounding slip would show up here.
    const FormulaFinder finder = MakeFinder("C0-12 H0-24 N0-4 O0-6 S0-1 Cl0-2", 3, true, 0);
    const FinderIon ion = IonNamed("[M+H]+");
    for (double target = 100.0; target < 400.0; target += 7.3131) {
        SCOPED_TRACE(target);
        EXPECT_EQ(Found(finder, target, ion), BruteForce(finder, target, ion));
    }
}

TEST(FormulaFinder, CaffeineAsProtonatedMolecule) {
    const FormulaFinder finder = MakeFinder(nullptr, 5, false, kAllFormulaRules);
    std::vector<FinderCandidate> found;
    std::string message;
    ASSERT_EQ(finder.Find(195.0877, IonNamed("[M+H]+"), found, message), FindOutcome::Done);
    const auto caffeine = std::find_if(found.begin(), found.end(), [](const FinderCandidate& c) {
        return c.formula == "C8H10N4O2";
    });
    ASSERT_NE(caffeine, found.end());
    // The m/z that --ion '[M+H]+' gives for the same formula; the sums run in another order,
    // so the last bits may differ.
    Ion ion;
    std::string error;
    ASSERT_TRUE(ParseIon("[M+H]+", ion, error));
    std::string composition;
    ASSERT_TRUE(IonComposition(ion, "C8H10N4O2", composition, error));
    TermList terms;
    terms.BuildTerms(composition);
    WeightFigures figures;
    ComputeWeightFigures(terms, kPositive, figures);
    EXPECT_NEAR(caffeine->mz, figures.monoisotopic, 1e-9);
    EXPECT_NEAR(caffeine->mz, 195.087652, 5e-7);
    EXPECT_EQ(caffeine->errorPpm, (195.0877 - caffeine->mz) / caffeine->mz * 1e6);
    EXPECT_EQ(caffeine->rdbe, 6);
    for (size_t i = 1; i < found.size(); ++i) {
        EXPECT_LE(std::fabs(found[i - 1].errorPpm), std::fabs(found[i].errorPpm));
    }
}

TEST(FormulaFinder, ListsTheBestUpToTheMaximumNumberOfResults) {
    const char* kRanges = "C0-30 H0-60 N0-6 O0-10 S0-2 Cl0-2";
    FinderOptions options;
    options.maxResults = 3;
    options.rules.rules = 0;
    std::string error;
    ASSERT_TRUE(ParseElementRanges(kRanges, options.ranges, error));
    FormulaFinder finder;
    ASSERT_TRUE(finder.Init(options, error)) << error;
    std::vector<FinderCandidate> best;
    std::string message;
    ASSERT_EQ(finder.Find(457.23345, IonNamed("[M+H]+"), best, message), FindOutcome::Done);
    ASSERT_EQ(best.size(), 3u);
    const FormulaFinder all = MakeFinder(kRanges, 5, false, 0);
    std::vector<FinderCandidate> every;
    ASSERT_EQ(all.Find(457.23345, IonNamed("[M+H]+"), every, message), FindOutcome::Done);
    ASSERT_GT(every.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(best[i].formula, every[i].formula);
}

TEST(FormulaFinder, RanksByScoreOnlyWhenEveryCandidateHasOne) {
    const auto make = [](const char* formula, double ppm, double score) {
        FinderCandidate c;
        c.formula = formula;
        c.errorPpm = ppm;
        c.score = score;
        return c;
    };
    const double none = std::nan("");
    std::vector<FinderCandidate> scored = {make("A", 0.1, 0.5), make("B", -3, 0.9),
                                           make("C", 2, 0.5)};
    SortBestFirst(scored);
    EXPECT_EQ(scored[0].formula + scored[1].formula + scored[2].formula, "BAC");
    std::vector<FinderCandidate> partly = {make("A", 0.1, 0.5), make("B", -3, none),
                                           make("C", -0.1, 0.2)};
    SortBestFirst(partly);
    EXPECT_EQ(partly[0].formula + partly[1].formula + partly[2].formula, "ACB");
}

// A measured caffeine cluster as each ion, from the engine's centroids at R = 60,000 shifted by
// +1 ppm (a calibration error), searched with the default ranges and rules and scored: the
// pattern puts caffeine first for every ion, although for [M+H]+ two formulas lie closer by
// mass (C6H16FN2PSi at +0.94 ppm, H10N10OSi at -1.07 ppm against caffeine's +1.27 ppm).
TEST(FormulaFinder, MeasuredPatternRanksCaffeineFirstAsEveryIon) {
    const FormulaFinder finder = MakeFinder(nullptr, 5, false, kAllFormulaRules);
    const struct {
        const char* ion;
        int h;  // hydrogens of the ion (caffeine has 10)
        int na;
        int charge;
    } cases[] = {
        {"[M+H]+", 11, 0, 1},
        {"[M-H]-", 9, 0, -1},
        {"[M+Na]+", 10, 1, 1},
        {"[M+2H]2+", 12, 0, 2},
    };
    ResolvingPower power;
    power.r = 60000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ion);
        std::vector<ElementCount> counts = {{FindElement("C"), 8},
                                            {FindElement("H"), c.h},
                                            {FindElement("N"), 4},
                                            {FindElement("O"), 2}};
        if (c.na > 0) counts.push_back({FindElement("Na"), c.na});
        HighResPattern pattern;
        std::string error;
        ASSERT_EQ(ComputeHighResPattern(counts, c.charge, power, pattern, error),
                  HighResOutcome::Done)
            << error;
        std::vector<MeasuredPeak> measured;
        for (const Centroid& p : pattern.centroids) {
            if (p.intensity >= 0.05) measured.push_back({p.mz * (1 + 1e-6), p.intensity});
        }
        const double target = measured.front().mz;
        std::vector<FinderCandidate> found;
        std::string message;
        ASSERT_EQ(finder.Find(target, IonNamed(c.ion), found, message), FindOutcome::Done);
        ASSERT_GT(found.size(), 1u);
        if (std::string(c.ion) == "[M+H]+") {
            EXPECT_NE(found[0].formula, "C8H10N4O2");  // by mass alone
        }
        CompareSettings settings;
        ASSERT_EQ(
            ScoreFinderCandidates(measured, IonNamed(c.ion), power, settings, 5, found, error),
            FinderScoreOutcome::Done)
            << error;
        EXPECT_EQ(found[0].formula, "C8H10N4O2");
        EXPECT_GT(found[0].patternScore, 0.75);
        EXPECT_LT(found[1].score, found[0].score - 0.1);
        for (size_t i = 1; i < found.size(); ++i) {
            EXPECT_GE(found[i - 1].score, found[i].score);
            if (found[i - 1].score == found[i].score) {
                EXPECT_GE(found[i - 1].logLikelihood, found[i].logLikelihood);
            }
        }
        for (const FinderCandidate& f : found) {
            EXPECT_GE(f.score, 0);
            EXPECT_LE(f.score, 1);
        }
    }
}

// The prior's worked examples: heteroatoms cost their weight in nats each, and H/C, O/C and
// N/C cost by their squared distance from the centres; a formula without carbon counts as C1.
TEST(FormulaFinder, PriorCostsHeteroatomsAndUncommonRatios) {
    const auto counts = [](std::initializer_list<std::pair<const char*, int>> atoms) {
        std::vector<ElementCount> out;
        for (const auto& [symbol, count] : atoms) out.push_back({FindElement(symbol), count});
        return out;
    };
    const struct {
        const char* name;
        std::vector<ElementCount> formula;
        double prior;
    } cases[] = {
        {"catechin C15H14O6", counts({{"C", 15}, {"H", 14}, {"O", 6}}), -1.7100800},
        {"caffeine C8H10N4O2", counts({{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}}), -2.9926979},
        {"C10H11N8OP", counts({{"C", 10}, {"H", 11}, {"N", 8}, {"O", 1}, {"P", 1}}), -8.0744809},
        {"C12H4Cl6", counts({{"C", 12}, {"H", 4}, {"Cl", 6}}), -21.5843840},
        {"water, no carbon", counts({{"H", 2}, {"O", 1}}), -2.2253129},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(FormulaLogPrior(c.formula), c.prior, 1e-6) << c.name;
    }
    // At the centres only the ratio terms of the other elements are left: C1000 H1432 O591 N482
    // costs its 482 nitrogens and nothing for its ratios.
    EXPECT_NEAR(FormulaLogPrior(counts({{"C", 1000}, {"H", 1432}, {"O", 591}, {"N", 482}})),
                -0.65 * 482, 1e-9);
}

TEST(FormulaFinder, CutsASearchBeyondItsBoundsWithAMessage) {
    const struct {
        const char* name;
        std::size_t maxCandidates;
        long long maxSteps;
        const char* message;
    } cases[] = {
        {"candidates", 1000, MassDecomposer::kDefaultMaxSteps,
         "more than 1000 formulas before the rules; the search was cut and nothing is "
         "listed"},
        {"steps", kDefaultMaxCandidates, 5000,
         "the search took more than 5000 steps and was cut; nothing is listed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinderOptions options;
        std::string error;
        ASSERT_TRUE(ParseElementRanges("C0-400 H0-800 N0-40 O0-80 S0-10", options.ranges, error));
        options.tolerance = 100;
        options.maxCandidates = c.maxCandidates;
        options.maxSteps = c.maxSteps;
        FormulaFinder finder;
        ASSERT_TRUE(finder.Init(options, error)) << error;
        std::vector<FinderCandidate> found;
        std::string message;
        EXPECT_EQ(finder.Find(4000.0, FinderIon{}, found, message), FindOutcome::TooMany);
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(message, c.message);
    }
}

// The scoring entry point decides the cut: beyond kMaxScoredFinderCandidates nothing is
// simulated, the list is emptied and the message names the count.
TEST(FormulaFinder, ScoringCutsMoreThanItsBoundWithAMessage) {
    FinderCandidate one;
    one.formula = "C10H10";
    one.counts = {{FindElement("C"), 10}, {FindElement("H"), 10}};
    one.mz = 130.07825;
    const std::vector<MeasuredPeak> measured = {{131.0855, 100}, {132.0889, 11}};
    const ResolvingPower power{60000, 200, Instrument::Tof};
    std::string error;
    std::vector<FinderCandidate> found(kMaxScoredFinderCandidates + 1, one);
    EXPECT_EQ(ScoreFinderCandidates(measured, IonNamed("[M+H]+"), power, CompareSettings{}, 5,
                                    found, error),
              FinderScoreOutcome::TooMany);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(error, "100001 formulas to score, more than 100000; nothing is listed");
    found.assign(2, one);
    error.clear();
    EXPECT_EQ(ScoreFinderCandidates(measured, IonNamed("[M+H]+"), power, CompareSettings{}, 5,
                                    found, error),
              FinderScoreOutcome::Done)
        << error;
    EXPECT_EQ(found.size(), 2u);
}

TEST(FormulaFinder, RefusesBadTextsWithAMessageNamingTheProblem) {
    const struct {
        const char* what;
        const char* text;
        const char* error;
    } cases[] = {
        {"ranges", "C5-2", "'C5-2' is empty: 5 is above 2"},
        {"ranges", "C0-10 Xx0-3", "'Xx' is not an element"},
        {"ranges", "", "no element ranges (for example 'C0-60 H0-120')"},
        {"ranges", "C", "'C' needs a count or a range, as in C0-10"},
        {"ranges", "C0-", "'C0-' needs a number after '-'"},
        {"ranges", "c0-5", "'c0-5' does not start with an element symbol (C0-60)"},
        {"ranges", "C0-99999", "'C0-99999': counts go up to 10000"},
        {"ranges", "C0-5 H0-4 C1-2", "C is given twice"},
        {"ranges", "C0-5x", "'C0-5x' is not an element with a range, as in C0-10"},
        {"mz", "abc", "'abc' is not a number"},
        {"mz", "-5", "'-5' is not positive"},
        {"mz", "0", "'0' is not positive"},
        {"mz", "inf", "'inf' is not a number"},
        {"mz", "nan", "'nan' is not a number"},
        {"mz", "2e6", "'2e6' is above 1000000"},
        {"mz", "195.08x", "'195.08x' is not a number"},
        {"ppm", "-1", "'-1' is negative"},
        {"ppm", "5000", "'5000' is above 1000 ppm"},
        {"mda", "1e9", "'1e9' is above 1000 mDa"},
        {"rdbe", "5", "'5' is not MIN-MAX (for example 0-40)"},
        {"rdbe", "10-2", "'10-2' is empty: MIN is above MAX"},
        {"rdbe", "a-b", "'a-b' is not MIN-MAX with numbers from -1000 to 1000"},
        {"rules", "rdbe,bogus",
         "unknown rule 'bogus' (all, none, or a list of rdbe, lewis, senior, ratios)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string what = c.what;
        std::string error;
        bool ok = true;
        if (what == "ranges") {
            std::vector<ElementRange> ranges;
            ok = ParseElementRanges(c.text, ranges, error);
        } else if (what == "mz") {
            double mz = 0;
            ok = ParseTargetMz(c.text, mz, error);
        } else if (what == "ppm" || what == "mda") {
            double tolerance = 0;
            ok = ParseTolerance(c.text, what == "mda", tolerance, error);
        } else if (what == "rdbe") {
            double min = 0, max = 0;
            ok = ParseRdbeRange(c.text, min, max, error);
        } else {
            unsigned rules = 0;
            ok = ParseRuleList(c.text, rules, error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
    }
}

TEST(FormulaFinder, ReadsGoodTexts) {
    std::vector<ElementRange> ranges;
    std::string error;
    ASSERT_TRUE(ParseElementRanges(" C0-60, H0-120 Na1\tCl2-4 ", ranges, error)) << error;
    EXPECT_EQ(RangesText(ranges), "C0-60 H0-120 Na1 Cl2-4");
    double min = 0, max = 0;
    ASSERT_TRUE(ParseRdbeRange("-0.5-40", min, max, error)) << error;
    EXPECT_EQ(min, -0.5);
    EXPECT_EQ(max, 40);
    ASSERT_TRUE(ParseRdbeRange("-2--1", min, max, error)) << error;
    EXPECT_EQ(min, -2);
    EXPECT_EQ(max, -1);
    unsigned rules = 0;
    ASSERT_TRUE(ParseRuleList("senior, ratios", rules, error)) << error;
    EXPECT_EQ(rules, unsigned{kRuleSenior | kRuleRatios});
    ASSERT_TRUE(ParseRuleList("none", rules, error));
    EXPECT_EQ(rules, 0u);
    double mz = 0;
    ASSERT_TRUE(ParseTargetMz(" 195.0877 ", mz, error));
    EXPECT_EQ(mz, 195.0877);
}

// Each rule alone, on real molecules (which every rule keeps) and on formulas made to
// break one or more of them.
TEST(FormulaRules, KeepRealMoleculesAndRemoveFormulasThatBreakThem) {
    const struct {
        const char* name;
        const char* formula;
        unsigned breaks;  // the rules it breaks
        double rdbe;
    } cases[] = {
        {"caffeine", "C8H10N4O2", 0, 6},
        {"glucose", "C6H12O6", 0, 1},
        {"glucose 6-phosphate", "C6H13O9P", 0, 1},
        {"phosphoric acid, no carbon", "H3PO4", 0, 0},
        {"DDT, a chlorinated pesticide", "C14H9Cl5", 0, 8},
        {"lindane", "C6H6Cl6", 0, 1},
        {"hexachlorobenzene, no hydrogen", "C6Cl6", 0, 4},
        {"methanesulfonic acid", "CH4O3S", 0, 0},
        {"taurine", "C2H7NO3S", 0, 0},
        {"glyphosate", "C3H8NO5P", 0, 1},
        {"perfluorooctanoic acid", "C8HF15O2", 0, 1},
        {"tetramethylsilane", "C4H12Si", 0, 0},
        {"methyl radical", "CH3", kRuleRdbe | kRuleLewis | kRuleSenior, 0.5},
        {"more hydrogen than bonds", "CH6", kRuleRdbe | kRuleLewis | kRuleSenior, -1},
        {"carbene", "CH2", kRuleSenior, 1},
        {"too unsaturated", "C60H2", kRuleRdbe, 60},
        {"too much oxygen per carbon", "CO4", kRuleRatios, 2},
        {"too much hydrogen per carbon", "CH7N3", kRuleRatios, 0},
    };
    const FormulaRule each[] = {kRuleRdbe, kRuleLewis, kRuleSenior, kRuleRatios};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ElementCount> counts = CountsOf(c.formula);
        EXPECT_EQ(Rdbe(counts), c.rdbe);
        for (const FormulaRule rule : each) {
            SCOPED_TRACE(RuleName(rule));
            FormulaRules rules;
            rules.rules = rule;
            EXPECT_EQ(CheckFormulaRules(counts, rules), (c.breaks & rule) == 0);
        }
        FormulaRules all;
        FormulaRule failed{};
        EXPECT_EQ(CheckFormulaRules(counts, all, &failed), c.breaks == 0);
        if (c.breaks != 0) {
            EXPECT_NE(c.breaks & failed, 0u);
        }
        FormulaRules none;
        none.rules = 0;
        EXPECT_TRUE(CheckFormulaRules(counts, none));
    }
}

TEST(FormulaRules, RdbeRangeIsInclusive) {
    const std::vector<ElementCount> benzene = CountsOf("C6H6");
    FormulaRules rules;
    rules.rules = kRuleRdbe;
    rules.rdbeMin = 4;
    rules.rdbeMax = 4;
    EXPECT_TRUE(CheckFormulaRules(benzene, rules));
    rules.rdbeMax = 3.5;
    rules.rdbeMin = 0;
    EXPECT_FALSE(CheckFormulaRules(benzene, rules));
}

}  // namespace
}  // namespace quarvex
