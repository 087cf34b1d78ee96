// SPDX-License-Identifier: MIT
// The spectrum workbench without its window: what it shows of the main dialog's molecule
// (as an ion of its own field, or the neutral or radical molecule of the charge radios), the
// resolving power chosen, the figure's data, the centroid table and the settings. The Qt
// window puts controls in front of it and decides nothing itself.
//
// Worked example: caffeine C8H10N4O2 with the ion field "[M+H]+" at R = 500,000 @ m/z 200
// (Orbitrap) gives the composition C8H11N4O2, charge +1, the unit sticks of the main
// window's calculation at m/z 195.0877, 196.0905, ..., and a profile whose M+1 is split
// into 15N (m/z 196.0847) and 13C (m/z 196.0910), 6.3 mDa apart, each a centroid.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ion.h"
#include "engine/isotope_pattern.h"
#include "engine/labels.h"
#include "engine/pattern_compare.h"
#include "engine/peak_identity.h"
#include "engine/resolving_power.h"
#include "engine/work_progress.h"
#include "io/measured_spectrum.h"
#include "platform/settings_store.h"
#include "workbench/formula_search.h"
#include "workbench/spectrum_figure.h"

namespace quarvex::workbench {

// The resolving-power presets of the window (R at the reference m/z).
inline constexpr double kResolutionPresets[] = {10000, 30000, 60000, 120000, 240000, 500000};
// The settings file's section of the workbench, beside the main dialog's "ISO".
inline constexpr std::string_view kSettingsSection = "Spectrum Workbench";

// The fine structure drawn: every isotopologue at least kFineStickFloor of the most
// probable one (0.01 %; anything weaker is below a pixel on any plot), or, where that would
// be more than kFineFineCap isotopologues by the engine's estimate, at least
// kFineCoarseFloor (0.1 %); where even that passes kFineCoarseCap, none, with a note (an
// antibody has about a million above 0.1 %: too many to draw, and its peaks are merged at
// any usual resolving power). At unit resolution the sticks are % of the most probable
// isotopologue; beneath a profile they take the profile's scale (each as high as its own
// peak would stand), so that they never rise above the curve they make up.
inline constexpr double kFineStickFloor = 1e-4;
inline constexpr double kFineCoarseFloor = 1e-3;
inline constexpr double kFineFineCap = 1e5;
inline constexpr double kFineCoarseCap = 2e5;

struct WorkbenchSettings {
    double resolution = 60000;  // R at referenceMz; 0 = unit resolution
    double referenceMz = 200;   // m/z
    Instrument instrument = Instrument::Orbitrap;
    std::string ion;    // the ion field, "" = the molecule of the charge radios
    std::string label;  // the label field, "" = the natural molecule ("13C6, 15N=99")
    FigureLayers layers;
    std::string geometry;   // the window's geometry as the window writes it (opaque)
    FinderSettings finder;  // the formula finder panel's tolerance, ranges and rules

    // Values that cannot be read keep their defaults; a resolution out of (0, 1e8] reads as
    // the default.
    void Load(const platform::SettingsStore& store);
    void Save(platform::SettingsStore& store) const;
};

// "R = 500,000 @ m/z 200 (Orbitrap)", "R = 60,000 (TOF)", "unit resolution".
std::string ResolutionText(double r, double referenceMz, Instrument instrument);

enum class WorkOutcome { Done, Failed, Cancelled };

// Turns `data` into a mirror plot of one comparison: the measured peaks of the window below
// the axis, in % of the measured peak the candidate's anchor matched (of the window's tallest
// when the anchor found nothing), and each matched pair joined. `measured` sorted by m/z.
void AddMirror(FigureData& data, const CandidateScore& score,
               std::span<const MeasuredPeak> measured, const ComparisonWindow& window);

class WorkbenchCore {
  public:
    // The main dialog's molecule as typed ("C8H10N4O2", "Ph2CO") and its charge radio.
    void SetMolecule(std::string_view formula, ChargeState charge);
    // The ion field: empty for the molecule of the charge radios, else an ion as --ion
    // writes it. False, with the message, for text that is not an ion (nothing changes).
    bool SetIonText(std::string_view text, std::string& error);
    // The label field: labels and enrichments of the molecule as ParseLabelling reads them,
    // "13C6, 15N2, 13C=99"; empty for the natural molecule. False, with the message, for text
    // that is neither (nothing changes). Whether the molecule has the atoms is known only
    // when it is calculated: Calculate fails then with the reason ("label 13C7 asks for 7 C
    // atoms, but C6H12O6 has 6").
    bool SetLabelText(std::string_view text, std::string& error);
    void SetResolution(double r, double referenceMz, Instrument instrument);

