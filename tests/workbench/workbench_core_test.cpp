// SPDX-License-Identifier: MIT
// The workbench's logic without its window: which composition and charge it calculates for
// the main window's molecule, radios and its own ion field; the unit sticks against the
// main window's own calculation; the M+1 of caffeine split at high resolution; the centroid
// table's text; cancelling; the settings' section, saved and read back.
#include "workbench/workbench_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/memory/memory_settings.h"

namespace quarvex::workbench {
namespace {

TEST(WorkbenchCoreTest, CompositionAndChargeOfMoleculeRadiosAndIonField) {
    struct Case {
        const char* name;
        const char* molecule;
        ChargeState radio;
        const char* ion;
        const char* composition;
        int charge;
        double firstMz;  // the lightest unit stick (m/z, or Da for the neutral molecule)
    };
    const Case cases[] = {
        {"neutral", "C8H10N4O2", kNeutral, "", "C8H10N4O2", 0, 194.080376},
        {"radical_cation", "C8H10N4O2", kPositive, "", "C8H10N4O2", 1, 194.079827},
        {"radical_anion", "C8H10N4O2", kNegative, "", "C8H10N4O2", -1, 194.080924},
        {"protonated", "C8H10N4O2", kNeutral, "[M+H]+", "C8H11N4O2", 1, 195.087652},
        // The ion field wins over the radios.
        {"protonated_over_radio", "C8H10N4O2", kNegative, "[M+H]+", "C8H11N4O2", 1, 195.087652},
        {"doubly_protonated", "C8H10N4O2", kNeutral, "[M+2H]2+", "C8H12N4O2", 2, 98.047464},
        {"deprotonated", "C8H10N4O2", kNeutral, "[M-H]-", "C8H9N4O2", -1, 193.073100},
        {"abbreviation", "Ph2CO", kNeutral, "[M+Na]+", "C13H10ONa", 1, 205.062385},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchCore core;
        core.SetMolecule(c.molecule, c.radio);
        std::string error;
        ASSERT_TRUE(core.SetIonText(c.ion, error)) << error;
        core.SetResolution(0, 200, Instrument::Orbitrap);
        std::string message;
        ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done) << message;
        EXPECT_EQ(core.Composition(), c.composition);
        EXPECT_EQ(core.IonCharge(), c.charge);
        ASSERT_FALSE(core.Figure().unitSticks.empty());
        EXPECT_NEAR(core.Figure().unitSticks.front().mz, c.firstMz, 5e-6);
        // Unit resolution: the table lists the unit peaks; there is no profile.
        EXPECT_TRUE(core.Figure().profileMz.empty());
        EXPECT_EQ(core.TableRows().size(), core.Figure().unitSticks.size());
        // The fine structure starts at the all-lightest isotopologue, as the unit pattern does.
        ASSERT_FALSE(core.Figure().fineSticks.empty());
        EXPECT_NEAR(core.Figure().fineSticks.front().mz, c.firstMz, 5e-6);
    }
}

TEST(WorkbenchCoreTest, BadInputSaysWhyAndShowsNothing) {
    WorkbenchCore core;
    std::string error;
    EXPECT_FALSE(core.SetIonText("[M+H", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(core.IonText(), "");  // unchanged

    const struct {
        const char* name;
        const char* molecule;
        const char* ion;
    } cases[] = {
        {"bad_formula", "Xx", ""}, {"loss_too_large", "CH4", "[M-H2O+H]+"}, {"empty", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.SetMolecule(c.molecule, kNeutral);
        ASSERT_TRUE(core.SetIonText(c.ion, error));
        std::string message;
        EXPECT_EQ(core.Calculate({}, message), WorkOutcome::Failed);
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(core.Figure().Empty());
        EXPECT_TRUE(core.TableRows().empty());
    }
}

TEST(WorkbenchCoreTest, CaffeineMPlusOneSplitsInto15NAnd13CAt500k) {
    WorkbenchCore core;
    core.SetMolecule("C8H10N4O2", kNeutral);
    std::string error;
    ASSERT_TRUE(core.SetIonText("[M+H]+", error));
    core.SetResolution(500000, 200, Instrument::Orbitrap);
    std::string message;
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done) << message;
    ASSERT_FALSE(core.Figure().profileMz.empty());
    // 15N at m/z 196.08471 and 13C at 196.09103 (6.3 mDa apart) are two centroids.
    int n15 = -1;
    int c13 = -1;
    const auto& centroids = core.Figure().centroids;
    for (size_t i = 0; i < centroids.size(); ++i) {
        if (std::fabs(centroids[i].mz - 196.08471) < 5e-4) n15 = static_cast<int>(i);
        if (std::fabs(centroids[i].mz - 196.09103) < 5e-4) c13 = static_cast<int>(i);
    }
    ASSERT_GE(n15, 0);
    ASSERT_GE(c13, 0);
    EXPECT_GT(centroids[static_cast<size_t>(c13)].intensity,
              centroids[static_cast<size_t>(n15)].intensity);
    EXPECT_NE(centroids[static_cast<size_t>(n15)].composition.find("15N"), std::string::npos);
    EXPECT_NE(centroids[static_cast<size_t>(c13)].composition.find("13C"), std::string::npos);

    // The table: one row per centroid, m/z with 5 decimals, TAB-separated text; the first
    // peak is the lightest, the monoisotopic and the most abundant.
    const std::string text = core.TableText();
    EXPECT_EQ(text.rfind("C8H10N4O2 [M+H]+, R = 500,000 @ m/z 200 (Orbitrap)\n"
                         "m/z\tIntensity (%)\tPeak\tComposition\n"
                         "195.08765\t100.00\tlightest, monoisotopic, most abundant\t",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n195.0876"), std::string::npos);
    size_t lines = 0;
    for (const char ch : text) lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 2 + core.TableRows().size());
    EXPECT_EQ(core.TableRows()[static_cast<size_t>(c13)].mz.size(),
              std::string("196.09103").size());
}

// Beneath a profile every fine-structure stick stays under the curve; a resolved one reaches
// its peak's apex.
TEST(WorkbenchCoreTest, FineSticksStandBeneathTheProfile) {
    const struct {
        const char* name;
        const char* molecule;
        const char* ion;
        double r;
        Instrument instrument;
    } cases[] = {
        {"insulin_5plus_60k", "C257H383N65O77S6", "[M+5H]5+", 60000, Instrument::Tof},
        {"caffeine_500k", "C8H10N4O2", "[M+H]+", 500000, Instrument::Orbitrap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchCore core;
        core.SetMolecule(c.molecule, kNeutral);
        std::string error;
        ASSERT_TRUE(core.SetIonText(c.ion, error));
        core.SetResolution(c.r, 200, c.instrument);
        std::string message;
        ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done) << message;
        const FigureData& figure = core.Figure();
        ASSERT_GT(figure.profileMz.size(), 2u);
        for (const StickPeak& stick : figure.fineSticks) {
            const auto above =
                std::lower_bound(figure.profileMz.begin(), figure.profileMz.end(), stick.mz);
            if (above == figure.profileMz.begin() || above == figure.profileMz.end()) continue;
            const size_t i = static_cast<size_t>(above - figure.profileMz.begin());
            const double t = (stick.mz - figure.profileMz[i - 1]) /
                             (figure.profileMz[i] - figure.profileMz[i - 1]);
            const double curve = figure.profileIntensity[i - 1] +
                                 t * (figure.profileIntensity[i] - figure.profileIntensity[i - 1]);
            EXPECT_LE(stick.intensity, curve * 1.02 + 0.05)
                << stick.composition << " at " << stick.mz;
        }
    }
    // Caffeine at 500,000: 13C stands alone, and its stick reaches its centroid.
    WorkbenchCore core;
    core.SetMolecule("C8H10N4O2", kNeutral);
    std::string error;
    ASSERT_TRUE(core.SetIonText("[M+H]+", error));
    core.SetResolution(500000, 200, Instrument::Orbitrap);
    std::string message;
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done);
    double stick = 0;
    for (const StickPeak& p : core.Figure().fineSticks) {
        if (p.composition == "13C") stick = p.intensity;
    }
    double centroid = 0;
    for (const StickPeak& p : core.Figure().centroids) {
        if (std::fabs(p.mz - 196.09103) < 5e-4) centroid = p.intensity;
    }
    EXPECT_NEAR(stick, centroid, 0.02 * centroid);
}

// An antibody has about a million isotopologues above 0.1 %: they are not drawn, and the
// note says so; the unit sticks, the profile and its centroids are shown.
TEST(WorkbenchCoreTest, TooManyIsotopologuesToDrawLeaveTheRest) {
    WorkbenchCore core;
    core.SetMolecule("C6464H9950N1706O2014S44", kNeutral);
    std::string error;
    ASSERT_TRUE(core.SetIonText("[M+20H]20+", error));
    core.SetResolution(100000, 200, Instrument::Tof);
    std::string message;
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done) << message;
    EXPECT_EQ(message.rfind("Fine structure not drawn: about ", 0), 0u) << message;
    EXPECT_TRUE(core.Figure().fineSticks.empty());
    EXPECT_FALSE(core.Figure().unitSticks.empty());
    EXPECT_FALSE(core.Figure().profileMz.empty());
    EXPECT_FALSE(core.Figure().centroids.empty());
}

TEST(WorkbenchCoreTest, CancelLeavesNothing) {
    WorkbenchCore core;
    core.SetMolecule("C5000H8000N1400O1500S40", kNeutral);
    core.SetResolution(10000, 200, Instrument::Tof);
    int asked = 0;
    std::string message;
    EXPECT_EQ(core.Calculate([&](double) { return ++asked > 1000000; }, message),
              WorkOutcome::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(core.Figure().Empty());
    EXPECT_EQ(message, "Cancelled");
}

// The label field labels the workbench's own calculation: 13C6-glucose as [M+H]+ first stands
// at 6 x 13.00335484 + 13 x 1.007825032 + 6 x 15.99491462 - 0.000548579909 = 187.09079 (the
// natural glucose's at 181.07066), its compositions name the labelled carbons in brackets.
TEST(WorkbenchCoreTest, LabelFieldLabelsTheCalculation) {
    WorkbenchCore core;
    core.SetMolecule("C6H12O6", kNeutral);
    std::string error;
    ASSERT_TRUE(core.SetIonText("[M+H]+", error));
    ASSERT_TRUE(core.SetLabelText(" 13C6 ,13C=99", error)) << error;
    EXPECT_EQ(core.LabelText(), "13C6, 13C=99");
    core.SetResolution(0, 200, Instrument::Orbitrap);
    std::string message;
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done) << message;
    EXPECT_EQ(core.LabelDescription(), "13C6 (99 % 13C)");
    EXPECT_EQ(core.Figure().title, "C6H12O6 [M+H]+, labelled 13C6 (99 % 13C), unit resolution");
    // at 99 % the six positions hold one 12C in 5.7 % of the molecules: 186.08744, one below
    // the monoisotopic peak, which is the tallest
    const auto rows = core.TableRows();
    const auto row = [&](const char* mz) {
        const auto at = std::find_if(rows.begin(), rows.end(),
                                     [&](const WorkbenchCore::TableRow& r) { return r.mz == mz; });
        return at == rows.end() ? std::string("none") : at->peak;
    };
    EXPECT_EQ(row("186.08744"), "");
    EXPECT_EQ(row("187.09079"), "monoisotopic, most abundant");
    EXPECT_EQ(core.TableMarks().lightest, -1);  // six 12C, 10^-12: not in the pattern
    bool bracketed = false;
    for (const StickPeak& stick : core.Figure().fineSticks)
        bracketed = bracketed || stick.composition == "[13C5 12C]";
    EXPECT_TRUE(bracketed);

    // a label the molecule cannot carry fails the calculation with the reason
    ASSERT_TRUE(core.SetLabelText("13C7", error));
    EXPECT_EQ(core.Calculate({}, message), WorkOutcome::Failed);
    EXPECT_EQ(message, "label 13C7 asks for 7 C atoms, but C6H12O6 has 6");
    EXPECT_TRUE(core.TableRows().empty());
    // text that is no label says why and changes nothing
    EXPECT_FALSE(core.SetLabelText("C13", error));
    EXPECT_NE(error.find("must start with the mass number"), std::string::npos) << error;
    EXPECT_EQ(core.LabelText(), "13C7");
    ASSERT_TRUE(core.SetLabelText("", error));
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done);
    EXPECT_EQ(core.TableRows()[0].mz, "181.07066");
}

// The table's marks where the three peaks differ: B10H14 at unit resolution has its lightest
// peak 10B10 at 114, the monoisotopic 11B10 at 124 and the tallest (10B2 11B8) at 122; at
// R = 60,000 the lightest isotopologue (3 x 10^-7 of the tallest) is below the centroids.
TEST(WorkbenchCoreTest, TableMarksTheLightestMonoisotopicAndMostAbundantPeaks) {
    WorkbenchCore core;
    core.SetMolecule("B10H14", kNeutral);
    core.SetResolution(0, 200, Instrument::Orbitrap);
    std::string message;
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done) << message;
    std::vector<std::string> marked;
    for (const auto& row : core.TableRows()) {
        if (!row.peak.empty()) marked.push_back(row.mz.substr(0, 3) + " " + row.peak);
    }
    EXPECT_EQ(marked,
              (std::vector<std::string>{"114 lightest", "122 most abundant", "124 monoisotopic"}));
    EXPECT_NE(core.TableText().find("\tlightest\t"), std::string::npos);

