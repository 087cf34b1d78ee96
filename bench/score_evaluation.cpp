// SPDX-License-Identifier: MIT
// How often does the score put the right formula first? For each case (a measured spectrum of
// a known compound) the formulas within 5 ppm of the measured monoisotopic peak are ranked two
// ways, exactly as quarvex-cli ranks them:
//
//   compare  every formula of C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3 with a whole
//            RDBE >= 0 whose ion lies within 5 ppm, scored by the pattern alone, as
//            quarvex-cli --compare FILE --ion ION --resolution R --instrument I --ppm 5 F...
//            ranks them; beside it the cosine alone and the mass error alone
//   finder   the formula finder with its default ranges and rules and the prior, as
//            quarvex-cli --find MZ --ion ION --ppm 5 --compare FILE --resolution R
//            --instrument I ranks them (MZ the measured monoisotopic peak)
//
//   quarvex-score-eval --simulated                 built-in compounds, simulated spectra
//   quarvex-score-eval CASES.tsv [--set tune|holdout|all] [--list] [--dump FILE]
//        one case a line: FILE <TAB> FORMULA <TAB> ION <TAB> RESOLUTION <TAB> INSTRUMENT
//        <TAB> tune|holdout; FILE relative to CASES.tsv (peak list, MassBank record or
//        single-spectrum mzML); "#" starts a comment line. FORMULA is the neutral molecule,
//        or a permanent ion written as a charged species ("[C20H18NO4]+", ION "[M]+"), which
//        lies outside both candidate spaces (its RDBE is not whole). --list prints every
//        case's ranks; --dump writes every finder candidate's pattern log-likelihood and
//        formula (the cases inside its space), which tools/scoring/prior.py fits the prior on.
//
// Each set is reported on its own, by instrument class and ion: the share first among the
// cases whose formula lies in the candidate space, and among all cases.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/candidate_formulas.h"
#include "engine/centroids.h"
#include "engine/formula_finder.h"
#include "engine/ion.h"
#include "engine/pattern_compare.h"
#include "io/measured_file.h"
#include "tests/support/simple_centroids.h"

namespace {

using namespace quarvex;

constexpr const char* kCompareRanges = "C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3";
constexpr double kPpm = 5;

struct Count {
    int all = 0;     // cases
    int inside = 0;  // whose formula lies in the candidate space
    int first = 0;   // ranked first (of those inside)
    int cosine = 0;  // first by the cosine alone (compare only)
    int mass = 0;    // first by the mass error alone (compare only)
    std::vector<std::size_t> candidates;
};

struct Tally {
    Count compare, finder;
};

// A formula's counts by element, zeros left out: equal for the same composition however written.
std::vector<std::pair<int, int>> Key(const std::vector<ElementCount>& counts) {
    std::map<int, int> sum;
    for (const ElementCount& c : counts) sum[c.element] += c.count;
    std::vector<std::pair<int, int>> key;
    for (const auto& [element, count] : sum) {
        if (count != 0) key.emplace_back(element, count);
    }
    return key;
}

// "C20H18NO4" from "[C20H18NO4]+"; false for a formula that is no flat composition.
bool ReadFormula(std::string text, std::vector<ElementCount>& counts, bool& charged) {
    charged = false;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        text = text.substr(1, close - 1);
        charged = true;
    }
    if (text.empty()) return false;
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    if (!std::isupper(static_cast<unsigned char>(text.front()))) return false;
    counts = test::FlatCounts(text);
    for (const ElementCount& c : counts) {
        if (c.element == 0 || c.count <= 0) return false;
    }
    return true;
}

std::vector<ElementCount> IonCountsOf(const std::vector<ElementCount>& molecule,
                                      const FinderIon& ion) {
    std::vector<ElementCount> counts;
    for (ElementCount c : molecule) {
        c.count *= ion.multiplier;
        counts.push_back(c);
    }
    for (const ElementCount& a : ion.adduct) counts.push_back(a);
    std::vector<ElementCount> merged;
    for (const auto& [element, count] : Key(counts)) merged.push_back({element, count});
    return merged;
}

double MonoMz(const std::vector<ElementCount>& ionCounts, int charge) {
    double mass = 0;
    for (const ElementCount& c : ionCounts) mass += c.count * ElementAt(c.element).mostAbundantMass;
    return MassToCharge(mass, charge);
}

