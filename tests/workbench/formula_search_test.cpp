// SPDX-License-Identifier: MIT
// The formula finder panel's logic without its window: the fields read as --find reads its
// options (each bad one named), caffeine found first, the ranking by a measured spectrum, a
// search cut at its bound, and the panel's settings saved, read back and refused.
#include "workbench/formula_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/memory/memory_settings.h"
#include "workbench/workbench_core.h"

namespace quarvex::workbench {
namespace {

constexpr const char* kEightElements = "C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3";

FinderTexts Caffeine() {
    FinderTexts texts;
    texts.mz = "195.0877";
    texts.ion = "[M+H]+";
    texts.tolerance = "5";
    texts.ranges = kEightElements;
    texts.rdbe = "0-40";
    return texts;
}

// Caffeine [M+H]+ as measured: its own centroids at R = 60,000 @ 200 (Orbitrap), 1 ppm high.
std::vector<MeasuredPeak> MeasuredCaffeine() {
    WorkbenchCore core;
    core.SetMolecule("C8H10N4O2", kNeutral);
    std::string error;
    EXPECT_TRUE(core.SetIonText("[M+H]+", error));
    core.SetResolution(60000, 200, Instrument::Orbitrap);
    EXPECT_EQ(core.Calculate({}, error), WorkOutcome::Done) << error;
    std::vector<MeasuredPeak> peaks;
    for (const StickPeak& p : core.Figure().centroids)
        peaks.push_back({p.mz * (1 + 1e-6), p.intensity * 1000});
    return peaks;
}

TEST(FormulaSearchTest, BadFieldsAreNamed) {
    struct Case {
        const char* name;
        const char* mz;
        const char* ion;
        const char* tolerance;
        bool bMda;
        const char* ranges;
        const char* rdbe;
        const char* message;
    };
    const Case cases[] = {
        {"empty_mz", "", "[M+H]+", "5", false, "", "",
         "m/z: type the measured m/z, or click a measured peak"},
        {"mz_text", "abc", "[M+H]+", "5", false, "", "", "m/z: 'abc' is not a number"},
        {"mz_negative", "-195", "[M+H]+", "5", false, "", "", "m/z: '-195' is not positive"},
        {"mz_trailing", "195.08x", "[M+H]+", "5", false, "", "", "m/z: '195.08x' is not a number"},
        {"ion", "195.0877", "[M+Xq]+", "5", false, "", "",
         "Ion: 'Xq' in the ion is not an element"},
        {"ion_syntax", "195.0877", "M+H", "5", false, "", "", nullptr},
        {"tolerance_negative", "195.0877", "[M+H]+", "-1", false, "", "",
         "Tolerance: '-1' is negative"},
        {"tolerance_absurd", "195.0877", "[M+H]+", "5000", false, "", "",
         "Tolerance: '5000' is above 1000 ppm"},
        {"tolerance_absurd_mda", "195.0877", "[M+H]+", "2000", true, "", "",
         "Tolerance: '2000' is above 1000 mDa"},
        {"tolerance_text", "195.0877", "[M+H]+", "five", false, "", "",
         "Tolerance: 'five' is not a number"},
        {"range_empty", "195.0877", "[M+H]+", "5", false, "C5-2 H0-10", "",
         "Ranges: 'C5-2' is empty: 5 is above 2"},
        {"range_element", "195.0877", "[M+H]+", "5", false, "C0-10 Xx0-3", "",
         "Ranges: 'Xx' is not an element"},
        {"rdbe", "195.0877", "[M+H]+", "5", false, "", "40-0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FinderTexts texts{c.mz, c.ion, c.tolerance, c.bMda, c.ranges, kAllFormulaRules, c.rdbe};
        FinderQuery query;
        std::string error;
        EXPECT_FALSE(MakeFinderQuery(texts, query, error));
        if (c.message) {
            EXPECT_EQ(error, c.message);
        } else {
            // The engine's own text, after the field's name.
            const std::string field = std::string(c.name) == "rdbe" ? "RDBE: " : "Ion: ";
            EXPECT_EQ(error.rfind(field, 0), 0u) << error;
            EXPECT_GT(error.size(), field.size() + 5) << error;
        }
    }
}

TEST(FormulaSearchTest, CaffeineFirstOnMassWithTheEightElements) {
    FinderQuery query;
    std::string error;
    ASSERT_TRUE(MakeFinderQuery(Caffeine(), query, error)) << error;
    EXPECT_EQ(query.ion.text, "[M+H]+");
    const FinderResult result = RunFinderQuery(query, {}, "", {});
    ASSERT_EQ(result.status, FinderStatus::Done) << result.message;
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_FALSE(result.bScored);
    const FinderCandidate& first = result.candidates.front();
    EXPECT_EQ(first.formula, "C8H10N4O2");
    EXPECT_NEAR(first.mz, 195.087652, 5e-7);
    EXPECT_NEAR(first.errorPpm, 0.2458, 1e-4);
    EXPECT_EQ(first.rdbe, 6);
    EXPECT_TRUE(std::isnan(first.score));
    EXPECT_EQ(result.message,
              "m/z 195.0877 as [M+H]+, within 5 ppm: " + std::to_string(result.candidates.size()) +
                  (result.candidates.size() == 1 ? " formula" : " formulas"));
    // The same list as the engine's own search (the CLI's --find) with those options.
    FormulaFinder finder;
    ASSERT_TRUE(finder.Init(query.options, error)) << error;
    std::vector<FinderCandidate> engine;
    ASSERT_EQ(finder.Find(195.0877, query.ion, engine, error), FindOutcome::Done);
    ASSERT_EQ(engine.size(), result.candidates.size());
    for (size_t i = 0; i < engine.size(); ++i)
        EXPECT_EQ(engine[i].formula, result.candidates[i].formula);

    // Empty fields take the defaults: every default element, RDBE 0-40; the neutral mass
    // without an ion; rules switched off keep more formulas.
    FinderTexts defaults = Caffeine();
    defaults.ranges.clear();
    defaults.rdbe.clear();
    ASSERT_TRUE(MakeFinderQuery(defaults, query, error)) << error;
    EXPECT_EQ(RangesText(query.options.ranges), kDefaultRanges);
    EXPECT_EQ(query.options.rules.rdbeMin, 0);
    EXPECT_EQ(query.options.rules.rdbeMax, 40);
    const size_t withRules = RunFinderQuery(query, {}, "", {}).candidates.size();
    defaults.rules = 0;
    ASSERT_TRUE(MakeFinderQuery(defaults, query, error)) << error;
    EXPECT_GT(RunFinderQuery(query, {}, "", {}).candidates.size(), withRules);
    FinderTexts glucose{"180.0634", "", "1", true, "C0-20 H0-40 O0-20", kAllFormulaRules, ""};
    ASSERT_TRUE(MakeFinderQuery(glucose, query, error)) << error;
    const FinderResult neutral = RunFinderQuery(query, {}, "", {});
    ASSERT_EQ(neutral.status, FinderStatus::Done);
    ASSERT_EQ(neutral.candidates.size(), 1u);
    EXPECT_EQ(neutral.candidates.front().formula, "C6H12O6");
    EXPECT_EQ(neutral.message, "Mass 180.0634 Da, within 1 mDa: 1 formula");
}

TEST(FormulaSearchTest, ScoredByAMeasuredSpectrum) {
    // The default ranges: by mass alone C6H16FN2PSi comes before caffeine; the pattern puts
    // caffeine first.
    FinderTexts texts = Caffeine();
    texts.ranges.clear();
    texts.mz = "195.0879";
    FinderQuery query;
    std::string error;
    ASSERT_TRUE(MakeFinderQuery(texts, query, error)) << error;
    const FinderResult byMass = RunFinderQuery(query, {}, "", {});
    ASSERT_GE(byMass.candidates.size(), 2u);
    EXPECT_NE(byMass.candidates.front().formula, "C8H10N4O2");

    const std::vector<MeasuredPeak> measured = MeasuredCaffeine();
    const ResolvingPower power{60000, 200, Instrument::Orbitrap};
    const FinderResult scored = RunFinderQuery(query, measured, "caffeine.txt", power);
    ASSERT_EQ(scored.status, FinderStatus::Done) << scored.message;
    ASSERT_TRUE(scored.bScored);
    ASSERT_EQ(scored.candidates.size(), byMass.candidates.size());
    EXPECT_EQ(scored.candidates.front().formula, "C8H10N4O2");
    // The Orbitrap model expects weak isotope peaks low (as the tune records have them), so
    // exact theoretical ones score well below 1, the right formula still far ahead.
    EXPECT_GT(scored.candidates.front().patternScore, 0.5);
    EXPECT_GT(scored.candidates.front().logLikelihood, scored.candidates[1].logLikelihood + 3);
    EXPECT_TRUE(std::is_sorted(
        scored.candidates.begin(), scored.candidates.end(),
        [](const FinderCandidate& a, const FinderCandidate& b) { return a.score > b.score; }));
    EXPECT_EQ(
        scored.message,
        "m/z 195.0879 as [M+H]+, within 5 ppm: " + std::to_string(scored.candidates.size()) +
            " formulas, ranked by the pattern of caffeine.txt at R = 60,000 @ m/z 200 (Orbitrap)");
    // The same scores as the engine's ranking of --find --compare at the default 5 ppm:
    // peaks matched within the Orbitrap's 3 ppm.
    std::vector<FinderCandidate> engine = byMass.candidates;
    CompareSettings settings;
    settings.ppm = 3;
    settings.instrument = Instrument::Orbitrap;
    ASSERT_TRUE(ScoreFinderCandidates(measured, query.ion, power, settings, 5, engine, error))
        << error;
    for (size_t i = 0; i < engine.size(); ++i) {
        EXPECT_EQ(engine[i].formula, scored.candidates[i].formula);
        EXPECT_EQ(engine[i].score, scored.candidates[i].score);
    }
    // Unit resolution in the workbench ranks at R = 30,000 (TOF), as --compare does.
    const FinderResult unit = RunFinderQuery(query, measured, "caffeine.txt", {});
    EXPECT_NE(unit.message.find("at R = 30,000 (TOF)"), std::string::npos) << unit.message;
}

TEST(FormulaSearchTest, SearchesCutAtTheirBound) {
    struct Case {
        const char* name;
        const char* mz;
        const char* tolerance;
        bool bMeasured;
        const char* messageStart;  // found within the message
    };
    const Case cases[] = {
        // Far more compositions than the decomposition lists.
        {"listing", "600", "1000", false,
         "more than 1000000 formulas before the rules; the search was cut "
         "and nothing is listed: narrow the ranges or the tolerance"},
        // Fewer than that, but too many to score against a spectrum.
        {"scoring", "1200.5", "5", true, "formulas to score, more than 100000; nothing is listed"},
    };
    const std::vector<MeasuredPeak> measured = MeasuredCaffeine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FinderTexts texts = Caffeine();
        texts.ranges.clear();
        texts.mz = c.mz;
        texts.tolerance = c.tolerance;
        FinderQuery query;
        std::string error;
        ASSERT_TRUE(MakeFinderQuery(texts, query, error)) << error;
        const FinderResult result =
            RunFinderQuery(query, c.bMeasured ? measured : std::vector<MeasuredPeak>{},
                           "caffeine.txt", {60000, 200, Instrument::Orbitrap});
        EXPECT_EQ(result.status, FinderStatus::Cut) << result.message;
        EXPECT_TRUE(result.candidates.empty());
        EXPECT_FALSE(result.message.empty());
        EXPECT_NE(result.message.find(c.messageStart), std::string::npos) << result.message;
    }
}

TEST(FormulaSearchTest, SettingsSavedReadBackAndRefused) {
    platform::MemorySettings store;
    FinderSettings fresh;
    fresh.Load(store);
    EXPECT_EQ(fresh.tolerance, 5);
    EXPECT_FALSE(fresh.bMda);
    EXPECT_EQ(fresh.ranges, kDefaultRanges);
    EXPECT_EQ(fresh.rules, kAllFormulaRules);

    FinderSettings saved;
    saved.tolerance = 2.5;
    saved.bMda = true;
    saved.ranges = "C0-30 H0-60 N0-5";
    saved.rules = kRuleRdbe | kRuleSenior;
    saved.rdbeMin = -0.5;
    saved.rdbeMax = 20;
    saved.Save(store);
    EXPECT_EQ(store.GetProfileString(kSettingsSection, "FinderTolerance", ""), "2.5");
    EXPECT_EQ(store.GetProfileString(kSettingsSection, "FinderUnit", ""), "mDa");
    EXPECT_EQ(store.GetProfileString(kSettingsSection, "FinderRules", ""), "rdbe,senior");
    EXPECT_EQ(store.GetProfileString(kSettingsSection, "FinderRdbe", ""), "-0.5-20");
    FinderSettings read;
    read.Load(store);
    EXPECT_EQ(read.tolerance, 2.5);
    EXPECT_TRUE(read.bMda);
    EXPECT_EQ(read.ranges, "C0-30 H0-60 N0-5");
    EXPECT_EQ(read.rules, kRuleRdbe | kRuleSenior);
    EXPECT_EQ(read.rdbeMin, -0.5);
    EXPECT_EQ(read.rdbeMax, 20);

    // Values that cannot be read keep their defaults.
    store.WriteProfileString(kSettingsSection, "FinderTolerance", "-3");
    store.WriteProfileString(kSettingsSection, "FinderRanges", "C5-2");
    store.WriteProfileString(kSettingsSection, "FinderRules", "rdbe,magic");
    store.WriteProfileString(kSettingsSection, "FinderRdbe", "9-1");
    FinderSettings refused;
    refused.Load(store);
    EXPECT_EQ(refused.tolerance, 5);
    EXPECT_FALSE(refused.bMda);
    EXPECT_EQ(refused.ranges, kDefaultRanges);
    EXPECT_EQ(refused.rules, kAllFormulaRules);
    EXPECT_EQ(refused.rdbeMin, 0);
    EXPECT_EQ(refused.rdbeMax, 40);
    EXPECT_EQ(RuleListText(0), "none");
    EXPECT_EQ(RuleListText(kAllFormulaRules), "all");
}

}  // namespace
}  // namespace quarvex::workbench
