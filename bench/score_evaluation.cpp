// SPDX-License-Identifier: MIT
// How often does the score put the right formula first? For each case (a measured spectrum of
// a known compound), every formula of the candidate space whose [M+H]+ (or [M-H]-) lies within
// 5 ppm of the measured monoisotopic peak is scored; the right one's rank by score is compared
// with its rank by mass error alone.
//
//   quarvex-score-eval --simulated          built-in compounds, simulated noisy spectra
//   quarvex-score-eval CASES.tsv            real spectra: one case a line,
//        FILE <TAB> FORMULA <TAB> ION <TAB> RESOLUTION <TAB> INSTRUMENT <TAB> tune|holdout
//        (FILE: peak list, MassBank record or single-spectrum mzML; ION [M+H]+ or [M-H]-)
//
// Each set is reported on its own: tune on "tune", and read "holdout" only at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/candidate_formulas.h"
#include "engine/centroids.h"
#include "engine/pattern_compare.h"
#include "io/measured_file.h"
#include "tests/support/simple_centroids.h"

namespace {

using namespace quarvex;

struct Case {
    std::string name;     // the formula, with the file for real data
    std::string formula;  // the right answer
    int charge = 1;       // [M+H]+ or [M-H]-
    ResolvingPower power;
    double ppm = 5;  // m/z tolerance of the score
    std::vector<MeasuredPeak> measured;
    bool bHoldout = false;
};

// sigma of the mass-error factor, ppm. The search window is 5 ppm; the finder's CombinedScore
// uses sigma = 2 x the tolerance (10 ppm here), the best of these on the tuning sets.
constexpr double kCombineSigmas[4] = {2.5, 5, 10, 20};

struct Tally {
    int cases = 0, skipped = 0, byMass = 0, byScore = 0, byCosine = 0;
    // score x exp(-1/2 (ppm / sigma)^2) at each of kCombineSigmas.
    int byCombined[4] = {0, 0, 0, 0};
    std::vector<std::size_t> candidateCounts;
};

// Known compounds (drugs, pesticides, industrial chemicals) within C0-60 H0-120 N0-10 O0-20
// P0-3 S0-4 Cl0-4 Br0-3, as neutral formulas.
const char* const kCompounds[] = {
    "C8H10N4O2",      "C7H8N4O2",      "C8H9NO2",       "C13H18O2",     "C14H11Cl2NO2",
    "C15H12N2O",      "C10H11N3O3S",   "C14H18N4O3",    "C8H14ClN5",    "C9H11Cl3NO3PS",
    "C16H13ClN2O",    "C12H7Cl3O2",    "C7H3Br2NO",     "C15H25NO3",    "C16H21NO2",
    "C17H19N3O3S",    "C14H14O3",      "C16H14O3",      "C7H8ClN3O4S2", "C12H11ClN2O5S",
    "C23H28ClN3O5S",  "C16H16ClNO2S",  "C17H17Cl2N",    "C20H23N",      "C19H24N2",
    "C17H19ClN2S",    "C17H20N2S",     "C10H7N3S",      "C9H9N3O2",     "C7H12ClN5",
    "C10H19N5S",      "C15H22ClNO2",   "C14H20ClNO2",   "C9H10Cl2N2O",  "C9H10Cl2N2O2",
    "C12H18N2O",      "C10H19O6PS2",   "C10H14NO5PS",   "C5H12NO3PS2",  "C9H13BrN2O2",
    "C11H15BrClO3PS", "C8H8BrCl2O3PS", "C8H6Cl2O3",     "C9H9ClO3",     "C6HCl5O",
    "C13H9Cl3N2O",    "C22H24N2O8",    "C37H67NO13",    "C38H72N2O12",  "C38H69NO13",
    "C18H21NO3",      "C17H19NO3",     "C17H21NO4",     "C10H14N2",     "C10H12N2O",
    "C14H22N2O",      "C16H25NO2",     "C17H27NO2",     "C21H25N3O2S",  "C17H20N4S",
    "C18H19ClN4",     "C22H23ClN2O2",  "C21H25ClN2O3",  "C13H18ClNO",   "C13H16ClNO",
    "C14H10BrN3O",    "C15H10BrClN4S", "C15H10Cl2N2O2", "C15H10ClN3O3", "C12H18N2O3S",
    "C15H21N3O3S",    "C13H22N4O3S",   "C10H16N6S",     "C8H15N7O2S3",  "C9H15NO3S",
    "C20H28N2O5",     "C24H29N5O3",    "C22H23ClN6O",   "C25H28N6O",    "C33H30N4O2",
    "C18H31NO4",      "C14H22N2O3",    "C12H20N2O4S",   "C26H29NO",     "C19H20ClNO4",
    "C15H22O3",       "C20H21ClO4",    "C13H10O",       "C15H16O2",     "C6H3Br3O",
};

// "C8H10N4O2" and the adduct as the ion's flat composition text.
std::string IonFormula(const std::string& formula, int charge) {
    std::vector<ElementCount> counts = test::FlatCounts(formula);
    const int h = FindElement("H");
    bool found = false;
    for (ElementCount& c : counts) {
        if (c.element == h) {
            c.count += charge > 0 ? 1 : -1;
            found = true;
        }
    }
    std::string text;
    for (const ElementCount& c : counts) {
        text += ElementAt(c.element).symbol;
        text += std::to_string(c.count);
    }
    if (!found && charge > 0) text += "H";
    return text;
}

// A formula's counts by element, zeros left out: equal for the same composition however written.
std::vector<std::pair<int, int>> Key(const std::vector<ElementCount>& counts) {
    std::vector<std::pair<int, int>> key;
    for (const ElementCount& c : counts) {
        if (c.count != 0) key.emplace_back(c.element, c.count);
    }
    std::sort(key.begin(), key.end());
    return key;
}

double MonoisotopicMz(const std::vector<ElementCount>& counts, int charge) {
    double mass = 0;
    for (const ElementCount& c : counts) mass += c.count * ElementAt(c.element).mostAbundantMass;
    return MassToCharge(mass, charge);
}

// A simulated measurement: the engine's centroids with a calibration error, m/z jitter that
// grows for weak peaks, intensity noise, a centroider's cut-off and noise peaks.
Case Simulated(const std::string& formula, std::size_t index, std::mt19937& random, double r,
               Instrument instrument) {
    Case c;
    c.name = formula;
    c.formula = formula;
    c.power.r = r;
    c.power.instrument = instrument;
    c.power.referenceMz = 200;
    c.ppm = instrument == Instrument::Orbitrap ? 3 : 5;
    c.bHoldout = index % 2 == 1;
    HighResPattern pattern;
    std::string error;
    ComputeHighResPattern(test::FlatCounts(IonFormula(formula, 1)), 1, c.power, pattern, error);
    std::vector<ExpectedPeak> truth;
    for (const Centroid& centroid : pattern.centroids)
        truth.push_back({centroid.mz, centroid.intensity});
    test::NoiseModel model;
    std::uniform_real_distribution<double> shift(-1, 1);
    model.shiftPpm = shift(random) * (instrument == Instrument::Orbitrap ? 1.5 : 2.5);
    model.jitterPpm = instrument == Instrument::Orbitrap ? 0.5 : 1.0;
    model.intensityShare = instrument == Instrument::Orbitrap ? 0.05 : 0.08;
    model.threshold = 0.2;
    model.noisePeaks = 60;
    model.noiseLevel = 0.3;
    model.seed = static_cast<unsigned>(random());
    c.measured = test::SimulateMeasured(truth, model);
    return c;
}

void Evaluate(const Case& c, Tally& tally) {
    // The measured monoisotopic peak: nearest to the right ion's m/z within 10 ppm.
    const std::vector<ElementCount> rightCounts = test::FlatCounts(IonFormula(c.formula, c.charge));
    const double rightMz = MonoisotopicMz(rightCounts, c.charge);
    double mono = 0, best = 1e9;
    for (const MeasuredPeak& p : c.measured) {
        const double d = std::abs(p.mz - rightMz);
        if (d < best && d <= rightMz * 10e-6) {
            best = d;
            mono = p.mz;
        }
    }
    if (mono == 0) {
        ++tally.skipped;
        return;
    }
    const std::vector<bench::CandidateFormula> candidates =
        bench::EnumerateCandidates(mono, 5, c.charge);
    const std::vector<std::pair<int, int>> rightKey = Key(test::FlatCounts(c.formula));
    std::vector<CandidatePattern> patterns;
    std::size_t right = candidates.size();
    HighResPattern pattern;
    std::string error;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (Key(test::FlatCounts(candidates[i].text)) == rightKey) right = i;
        CandidatePattern p;
        if (ComputeHighResPattern(candidates[i].counts, c.charge, c.power, pattern, error) ==
            HighResOutcome::Done) {
            for (const Centroid& centroid : pattern.centroids)
                p.peaks.push_back({centroid.mz, centroid.intensity});
        } else {
            p.peaks.push_back({MonoisotopicMz(candidates[i].counts, c.charge), 100});
        }
        p.monoisotopicMz = MonoisotopicMz(candidates[i].counts, c.charge);
        patterns.push_back(std::move(p));
    }
    if (right == candidates.size()) {  // outside the candidate space
        ++tally.skipped;
        return;
    }
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    CompareSettings settings;
    settings.ppm = c.ppm;
    if (ComparePatterns(c.measured, patterns, settings, window, scores, error) !=
        CompareOutcome::Done) {
        ++tally.skipped;
        return;
    }
    ++tally.cases;
    tally.candidateCounts.push_back(candidates.size());
    const std::vector<std::size_t> order = RankCandidates(scores);
    if (order.front() == right) ++tally.byScore;
    std::size_t byMass = 0, byCosine = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (std::abs(candidates[i].ppm) < std::abs(candidates[byMass].ppm)) byMass = i;
        if (scores[i].cosine > scores[byCosine].cosine) byCosine = i;
    }
    if (byMass == right) ++tally.byMass;
    for (std::size_t t = 0; t < std::size(kCombineSigmas); ++t) {
        std::size_t pick = 0;
        double pickValue = -1;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const double x = candidates[i].ppm / kCombineSigmas[t];
            const double value = scores[i].score * std::exp(-0.5 * x * x);
            // Ties (rare with real numbers) by mass error, as the finder ranks them.
            if (value > pickValue || (value == pickValue && std::abs(candidates[i].ppm) <
                                                                std::abs(candidates[pick].ppm))) {
                pick = i;
                pickValue = value;
            }
        }
        if (pick == right) ++tally.byCombined[t];
    }
    if (byCosine == right) ++tally.byCosine;
}