    const std::string& Molecule() const { return m_strMolecule; }
    ChargeState Charge() const { return m_nCharge; }
    const std::string& IonText() const { return m_strIon; }
    // The labels as written back ("13C6, 13C=99"), "" for none.
    const std::string& LabelText() const { return m_strLabel; }
    // What the last calculation labelled, "13C6 (99 % 13C)"; "" for none.
    const std::string& LabelDescription() const { return m_strLabelled; }
    double Resolution() const { return m_power.r; }
    const ResolvingPower& Power() const { return m_power; }

    // Calculates everything the figure shows. `progress` gets the fraction done (0..1) and
    // returns false to cancel; a cancelled or failed run leaves the figure empty and
    // `message` says why. Done with a note in `message` when a part cannot be shown (too
    // many isotopologues to draw, a profile refused for a resolving power too high for the
    // molecule's size): the rest is.
    // With a measured spectrum, the figure is then a mirror plot against it (Comparison()).
    WorkOutcome Calculate(const WorkProgress& progress, std::string& message);

    // The measured spectrum shown mirrored against the calculated pattern: from a file (peak
    // list, MassBank record, mzML: its first spectrum; profile data are centroided), or
    // pasted text. False, with the message, when it cannot be read (the previous one stays).
    // The figure is compared again at once when it holds a pattern.
    bool OpenMeasuredFile(const std::string& path, std::string& error);
    bool PasteMeasured(std::string_view text, std::string& error);
    void ClearMeasured();
    bool HasMeasured() const { return !m_measured.empty(); }
    const std::string& MeasuredName() const { return m_strMeasuredName; }
    // The measured centroids, sorted by m/z.
    const std::vector<MeasuredPeak>& Measured() const { return m_measured; }
    // The comparison of the figure's pattern (centroids; unit sticks at unit resolution) with
    // the measured peaks at the instrument's default tolerance; null when there is none.
    const CandidateScore* Comparison() const { return m_bCompared ? &m_score : nullptr; }
    // "Score 0.987, cosine 0.9995 against caffeine.csv: 4 matched, 0 missing, 1 unexplained",
    // or why there is no score; "" without a measured spectrum.
    const std::string& ComparisonText() const { return m_strComparison; }
    // One line per expected peak: "m/z 195.08765  100.00 %  measured 100.00 %  +1.2 ppm",
    // "m/z 198.09  0.30 %  missing".
    std::vector<std::string> PeakErrorLines() const;

    const FigureData& Figure() const { return m_figure; }
    // The composition calculated ("C8H11N4O2") and its signed charge (0: a neutral molecule).
    const std::string& Composition() const { return m_strComposition; }
    int IonCharge() const { return m_nIonCharge; }

    // The centroid table: the profile's centroids, or at unit resolution the unit peaks;
    // m/z to 5 decimals, intensity (%) to 2, the peak's names (PeakMarkText: "lightest,
    // monoisotopic", "most abundant"), composition.
    struct TableRow {
        std::string mz;
        std::string intensity;
        std::string peak;
        std::string composition;
    };
    std::vector<TableRow> TableRows() const;
    // Which rows of TableRows are the lightest, the monoisotopic and the most abundant peak
    // (MarkPeaks: a row within a peak width of the isotopologue, or at unit resolution half
    // a nominal step; -1 where the table holds no such peak, as B10H14's lightest at R > 0).
    const PeakMarks& TableMarks() const { return m_marks; }
    // The table as text for the clipboard: a title line, a header line, one line per row,
    // TAB between columns, LF after each line.
    std::string TableText() const;

  private:
    void ScaleSticksToProfile();
    void MarkTable(std::span<const ElementCount> counts, const IsotopeTable& table, int charge);
    WorkOutcome CalculateFigure(const WorkProgress& progress, std::string& message);
    bool TakeMeasured(io::MeasuredSpectrum spectrum, std::string name, std::string& error);
    void CompareMeasured();

    std::string m_strMolecule = "C6H6";
    ChargeState m_nCharge = kNeutral;
    std::string m_strIon;
    Ion m_ion;
    std::string m_strLabel;
    Labelling m_labelling;
    std::string m_strLabelled;
    PeakMarks m_marks;
    ResolvingPower m_power{60000, 200, Instrument::Orbitrap};

    FigureData m_figure;
    std::string m_strComposition;
    int m_nIonCharge = 0;

    std::vector<MeasuredPeak> m_measured;  // centroids by m/z
    std::string m_strMeasuredName;
    std::string m_strTitle;  // the figure's title before the score was added
    bool m_bCompared = false;
    CandidateScore m_score;
    std::string m_strComparison;
};

}  // namespace quarvex::workbench