    core.SetResolution(60000, 200, Instrument::Orbitrap);
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done) << message;
    EXPECT_EQ(core.TableMarks().lightest, -1);
    ASSERT_GE(core.TableMarks().monoisotopic, 0);
    EXPECT_EQ(core.TableRows()[static_cast<size_t>(core.TableMarks().monoisotopic)].mz.substr(0, 6),
              "124.20");
}

TEST(WorkbenchSettingsTest, SavedInItsOwnSectionAndReadBack) {
    platform::MemorySettings store;
    store.WriteProfileString("ISO", "Formula", "C6H6");
    WorkbenchSettings settings;
    settings.resolution = 75000;
    settings.referenceMz = 400;
    settings.instrument = Instrument::FtIcr;
    settings.ion = "[M+2H]2+";
    settings.label = "13C6, 15N=99";
    settings.layers.bFine = false;
    settings.layers.bLegend = false;
    settings.geometry = "AdnQywADAAA=";
    settings.Save(store);
    EXPECT_TRUE(store.Has("Spectrum Workbench", "Resolution"));
    EXPECT_EQ(store.GetProfileString("Spectrum Workbench", "Instrument", ""), "fticr");
    EXPECT_EQ(store.GetProfileString("ISO", "Formula", ""), "C6H6");  // untouched

    WorkbenchSettings read;
    read.Load(store);
    EXPECT_EQ(read.resolution, 75000);
    EXPECT_EQ(read.referenceMz, 400);
    EXPECT_EQ(read.instrument, Instrument::FtIcr);
    EXPECT_EQ(read.ion, "[M+2H]2+");
    EXPECT_EQ(read.label, "13C6, 15N=99");
    EXPECT_EQ(store.GetProfileString("Spectrum Workbench", "Label", ""), "13C6, 15N=99");
    EXPECT_TRUE(read.layers.bUnit);
    EXPECT_FALSE(read.layers.bFine);
    EXPECT_FALSE(read.layers.bLegend);
    EXPECT_EQ(read.geometry, "AdnQywADAAA=");

    // Unit resolution is 0; values that make no sense keep the defaults.
    platform::MemorySettings odd;
    odd.WriteProfileString("Spectrum Workbench", "Resolution", "0");
    WorkbenchSettings unit;
    unit.Load(odd);
    EXPECT_EQ(unit.resolution, 0);
    for (const char* bad : {"-5", "1e9", "nan", "fast", ""}) {
        odd.WriteProfileString("Spectrum Workbench", "Resolution", bad);
        odd.WriteProfileString("Spectrum Workbench", "Instrument", "sextant");
        WorkbenchSettings fallback;
        fallback.Load(odd);
        EXPECT_EQ(fallback.resolution, 60000) << bad;
        EXPECT_EQ(fallback.instrument, Instrument::Orbitrap);
    }
}