CandidatePattern PatternOf(const std::vector<ElementCount>& ionCounts, int charge,
                           const ResolvingPower& power) {
    CandidatePattern p;
    HighResPattern pattern;
    std::string error;
    p.monoisotopicMz = MonoMz(ionCounts, charge);
    if (ComputeHighResPattern(ionCounts, charge, power, pattern, error) == HighResOutcome::Done) {
        for (const Centroid& c : pattern.centroids) p.peaks.push_back({c.mz, c.intensity});
    }
    if (p.peaks.empty()) p.peaks.push_back({p.monoisotopicMz, 100});
    return p;
}

struct RealCase {
    std::string name;
    std::vector<ElementCount> molecule;
    bool bCharged = false;
    FinderIon ion;
    ResolvingPower power;
    std::vector<MeasuredPeak> measured;
    Ionisation ionisation = Ionisation::Adduct;
};

// Ranks of the right formula (0 first; -1 outside the space) for the listing.
struct Ranks {
    int compare = -1, cosine = -1, mass = -1, finder = -1;
    std::size_t compareCandidates = 0, finderCandidates = 0;
};

// --dump: the finder's candidates of each case, for fitting the prior (tools/scoring/prior.py).
std::FILE* g_dump = nullptr;
int g_dumpCase = 0;

Ranks Evaluate(const RealCase& c, const FormulaFinder& compareSpace,
               const FormulaFinder& finderSpace, Tally& tally, const std::string& group) {
    Ranks ranks;
    ++tally.compare.all;
    ++tally.finder.all;
    const std::vector<ElementCount> rightIon = IonCountsOf(c.molecule, c.ion);
    const double rightMz = MonoMz(rightIon, c.ion.charge);
    // The measured monoisotopic peak: the nearest to the right ion's m/z within 10 ppm.
    double mono = 0, best = rightMz * 10e-6;
    for (const MeasuredPeak& p : c.measured) {
        if (std::abs(p.mz - rightMz) <= best) {
            best = std::abs(p.mz - rightMz);
            mono = p.mz;
        }
    }
    if (mono == 0) return ranks;
    const auto rightKey = Key(c.molecule);
    CompareSettings settings;
    settings.ppm = kPpm;
    settings.power = c.power;
    settings.instrument = c.power.instrument;
    settings.ionisation = c.ionisation;
    std::string message, error;

    // Compare only: the eight-element space.
    std::vector<FinderCandidate> found;
    if (compareSpace.Find(mono, c.ion, found, message) == FindOutcome::Done) {
        ranks.compareCandidates = found.size();
        std::size_t right = found.size();
        std::vector<CandidatePattern> patterns;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (!c.bCharged && Key(found[i].counts) == rightKey) right = i;
            patterns.push_back(
                PatternOf(IonCountsOf(found[i].counts, c.ion), c.ion.charge, c.power));
        }
        ComparisonWindow window;
        std::vector<CandidateScore> scores;
        if (right < found.size() && ComparePatterns(c.measured, patterns, settings, window, scores,
                                                    error) == CompareOutcome::Done) {
            ++tally.compare.inside;
            tally.compare.candidates.push_back(found.size());
            const std::vector<std::size_t> order = RankCandidates(scores);
            ranks.compare =
                static_cast<int>(std::find(order.begin(), order.end(), right) - order.begin());
            std::size_t byMass = 0, byCosine = 0;
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (std::abs(found[i].errorPpm) < std::abs(found[byMass].errorPpm)) byMass = i;
                if (scores[i].cosine > scores[byCosine].cosine) byCosine = i;
            }
            int cosineRank = 0, massRank = 0;
            for (std::size_t i = 0; i < found.size(); ++i) {
                cosineRank += scores[i].cosine > scores[right].cosine;
                massRank += std::abs(found[i].errorPpm) < std::abs(found[right].errorPpm);
            }
            ranks.cosine = cosineRank;
            ranks.mass = massRank;
            tally.compare.first += order.front() == right;
            tally.compare.cosine += byCosine == right;
            tally.compare.mass += byMass == right;
        }
    }
    // The finder with its defaults.
    if (finderSpace.Find(mono, c.ion, found, message) == FindOutcome::Done) {
        ranks.finderCandidates = found.size();
        const auto inside = std::find_if(found.begin(), found.end(), [&](const FinderCandidate& f) {
            return !c.bCharged && Key(f.counts) == rightKey;
        });
        if (inside != found.end()) {
            ++tally.finder.inside;
            tally.finder.candidates.push_back(found.size());
            if (found.size() <= kMaxScoredFinderCandidates &&
                ScoreFinderCandidates(c.measured, c.ion, c.power, settings, kPpm, found, error)) {
                ++g_dumpCase;
                for (std::size_t i = 0; i < found.size(); ++i) {
                    const bool right = Key(found[i].counts) == rightKey;
                    if (right) ranks.finder = static_cast<int>(i);
                    if (!g_dump) continue;
                    // case, class, right, the pattern's LL (the prior taken off), formula,
                    // the mass error in ppm, the case's file (its contributor for the folds)
                    std::fprintf(g_dump, "%d\t%s\t%d\t%.6f\t%s\t%.4f\t%s\n", g_dumpCase,
                                 group.c_str(), right ? 1 : 0,
                                 found[i].logLikelihood - FormulaLogPrior(found[i].counts),
                                 found[i].formula.c_str(), found[i].errorPpm, c.name.c_str());
                }
                tally.finder.first += ranks.finder == 0;
            }
        }
    }
    return ranks;
}

