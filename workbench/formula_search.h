// SPDX-License-Identifier: MIT
// The workbench's formula finder without its panel: the texts typed into it checked and read
// as a search, the search run (and, with a measured spectrum, ranked as quarvex-cli --find
// --compare ranks), the line that sums it up, and the panel's remembered settings.
//
// Worked example: m/z "195.0877", ion "[M+H]+", "5" ppm, ranges "C0-60 H0-120 N0-10 O0-20",
// every rule: C8H10N4O2 first, ion m/z 195.087652, +0.25 ppm, RDBE 6; the summary reads
// "m/z 195.0877 as [M+H]+, within 5 ppm: 1 formula". Everything here is copied into the
// search, so that it can run on a worker thread while the window goes on.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula_finder.h"
#include "engine/measured_peak.h"
#include "engine/resolving_power.h"
#include "platform/settings_store.h"

namespace quarvex::workbench {

// The resolving power a measured spectrum is ranked at when the workbench shows unit
// resolution: quarvex-cli --compare's default, R = 30,000 (TOF, constant).
inline constexpr double kFinderDefaultResolution = 30000;
// The ion the panel starts with when the workbench's ion field is empty.
inline constexpr const char* kFinderDefaultIon = "[M+H]+";

// The panel's controls as remembered, in the workbench's section of the settings file
// (FinderTolerance, FinderUnit ppm|mDa, FinderRanges, FinderRules, FinderRdbe).
struct FinderSettings {
    double tolerance = 5;  // ppm, or mDa with bMda
    bool bMda = false;
    std::string ranges = kDefaultRanges;  // as --ranges reads them
    unsigned rules = kAllFormulaRules;    // FormulaRule bits
    double rdbeMin = 0;                   // the rdbe rule's range, rings plus double bonds
    double rdbeMax = 40;

    // A value that cannot be read keeps its default (a tolerance out of range, ranges or
    // rules that do not parse).
    void Load(const platform::SettingsStore& store);
    void Save(platform::SettingsStore& store) const;
};

// "5" for 5, "0.5" for 0.5; "0-40", "-0.5-40" for an RDBE range: the texts the panel shows.
std::string ToleranceText(double tolerance);
std::string RdbeRangeText(double min, double max);
// "all", "none" or the list "rdbe,senior", as --rules reads it.
std::string RuleListText(unsigned rules);

// The panel's fields as typed.
struct FinderTexts {
    std::string mz;         // "195.0877"
    std::string ion;        // "[M+H]+"; empty: the m/z is the neutral mass of M in Da
    std::string tolerance;  // "5"
    bool bMda = false;
    std::string ranges;  // empty: the default ranges
    unsigned rules = kAllFormulaRules;
    std::string rdbe;  // "0-40"; empty: 0-40
};

// A search ready to run.
struct FinderQuery {
    double target = 0;  // m/z (Da for a neutral mass)
    FinderOptions options;
    FinderIon ion;
};

// Reads the texts as --find reads its options. False with the message, named by its field:
// "m/z: 'abc' is not a number", "Ion: ...", "Tolerance: '-1' is negative", "Ranges: 'C5-2'
// is empty: 5 is above 2", "RDBE: ...".
bool MakeFinderQuery(const FinderTexts& texts, FinderQuery& query, std::string& error);

enum class FinderStatus {
    Done,    // `candidates` holds every formula found, best first
    Cut,     // too many to list (or to score): nothing listed, `message` says what was cut
    Failed,  // the measured spectrum refused the comparison: `message` says why
};

struct FinderResult {
    FinderStatus status = FinderStatus::Done;
    std::vector<FinderCandidate> candidates;
    bool bScored = false;  // ranked by the measured spectrum (score and patternScore set)
    std::string message;   // the summary line, or what went wrong
};

// Runs one search. With measured peaks (centroids sorted by m/z) every candidate is simulated
// at `power` (a unit resolution one takes kFinderDefaultResolution, TOF) and ranked by
// CombinedScore with the search tolerance; peaks matched within the instrument's tolerance
// (TOF 5, Orbitrap 3, FT-ICR 1 ppm, as the workbench scores the pattern it shows), the noise
// estimated. At 5 ppm this is exactly quarvex-cli --find MZ --ion ION --compare FILE
// --resolution R --instrument I (where --ppm would move the matching tolerance too).
// Summary: "m/z 195.0877 as [M+H]+, within 5 ppm: 6 formulas" (+ ", ranked by the pattern of
// caffeine.txt at R = 60,000 @ m/z 200 (Orbitrap)" with a spectrum named `measuredName`);
// "Mass 180.0634 Da, within 1 mDa: ..." without an ion.
FinderResult RunFinderQuery(const FinderQuery& query, std::span<const MeasuredPeak> measured,
                            const std::string& measuredName, const ResolvingPower& power);

}  // namespace quarvex::workbench
