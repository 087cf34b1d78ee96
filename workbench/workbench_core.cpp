// SPDX-License-Identifier: MIT
#include "workbench/workbench_core.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>

#include "engine/centroids.h"
#include "engine/fine_structure.h"
#include "engine/numbers.h"
#include "engine/unit_pattern.h"
#include "io/centroid.h"
#include "io/measured_file.h"

namespace quarvex::workbench {

namespace {

// Setting names in the section.
constexpr std::string_view kResolutionEntry = "Resolution";
constexpr std::string_view kReferenceEntry = "ReferenceMz";
constexpr std::string_view kInstrumentEntry = "Instrument";
constexpr std::string_view kIonEntry = "Ion";
constexpr std::string_view kLabelEntry = "Label";
constexpr std::string_view kShowUnitEntry = "ShowUnit";
constexpr std::string_view kShowFineEntry = "ShowFine";
constexpr std::string_view kShowProfileEntry = "ShowProfile";
constexpr std::string_view kShowCentroidsEntry = "ShowCentroids";
constexpr std::string_view kShowLegendEntry = "ShowLegend";
constexpr std::string_view kGeometryEntry = "Geometry";

constexpr double kMaxResolution = 1e8;

bool ReadNumber(std::string_view text, double& value) {
    double parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

std::string Number(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Progress of one step mapped onto [from, to] of the whole.
WorkProgress Stage(const WorkProgress& progress, double from, double to) {
    if (!progress) return {};
    return
        [&progress, from, to](double fraction) { return progress(from + (to - from) * fraction); };
}

double ToMz(double mass, int charge) { return charge == 0 ? mass : MassToCharge(mass, charge); }

}  // namespace

std::string ResolutionText(double r, double referenceMz, Instrument instrument) {
    if (!(r > 0)) return "unit resolution";
    std::string text = "R = " + GroupedText(r);
    if (instrument != Instrument::Tof) text += " @ m/z " + Number(referenceMz);
    return text + " (" + std::string(InstrumentDisplayName(instrument)) + ")";
}

void WorkbenchSettings::Load(const platform::SettingsStore& store) {
    const auto number = [&](std::string_view entry, double& value) {
        const std::string text = store.GetProfileString(kSettingsSection, entry, "");
        double parsed = 0;
        if (ReadNumber(text, parsed)) value = parsed;
    };
    double r = resolution;
    number(kResolutionEntry, r);
    if (r == 0 || (r > 0 && r <= kMaxResolution)) resolution = r;
    double reference = referenceMz;
    number(kReferenceEntry, reference);
    if (reference > 0 && reference <= 1e6) referenceMz = reference;
    InstrumentFromId(store.GetProfileString(kSettingsSection, kInstrumentEntry, ""), instrument);
    ion = store.GetProfileString(kSettingsSection, kIonEntry, ion);
    label = store.GetProfileString(kSettingsSection, kLabelEntry, label);
    layers.bUnit = store.GetProfileInt(kSettingsSection, kShowUnitEntry, layers.bUnit) != 0;
    layers.bFine = store.GetProfileInt(kSettingsSection, kShowFineEntry, layers.bFine) != 0;
    layers.bProfile =
        store.GetProfileInt(kSettingsSection, kShowProfileEntry, layers.bProfile) != 0;
    layers.bCentroids =
        store.GetProfileInt(kSettingsSection, kShowCentroidsEntry, layers.bCentroids) != 0;
    layers.bLegend = store.GetProfileInt(kSettingsSection, kShowLegendEntry, layers.bLegend) != 0;
    geometry = store.GetProfileString(kSettingsSection, kGeometryEntry, "");
    finder.Load(store);
}

void WorkbenchSettings::Save(platform::SettingsStore& store) const {
    store.WriteProfileString(kSettingsSection, kResolutionEntry, Number(resolution));
    store.WriteProfileString(kSettingsSection, kReferenceEntry, Number(referenceMz));
    store.WriteProfileString(kSettingsSection, kInstrumentEntry, InstrumentId(instrument));
    store.WriteProfileString(kSettingsSection, kIonEntry, ion);
    store.WriteProfileString(kSettingsSection, kLabelEntry, label);
    store.WriteProfileInt(kSettingsSection, kShowUnitEntry, layers.bUnit ? 1 : 0);
    store.WriteProfileInt(kSettingsSection, kShowFineEntry, layers.bFine ? 1 : 0);
    store.WriteProfileInt(kSettingsSection, kShowProfileEntry, layers.bProfile ? 1 : 0);
    store.WriteProfileInt(kSettingsSection, kShowCentroidsEntry, layers.bCentroids ? 1 : 0);
    store.WriteProfileInt(kSettingsSection, kShowLegendEntry, layers.bLegend ? 1 : 0);
    store.WriteProfileString(kSettingsSection, kGeometryEntry, geometry);
    finder.Save(store);
}

void WorkbenchCore::SetMolecule(std::string_view formula, ChargeState charge) {
    m_strMolecule = formula;
    m_nCharge = charge;
}

bool WorkbenchCore::SetIonText(std::string_view text, std::string& error) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        m_strIon.clear();
        m_ion = Ion{};
        return true;
    }
    Ion ion;
    if (!ParseIon(text, ion, error)) return false;
    m_ion = ion;
    m_strIon = quarvex::IonText(ion);
    return true;
}

bool WorkbenchCore::SetLabelText(std::string_view text, std::string& error) {
    Labelling labelling;
    if (!ParseLabelling(text, labelling, error)) return false;
    m_labelling = std::move(labelling);
    m_strLabel = LabellingText(m_labelling);
    return true;
}

void WorkbenchCore::SetResolution(double r, double referenceMz, Instrument instrument) {
    m_power.r = r > 0 && r <= kMaxResolution ? r : 0;
    m_power.referenceMz = referenceMz > 0 ? referenceMz : DefaultReferenceMz(instrument);
    m_power.instrument = instrument;
}

WorkOutcome WorkbenchCore::Calculate(const WorkProgress& progress, std::string& message) {
    const WorkOutcome outcome = CalculateFigure(progress, message);
    m_strTitle = m_figure.title;
    CompareMeasured();
    return outcome;
}

WorkOutcome WorkbenchCore::CalculateFigure(const WorkProgress& progress, std::string& message) {
    m_figure = FigureData{};
    m_strComposition.clear();
    m_nIonCharge = 0;
    m_strLabelled.clear();
    m_marks = PeakMarks{};
    message.clear();

    // Unit resolution: the main window's own calculation of the ion of the field, or of the
    // molecule with the radios' charge (a radical ion: one electron less or more).
    const AtomProgress unitProgress = [&progress](long long done, long long total) {
        return !progress || total <= 0 ||
               progress(0.3 * static_cast<double>(done) / static_cast<double>(total));
    };
    const float unitLimit = ReadIntensityLimit("0.000001");
    UnitCalculator calculator;
    calculator.SetIsotopes(IsotopeTable::BuiltIn(), m_labelling);
    UnitResult unit;
    const bool ion = !m_strIon.empty();
    const int charge = ion ? m_ion.charge : m_nCharge;
    const bool calculated =
        ion ? calculator.Calculate(m_strMolecule, m_ion, unitLimit, unit, unitProgress)
            : calculator.Calculate(m_strMolecule, unitLimit, m_nCharge, unit, unitProgress);
    if (unit.bCancelled) {
        message = "Cancelled";
        return WorkOutcome::Cancelled;
    }
    if (!calculated || unit.peaks.empty()) {
        message = unit.messages.empty() ? "Bad Formula" : unit.messages.front().text;
        return WorkOutcome::Failed;
    }
    m_strComposition = unit.formula.Expanded();
    m_nIonCharge = charge;
    for (const UnitPeak& peak : unit.peaks) {
        m_figure.unitSticks.push_back({peak.mass, peak.intensity, ""});
    }
    std::sort(m_figure.unitSticks.begin(), m_figure.unitSticks.end(),
              [](const StickPeak& a, const StickPeak& b) { return a.mz < b.mz; });

    m_strLabelled = unit.labelled.Description();
    // The counts and isotopes of the pattern: with labels, their positions as rows of their own.
    const std::span<const ElementCount> counts = unit.PatternCounts();
    const IsotopeTable& isotopes = unit.PatternTable();
    std::string error;

    // The fine structure, drawn as sticks down to a floor that keeps their number drawable.
    FineLimit limit{FineLimitKind::Threshold, kFineStickFloor};
    if (EstimateIsotopologues(counts, limit, isotopes) > kFineFineCap)
        limit.value = kFineCoarseFloor;
    const double estimate = EstimateIsotopologues(counts, limit, isotopes);
    FineStructure fine;
    HighResOutcome fineOutcome = HighResOutcome::TooMany;
    if (estimate <= kFineCoarseCap) {
        fineOutcome =
            ComputeFineStructure(counts, limit, fine, error, Stage(progress, 0.3, 0.6), isotopes);
    } else {
        error =
            "about " + FixedText(estimate, 0) + " isotopologues above 0.1 % of the most probable";
    }
    if (fineOutcome == HighResOutcome::Cancelled) {
        m_figure = FigureData{};
        message = "Cancelled";
        return WorkOutcome::Cancelled;
    }
    if (fineOutcome == HighResOutcome::Done) {
        double top = 0;
        for (const Isotopologue& p : fine.Peaks()) top = std::max(top, p.probability);
        const std::span<const Isotopologue> peaks = fine.Peaks();
        m_figure.fineSticks.reserve(peaks.size());
        for (size_t i = 0; i < peaks.size(); ++i) {
            const double percent = top > 0 ? peaks[i].probability / top * 100 : 0;
            m_figure.fineSticks.push_back(
                {ToMz(peaks[i].mass, charge), percent, fine.Composition(i)});
        }
    } else {
        // Too many isotopologues to draw: the rest is still shown.
        message = "Fine structure not drawn: " + error;
    }

    std::string title = m_strMolecule;
    if (!m_strIon.empty()) {
        title += " " + m_strIon;
    } else if (charge == kPositive) {
        title += ", radical cation";
    } else if (charge == kNegative) {
        title += ", radical anion";
    }
    if (!m_strLabelled.empty()) title += ", labelled " + m_strLabelled;
    m_figure.title =
        title + ", " + ResolutionText(m_power.r, m_power.referenceMz, m_power.instrument);

    // The profile and its centroids at the resolving power.
    if (m_power.r > 0) {
        HighResPattern pattern;
        const HighResOutcome outcome = ComputeHighResPattern(
            counts, charge, m_power, pattern, error, Stage(progress, 0.6, 1.0), isotopes);
        if (outcome == HighResOutcome::Cancelled) {
            m_figure = FigureData{};
            message = "Cancelled";
            return WorkOutcome::Cancelled;
        }
        if (outcome != HighResOutcome::Done) {
            // A profile refused (a resolving power too high for a molecule this large): the
            // sticks stay, the note says why.
            message = error.empty() ? "The profile could not be calculated" : error;
            MarkTable(counts, isotopes, charge);
            return WorkOutcome::Done;
        }
        m_figure.profileMz = std::move(pattern.profileMz);
        m_figure.profileIntensity = std::move(pattern.profileIntensity);
        for (const Centroid& c : pattern.centroids) {
            std::string parts;
            for (const CentroidPart& part : c.parts) {
                if (!parts.empty()) parts += ", ";
                parts +=
                    (part.composition.empty() ? std::string("monoisotopic") : part.composition) +
                    " (" + FixedText(part.share * 100, 0) + "%)";
            }
            m_figure.centroids.push_back({c.mz, c.intensity, parts});
        }
        m_figure.profileName =
            "Profile, " + ResolutionText(m_power.r, m_power.referenceMz, m_power.instrument);
        ScaleSticksToProfile();
    }
    MarkTable(counts, isotopes, charge);
    return WorkOutcome::Done;
}

// The table's peaks named: the lightest and the monoisotopic isotopologue's masses found
// among its rows, within a peak width at a resolving power and half a nominal step at unit
// resolution; the tallest row is the most abundant.
void WorkbenchCore::MarkTable(std::span<const ElementCount> counts, const IsotopeTable& table,
                              int charge) {
    const std::vector<StickPeak>& peaks = m_power.r > 0 ? m_figure.centroids : m_figure.unitSticks;
    std::vector<double> mz;
    std::vector<double> intensity;
    mz.reserve(peaks.size());
    intensity.reserve(peaks.size());
    for (const StickPeak& p : peaks) {
        mz.push_back(p.mz);
        intensity.push_back(p.intensity);
    }
    const PeakAnchors anchors = AnchorMasses(counts, charge, table);
    m_marks =
        MarkPeaks(mz, intensity, anchors, IdentityReach(m_power, charge, anchors.monoisotopic));
}

void WorkbenchCore::ScaleSticksToProfile() {
    // Beneath a profile each fine-structure stick stands as high as that isotopologue's own
    // peak would: the profile is the sum of the isotopologues' Gaussians scaled so that its
    // tallest point is 100, and the sticks take the same scale. At the tallest centroid
    // (m/z c, FWHM w) the unscaled sum is S = sum of p_i exp(-4 ln 2 ((c - m_i) / w)^2); a
    // stick of p_i % then stands p_i * 100 / S. Worked example: insulin [M+5H]5+ at
    // R = 60,000, where 13C3 (the most probable isotopologue) shares its peak with a dozen
    // others, S is about 1.8 x its p, so its stick stands at about 55 %.
    if (m_figure.fineSticks.empty() || m_figure.centroids.empty()) return;
    const auto tallest = std::max_element(
        m_figure.centroids.begin(), m_figure.centroids.end(),
        [](const StickPeak& a, const StickPeak& b) { return a.intensity < b.intensity; });
    const double c = tallest->mz;
    const double w = m_power.FwhmAt(c);
    if (!(w > 0) || !std::isfinite(w)) return;
    double sum = 0;
    for (const StickPeak& stick : m_figure.fineSticks) {
        const double d = (c - stick.mz) / w;
        if (std::fabs(d) < 4) sum += stick.intensity * std::exp(-4 * std::log(2.0) * d * d);
    }
    if (!(sum > 0)) return;
    const double scale = tallest->intensity / sum;
    for (StickPeak& stick : m_figure.fineSticks) stick.intensity *= scale;
}

std::vector<WorkbenchCore::TableRow> WorkbenchCore::TableRows() const {
    std::vector<TableRow> rows;
    const std::vector<StickPeak>& peaks = m_power.r > 0 ? m_figure.centroids : m_figure.unitSticks;
    rows.reserve(peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        const StickPeak& p = peaks[i];
        rows.push_back({FixedText(p.mz, 5), FixedText(p.intensity, 2),
                        PeakMarkText(m_marks, static_cast<std::ptrdiff_t>(i)), p.composition});
    }
    return rows;
}

std::string WorkbenchCore::TableText() const {
    std::string text = m_figure.title + "\n";
    text += m_nIonCharge == 0 ? "Mass (Da)" : "m/z";
    text += "\tIntensity (%)\tPeak\tComposition\n";
    for (const TableRow& row : TableRows())
        text += row.mz + "\t" + row.intensity + "\t" + row.peak + "\t" + row.composition + "\n";
    return text;
}

void AddMirror(FigureData& data, const CandidateScore& score,
               std::span<const MeasuredPeak> measured, const ComparisonWindow& window) {
    data.measured.clear();
    data.matches.clear();
    double anchor = 0;
    for (const PeakComparison& p : score.peaks) {
        if (!p.bFound) continue;
        data.matches.push_back(
            {p.expectedMz, p.expectedIntensity, p.measuredMz, p.measuredIntensity});
        if (!p.bAnchor || !(p.measuredIntensity > 0)) continue;
        const auto at =
            std::lower_bound(measured.begin(), measured.end(), p.measuredMz,
                             [](const MeasuredPeak& m, double mz) { return m.mz < mz; });
        if (at != measured.end() && at->mz == p.measuredMz)
            anchor = at->intensity * 100 / p.measuredIntensity;
    }
    if (!(anchor > 0)) anchor = window.tallestInside;
    if (!(anchor > 0)) return;
    for (const MeasuredPeak& m : measured) {
        if (m.mz < window.low || m.mz > window.high) continue;
        data.measured.push_back({m.mz, m.intensity * 100 / anchor, ""});
    }
}

bool WorkbenchCore::TakeMeasured(io::MeasuredSpectrum spectrum, std::string name,
                                 std::string& error) {
    if (spectrum.bProfile) spectrum.peaks = io::CentroidProfile(spectrum.peaks);
    if (spectrum.peaks.empty()) {
        error = name + ": no peaks";
        return false;
    }
    m_measured = std::move(spectrum.peaks);
    m_strMeasuredName = std::move(name);
    CompareMeasured();
    return true;
}

bool WorkbenchCore::OpenMeasuredFile(const std::string& path, std::string& error) {
    io::MeasuredSpectrum spectrum;
    io::MeasuredFormat format = io::MeasuredFormat::PeakList;
    if (!io::ReadMeasuredFile(path, io::SpectrumChoice{}, spectrum, format, error)) return false;
    const std::size_t slash = path.find_last_of('/');
    return TakeMeasured(std::move(spectrum),
                        slash == std::string::npos ? path : path.substr(slash + 1), error);
}

bool WorkbenchCore::PasteMeasured(std::string_view text, std::string& error) {
    io::MeasuredSpectrum spectrum;
    if (!io::ReadMeasuredText(text, "pasted peaks", spectrum, error)) return false;
    return TakeMeasured(std::move(spectrum), "pasted peaks", error);
}

void WorkbenchCore::ClearMeasured() {
    m_measured.clear();
    m_strMeasuredName.clear();
    CompareMeasured();
}

void WorkbenchCore::CompareMeasured() {
    m_bCompared = false;
    m_score = CandidateScore{};
    m_strComparison.clear();
    m_figure.measured.clear();
    m_figure.matches.clear();
    if (!m_strTitle.empty()) m_figure.title = m_strTitle;
    m_figure.centroidName = "Centroids";
    if (m_measured.empty()) return;
    // The pattern compared: the profile's centroids, or at unit resolution the unit peaks,
    // in % of the tallest.
    const std::vector<StickPeak>& sticks =
        !m_figure.centroids.empty() ? m_figure.centroids : m_figure.unitSticks;
    double top = 0;
    for (const StickPeak& p : sticks) top = std::max(top, p.intensity);
    CandidatePattern pattern;
    for (const StickPeak& p : sticks) {
        if (top > 0 && p.intensity * 100 / top >= kCentroidFloor)
            pattern.peaks.push_back({p.mz, p.intensity * 100 / top});
    }
    if (pattern.peaks.empty()) {
        m_strComparison = "No pattern to compare with " + m_strMeasuredName;
        return;
    }
    pattern.monoisotopicMz = pattern.peaks.front().mz;
    CompareSettings settings;
    settings.ppm = DefaultPpm(m_power.instrument);
    settings.power = m_power;
    settings.instrument = m_power.instrument;
    ComparisonWindow window;
    std::vector<CandidateScore> scores;
    std::string error;
    if (ComparePatterns(m_measured, std::span<const CandidatePattern>(&pattern, 1), settings,
                        window, scores, error) != CompareOutcome::Done ||
        scores.empty()) {
        m_strComparison = m_strMeasuredName + ": " + error;
        return;
    }
    m_score = scores.front();
    m_bCompared = true;
    AddMirror(m_figure, m_score, m_measured, window);
    m_figure.measuredName = "Measured (" + m_strMeasuredName + ")";
    if (m_figure.centroids.empty()) m_figure.centroidName = "Centroids";
    m_strComparison = "Score " + FixedText(m_score.score, 3) + ", cosine " +
                      FixedText(m_score.cosine, 4) + " against " + m_strMeasuredName + ": " +
                      std::to_string(m_score.matched) + " matched, " +
                      std::to_string(m_score.missing) + " missing, " +
                      std::to_string(m_score.unexplained.size()) + " unexplained";
    m_figure.title += "   score " + FixedText(m_score.score, 3);
}

std::vector<std::string> WorkbenchCore::PeakErrorLines() const {
    std::vector<std::string> lines;
    if (!m_bCompared) return lines;
    for (const PeakComparison& p : m_score.peaks) {
        std::string line =
            "m/z " + FixedText(p.expectedMz, 5) + "  " + FixedText(p.expectedIntensity, 2) + " %  ";
        if (p.bFound) {
            line += "measured " + FixedText(p.measuredIntensity, 2) + " %  " +
                    FormatNumber("%+.1f ppm", p.ppmError);
        } else {
            line += "missing";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace quarvex::workbench