std::string Percent(int part, int whole) {
    if (whole == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * part / whole);
    return text;
}

void ReportRow(const std::string& name, Tally& t) {
    std::printf("| %s | %d | %d | %s | %s | %s | %s | %d | %s | %s |\n", name.c_str(),
                t.compare.all, t.compare.inside, Percent(t.compare.first, t.compare.inside).c_str(),
                Percent(t.compare.cosine, t.compare.inside).c_str(),
                Percent(t.compare.mass, t.compare.inside).c_str(),
                Percent(t.compare.first, t.compare.all).c_str(), t.finder.inside,
                Percent(t.finder.first, t.finder.inside).c_str(),
                Percent(t.finder.first, t.finder.all).c_str());
}

void Add(Tally& into, const Tally& t) {
    for (auto [a, b] : {std::pair{&into.compare, &t.compare}, std::pair{&into.finder, &t.finder}}) {
        a->all += b->all;
        a->inside += b->inside;
        a->first += b->first;
        a->cosine += b->cosine;
        a->mass += b->mass;
    }
}

int RunReal(const std::string& path, const std::string& wanted, bool list) {
    std::ifstream input(path);
    if (!input) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    const std::string folder =
        path.find('/') == std::string::npos ? std::string() : path.substr(0, path.rfind('/') + 1);
    std::string error;
    FormulaFinder compareSpace, finderSpace;
    FinderOptions compareOptions;
    ParseElementRanges(kCompareRanges, compareOptions.ranges, error);
    compareOptions.tolerance = kPpm;
    compareOptions.rules.rules = kRuleRdbe;
    compareOptions.rules.rdbeMin = 0;
    compareOptions.rules.rdbeMax = 1000;
    FinderOptions finderOptions;
    finderOptions.tolerance = kPpm;
    if (!compareSpace.Init(compareOptions, error) || !finderSpace.Init(finderOptions, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // set -> "TOF [M+H]+" -> tally
    std::map<std::string, std::map<std::string, Tally>> tallies;
    std::string line;
    int number = 0, bad = 0;
    while (std::getline(input, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        const auto fail = [&](const std::string& why) {
            std::fprintf(stderr, "%s: line %d: %s\n", path.c_str(), number, why.c_str());
            ++bad;
        };
        if (fields.size() < 6) {
            fail("not six tab-separated fields");
            continue;
        }
        const std::string& set = fields[5];
        if (set != "tune" && set != "holdout") {
            fail("the set is \"" + set + "\", not tune or holdout");
            continue;
        }
        if (wanted != "all" && set != wanted) continue;
        RealCase c;
        c.name = fields[0];
        if (!ReadFormula(fields[1], c.molecule, c.bCharged)) {
            fail("\"" + fields[1] + "\" is not a formula");
            continue;
        }
        Ion ion;
        if (!ParseIon(fields[2], ion, error) || !MakeFinderIon(ion, c.ion, error)) {
            fail("the ion \"" + fields[2] + "\": " + error);
            continue;
        }
        if (!ParseResolvingPower(fields[3], fields[4], c.power, error)) {
            fail(error);
            continue;
        }
        io::MeasuredSpectrum spectrum;
        io::MeasuredFormat format;
        const std::string file =
            !fields[0].empty() && fields[0][0] == '/' ? fields[0] : folder + fields[0];
        if (!io::ReadMeasuredFile(file, io::SpectrumChoice{}, spectrum, format, error)) {
            fail(error);
            continue;
        }
        c.measured = std::move(spectrum.peaks);
        // The ionisation as quarvex-cli chooses it: from the record, else from the ion; a
        // charged formula is an ESI cation.
        if (c.bCharged) {
            c.ionisation = Ionisation::Adduct;
        } else if (!IonisationFromInstrumentType(spectrum.instrumentTypeHint, c.ionisation)) {
            c.ionisation = IonisationOf(ion);
        }
        Tally& t = tallies[set][std::string(c.power.instrument == Instrument::Tof ? "TOF" : "FT") +
                                " " + IonText(ion)];
        const std::string group =
            std::string(c.power.instrument == Instrument::Tof ? "TOF" : "FT") +
            (c.ionisation == Ionisation::Radical ? "/EI" : "/ESI");
        const Ranks r = Evaluate(c, compareSpace, finderSpace, t, group);
        if (list) {
            std::printf("%s\t%s\t%s\t%s\tcompare %d/%zu cosine %d mass %d finder %d/%zu\n",
                        set.c_str(), fields[0].c_str(), fields[1].c_str(), fields[2].c_str(),
                        r.compare, r.compareCandidates, r.cosine, r.mass, r.finder,
                        r.finderCandidates);
        }
    }
    for (auto& [set, rows] : tallies) {
        std::printf(
            "\n%s: right formula first\n\n| Class and ion | Cases | In space | By score | By "
            "cosine | By mass | Of all | Finder: in space | first | of all |\n"
            "|---|---|---|---|---|---|---|---|---|---|\n",
            set.c_str());
        Tally total;
        for (auto& [name, t] : rows) {
            ReportRow(name, t);
            Add(total, t);
        }
        ReportRow("**all**", total);
    }
    if (bad > 0) std::fprintf(stderr, "%d bad lines left out\n", bad);
    return bad > 0 ? 1 : 0;
}

// ---- Simulated spectra --------------------------------------------------------------------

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

// A simulated measurement of [M+H]+: the engine's centroids with a calibration error, m/z
// jitter that grows for weak peaks, intensity noise, a centroider's cut-off and noise peaks.
int RunSimulated() {
    std::mt19937 random(20261216);
    std::string error;
    FormulaFinder compareSpace;
    FinderOptions options;
    ParseElementRanges(kCompareRanges, options.ranges, error);
    options.tolerance = kPpm;
    options.rules.rules = kRuleRdbe;
    options.rules.rdbeMin = 0;
    options.rules.rdbeMax = 1000;
    compareSpace.Init(options, error);
    FormulaFinder finderSpace;
    finderSpace.Init(FinderOptions{}, error);
    Ion ion;
    ParseIon("[M+H]+", ion, error);
    FinderIon finderIon;
    MakeFinderIon(ion, finderIon, error);
    for (const auto& [r, instrument, label] :
         {std::tuple{30000.0, Instrument::Tof, "QTOF R=30,000"},
          std::tuple{60000.0, Instrument::Orbitrap, "Orbitrap R=60,000@200"}}) {
        Tally tune, holdout;
        for (std::size_t i = 0; i < std::size(kCompounds); ++i) {
            RealCase c;
            c.name = kCompounds[i];
            c.molecule = test::FlatCounts(kCompounds[i]);
            c.ion = finderIon;
            c.power.r = r;
            c.power.instrument = instrument;
            c.power.referenceMz = 200;
            HighResPattern pattern;
            ComputeHighResPattern(IonCountsOf(c.molecule, c.ion), 1, c.power, pattern, error);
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
            Evaluate(c, compareSpace, finderSpace, i % 2 == 1 ? holdout : tune, "");
        }
        std::printf(
            "\n%s, simulated spectra of %zu compounds\n\n| Set | Cases | In space | By "
            "score | By cosine | By mass | Of all | Finder: in space | first | of all |\n"
            "|---|---|---|---|---|---|---|---|---|---|\n",
            label, std::size(kCompounds));
        ReportRow("tune", tune);
        ReportRow("holdout", holdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--simulated") return RunSimulated();
    std::string set = "all";
    bool list = false;
    bool ok = !args.empty() && args[0].substr(0, 2) != "--";
    for (std::size_t i = 1; ok && i < args.size(); ++i) {
        if (args[i] == "--list") {
            list = true;
        } else if (args[i] == "--dump" && i + 1 < args.size()) {
            g_dump = std::fopen(args[++i].c_str(), "w");
            ok = g_dump != nullptr;
        } else if (args[i] == "--set" && i + 1 < args.size()) {
            set = args[++i];
            ok = set == "tune" || set == "holdout" || set == "all";
        } else {
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(stderr,
                     "usage: quarvex-score-eval --simulated | CASES.tsv [--set tune|holdout|all] "
                     "[--list] [--dump FILE]\n");
        return 2;
    }
    return RunReal(args[0], set, list);
}
