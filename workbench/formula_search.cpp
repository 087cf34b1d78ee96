// SPDX-License-Identifier: MIT
#include "workbench/formula_search.h"

#include <charconv>
#include <cmath>

#include "engine/formula_rules.h"
#include "engine/ion.h"
#include "engine/pattern_compare.h"
#include "workbench/workbench_core.h"

namespace quarvex::workbench {

namespace {

constexpr std::string_view kToleranceEntry = "FinderTolerance";
constexpr std::string_view kUnitEntry = "FinderUnit";
constexpr std::string_view kRangesEntry = "FinderRanges";
constexpr std::string_view kRulesEntry = "FinderRules";
constexpr std::string_view kRdbeEntry = "FinderRdbe";

constexpr FormulaRule kRuleOrder[] = {kRuleRdbe, kRuleLewis, kRuleSenior, kRuleRatios};

// What a search cut at its bound asks of the panel: its Ranges and Tolerance fields.
constexpr const char* kNarrowHint = ": narrow the ranges or the tolerance";

// The shortest text that reads back as the same double: 195.0877, 5, 0.5.
std::string Shortest(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::string ToleranceText(double tolerance) { return Shortest(tolerance); }

std::string RdbeRangeText(double min, double max) { return Shortest(min) + "-" + Shortest(max); }

std::string RuleListText(unsigned rules) {
    if ((rules & kAllFormulaRules) == kAllFormulaRules) return "all";
    std::string text;
    for (const FormulaRule rule : kRuleOrder) {
        if ((rules & rule) == 0) continue;
        if (!text.empty()) text += ',';
        text += RuleName(rule);
    }
    return text.empty() ? "none" : text;
}

void FinderSettings::Load(const platform::SettingsStore& store) {
    std::string error;
    const bool mda =
        store.GetProfileString(kSettingsSection, kUnitEntry, bMda ? "mDa" : "ppm") == "mDa";
    double value = 0;
    if (ParseTolerance(store.GetProfileString(kSettingsSection, kToleranceEntry, ""), mda, value,
                       error)) {
        tolerance = value;
        bMda = mda;
    }
    const std::string text = store.GetProfileString(kSettingsSection, kRangesEntry, ranges);
    std::vector<ElementRange> parsed;
    if (ParseElementRanges(text, parsed, error)) ranges = text;
    unsigned bits = 0;
    if (ParseRuleList(store.GetProfileString(kSettingsSection, kRulesEntry, "all"), bits, error))
        rules = bits;
    double min = 0;
    double max = 0;
    if (ParseRdbeRange(store.GetProfileString(kSettingsSection, kRdbeEntry, ""), min, max, error)) {
        rdbeMin = min;
        rdbeMax = max;
    }
}

void FinderSettings::Save(platform::SettingsStore& store) const {
    store.WriteProfileString(kSettingsSection, kToleranceEntry, ToleranceText(tolerance));
    store.WriteProfileString(kSettingsSection, kUnitEntry, bMda ? "mDa" : "ppm");
    store.WriteProfileString(kSettingsSection, kRangesEntry, ranges);
    store.WriteProfileString(kSettingsSection, kRulesEntry, RuleListText(rules));
    store.WriteProfileString(kSettingsSection, kRdbeEntry, RdbeRangeText(rdbeMin, rdbeMax));
}

bool MakeFinderQuery(const FinderTexts& texts, FinderQuery& query, std::string& error) {
    FinderQuery result;
    std::string why;
    if (!ParseTargetMz(texts.mz, result.target, why)) {
        error = Blank(texts.mz) ? "m/z: type the measured m/z, or click a measured peak"
                                : "m/z: " + why;
        return false;
    }
    if (!Blank(texts.ion)) {
        Ion ion;
        if (!ParseIon(texts.ion, ion, why) || !MakeFinderIon(ion, result.ion, why)) {
            error = "Ion: " + why;
            return false;
        }
    }
    FinderOptions& options = result.options;
    options.bToleranceInMda = texts.bMda;
    if (!ParseTolerance(texts.tolerance, texts.bMda, options.tolerance, why)) {
        error = "Tolerance: " + why;
        return false;
    }
    if (!ParseElementRanges(Blank(texts.ranges) ? std::string_view(kDefaultRanges) : texts.ranges,
                            options.ranges, why)) {
        error = "Ranges: " + why;
        return false;
    }
    options.rules.rules = texts.rules & kAllFormulaRules;
    if (!Blank(texts.rdbe) &&
        !ParseRdbeRange(texts.rdbe, options.rules.rdbeMin, options.rules.rdbeMax, why)) {
        error = "RDBE: " + why;
        return false;
    }
    query = std::move(result);
    return true;
}

FinderResult RunFinderQuery(const FinderQuery& query, std::span<const MeasuredPeak> measured,
                            const std::string& measuredName, const ResolvingPower& power) {
    FinderResult result;
    FormulaFinder finder;
    std::string message;
    if (!finder.Init(query.options, message)) {
        result.status = FinderStatus::Failed;
        result.message = message;
        return result;
    }
    if (finder.Find(query.target, query.ion, result.candidates, message) != FindOutcome::Done) {
        result.status = FinderStatus::Cut;
        result.message = message + kNarrowHint;
        return result;
    }
    const FinderOptions& options = query.options;
    const double tolerancePpm =
        options.bToleranceInMda ? options.tolerance * 1e-3 / query.target * 1e6 : options.tolerance;
    std::string ranking;
    if (!measured.empty() && !result.candidates.empty()) {
        ResolvingPower used = power;
        if (!(used.r > 0)) {
            used = ResolvingPower{kFinderDefaultResolution, DefaultReferenceMz(Instrument::Tof),
                                  Instrument::Tof};
        }
        // Peaks matched within the instrument's tolerance, as the workbench scores the
        // pattern it shows: a formula selected shows the same Pattern score in the plot.
        CompareSettings settings;
        settings.ppm = DefaultPpm(used.instrument);
        settings.power = used;
        settings.instrument = used.instrument;
        settings.ionisation = query.ion.adduct.empty() ? Ionisation::Radical : Ionisation::Adduct;
        switch (ScoreFinderCandidates(measured, query.ion, used, settings, tolerancePpm,
                                      result.candidates, message)) {
            case FinderScoreOutcome::Done:
                break;
            case FinderScoreOutcome::TooMany:
                result.status = FinderStatus::Cut;
                result.message = message + kNarrowHint;
                return result;
            case FinderScoreOutcome::BadInput:
                result.status = FinderStatus::Failed;
                result.message = measuredName + ": " + message;
                result.candidates.clear();
                return result;
        }
        result.bScored = true;
        ranking = ", ranked by the pattern of " + measuredName + " at " +
                  ResolutionText(used.r, used.referenceMz, used.instrument);
    }
    std::string summary = query.ion.neutral ? "Mass " : "m/z ";
    summary += Shortest(query.target);
    summary += query.ion.neutral ? " Da" : " as " + query.ion.text;
    summary += ", within " + ToleranceText(options.tolerance) +
               (options.bToleranceInMda ? " mDa" : " ppm");
    const std::size_t count = result.candidates.size();
    summary += ": " + std::to_string(count) + (count == 1 ? " formula" : " formulas");
    result.message = summary + ranking;
    return result;
}

}  // namespace quarvex::workbench