void Report(const char* name, Tally& t) {
    std::sort(t.candidateCounts.begin(), t.candidateCounts.end());
    const double n = t.cases > 0 ? t.cases : 1;
    std::printf(
        "%-8s cases %3d (skipped %d), median candidates %3zu: right one first by mass error "
        "%5.1f %%, by cosine %5.1f %%, by score %5.1f %%\n",
        name, t.cases, t.skipped,
        t.candidateCounts.empty() ? std::size_t{0}
                                  : t.candidateCounts[t.candidateCounts.size() / 2],
        100 * t.byMass / n, 100 * t.byCosine / n, 100 * t.byScore / n);
    std::printf("         score x exp(-1/2 (ppm/sigma)^2):");
    for (std::size_t i = 0; i < std::size(kCombineSigmas); ++i) {
        std::printf(" sigma %g ppm %5.1f %%%s", kCombineSigmas[i], 100 * t.byCombined[i] / n,
                    i + 1 < std::size(kCombineSigmas) ? "," : "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quarvex-score-eval --simulated | CASES.tsv\n");
        return 2;
    }
    const std::string mode = argv[1];
    std::vector<Case> cases;
    if (mode == "--simulated") {
        std::mt19937 random(20261216);
        for (const auto& [r, instrument, label] :
             {std::tuple{30000.0, Instrument::Tof, "QTOF R=30,000"},
              std::tuple{60000.0, Instrument::Orbitrap, "Orbitrap R=60,000@200"}}) {
            std::vector<Case> set;
            for (std::size_t i = 0; i < std::size(kCompounds); ++i) {
                set.push_back(Simulated(kCompounds[i], i, random, r, instrument));
            }
            Tally tune, holdout;
            for (const Case& c : set) Evaluate(c, c.bHoldout ? holdout : tune);
            std::printf("%s, simulated spectra of %zu compounds:\n", label, std::size(kCompounds));
            Report("tune", tune);
            Report("holdout", holdout);
        }
        return 0;
    }
    std::ifstream list(mode);
    if (!list) {
        std::fprintf(stderr, "%s: cannot be read\n", mode.c_str());
        return 1;
    }
    Tally tune, holdout;
    std::string line;
    int number = 0;
    while (std::getline(list, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, formula, ion, resolution, instrument, set;
        std::getline(fields, file, '\t');
        std::getline(fields, formula, '\t');
        std::getline(fields, ion, '\t');
        std::getline(fields, resolution, '\t');
        std::getline(fields, instrument, '\t');
        std::getline(fields, set, '\t');
        Case c;
        c.name = file;
        c.formula = formula;
        c.charge = ion == "[M-H]-" ? -1 : 1;
        c.bHoldout = set == "holdout";
        std::string error;
        if (!ParseResolvingPower(resolution, instrument, c.power, error)) {
            std::fprintf(stderr, "%s: line %d: %s\n", mode.c_str(), number, error.c_str());
            return 1;
        }
        c.ppm = c.power.instrument == Instrument::Orbitrap ? 3
                : c.power.instrument == Instrument::FtIcr  ? 1
                                                           : 5;
        io::MeasuredSpectrum spectrum;
        io::MeasuredFormat format;
        if (!io::ReadMeasuredFile(file, io::SpectrumChoice{}, spectrum, format, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            continue;
        }
        c.measured = std::move(spectrum.peaks);
        Evaluate(c, c.bHoldout ? holdout : tune);
    }
    Report("tune", tune);
    Report("holdout", holdout);
    return 0;
}