TEST(WorkbenchSettingsTest, ResolutionTexts) {
    EXPECT_EQ(ResolutionText(500000, 200, Instrument::Orbitrap),
              "R = 500,000 @ m/z 200 (Orbitrap)");
    EXPECT_EQ(ResolutionText(60000, 200, Instrument::Tof), "R = 60,000 (TOF)");
    EXPECT_EQ(ResolutionText(1000000, 400, Instrument::FtIcr), "R = 1,000,000 @ m/z 400 (FT-ICR)");
    EXPECT_EQ(ResolutionText(0, 200, Instrument::Orbitrap), "unit resolution");
}

// A measured spectrum mirrored against the pattern: caffeine [M+H]+ at R = 60,000 measured
// 1 ppm high (its own centroids, pasted or read from a file), then against benzene, then
// cleared; bad text and a missing file change nothing.
TEST(WorkbenchCoreTest, MeasuredSpectrumIsScoredMirroredAndCleared) {
    WorkbenchCore core;
    core.SetMolecule("C8H10N4O2", kNeutral);
    std::string error;
    ASSERT_TRUE(core.SetIonText("[M+H]+", error));
    core.SetResolution(60000, 200, Instrument::Orbitrap);
    std::string message;
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done);
    const std::string title = core.Figure().title;
    std::string text;
    for (const StickPeak& p : core.Figure().centroids) {
        char line[64];
        std::snprintf(line, sizeof line, "%.6f\t%.3f\n", p.mz * (1 + 1e-6), p.intensity * 1000);
        text += line;
    }
    ASSERT_TRUE(core.PasteMeasured(text, error)) << error;
    ASSERT_NE(core.Comparison(), nullptr);
    EXPECT_GT(core.Comparison()->score, 0.95);
    EXPECT_EQ(core.ComparisonText().rfind("Score 0.9", 0), 0u) << core.ComparisonText();
    EXPECT_NE(core.ComparisonText().find("against pasted peaks: "), std::string::npos);
    EXPECT_GE(core.Figure().measured.size(), 4u);  // those in the window (>= 0.1 %)
    EXPECT_GE(core.Figure().matches.size(), 3u);
    EXPECT_NEAR(core.Figure().measured.front().intensity, 100, 1e-6);  // % of the anchor
    EXPECT_EQ(core.Figure().title.rfind(title + "   score 0.9", 0), 0u) << core.Figure().title;
    const std::vector<std::string> lines = core.PeakErrorLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("m/z 195.08765  100.00 %  measured 100.00 %  +1.0 ppm", 0), 0u)
        << lines.front();

    // Bad text keeps the spectrum; a recalculation compares again.
    EXPECT_FALSE(core.PasteMeasured("hello", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(core.OpenMeasuredFile("/nonexistent-dir/peaks.csv", error));
    core.SetMolecule("C6H6", kNeutral);
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done);
    ASSERT_NE(core.Comparison(), nullptr);
    EXPECT_LT(core.Comparison()->score, 0.1);

    // From a file: named by it.
    const std::string path = ::testing::TempDir() + "quarvex_workbench_measured.txt";
    {
        std::ofstream file(path);
        file << text;
    }
    core.SetMolecule("C8H10N4O2", kNeutral);
    ASSERT_EQ(core.Calculate({}, message), WorkOutcome::Done);
    ASSERT_TRUE(core.OpenMeasuredFile(path, error)) << error;
    std::remove(path.c_str());
    EXPECT_EQ(core.MeasuredName(), "quarvex_workbench_measured.txt");
    EXPECT_GT(core.Comparison()->score, 0.95);
    EXPECT_EQ(core.Figure().measuredName, "Measured (quarvex_workbench_measured.txt)");

    core.ClearMeasured();
    EXPECT_FALSE(core.HasMeasured());
    EXPECT_EQ(core.Comparison(), nullptr);
    EXPECT_EQ(core.ComparisonText(), "");
    EXPECT_TRUE(core.Figure().measured.empty());
    EXPECT_TRUE(core.Figure().matches.empty());
    EXPECT_EQ(core.Figure().title, title);
}

}  // namespace
}  // namespace quarvex::workbench
