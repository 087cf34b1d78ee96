// SPDX-License-Identifier: MIT
#include "engine/ion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/numbers.h"
#include "engine/unit_pattern.h"
#include "engine/weights.h"

namespace quarvex {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    const char* written;  // IonText of the result
    int multiplier;
    int charge;
    int terms;
};

TEST(Ion, ReadsTheUsualNotations) {
    const ParseCase cases[] = {
        {"protonated", "[M+H]+", "[M+H]+", 1, 1, 1},
        {"doubly protonated", "[M+2H]2+", "[M+2H]2+", 1, 2, 1},
        {"deprotonated", "[M-H]-", "[M-H]-", 1, -1, 1},
        {"chloride adduct", "[M+Cl]-", "[M+Cl]-", 1, -1, 1},
        {"sodiated dimer", "[2M+Na]+", "[2M+Na]+", 2, 1, 1},
        {"water loss", "[M+H-H2O]+", "[M+H-H2O]+", 1, 1, 2},
        {"radical cation", "[M]+", "[M]+", 1, 1, 0},
        {"ammonium", "[2M+NH4]+", "[2M+NH4]+", 2, 1, 1},
        {"formate", "[M+HCOO]-", "[M+HCOO]-", 1, -1, 1},
        {"triply deprotonated", "[M-3H]3-", "[M-3H]3-", 1, -3, 1},
        {"blanks skipped", " [ M + H ] + ", "[M+H]+", 1, 1, 1},
        {"explicit charge 1", "[M+H]1+", "[M+H]+", 1, 1, 1},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ion ion;
        std::string error;
        ASSERT_TRUE(ParseIon(c.text, ion, error)) << error;
        EXPECT_EQ(IonText(ion), c.written);
        EXPECT_EQ(ion.multiplier, c.multiplier);
        EXPECT_EQ(ion.charge, c.charge);
        EXPECT_EQ(static_cast<int>(ion.terms.size()), c.terms);
    }
}

TEST(Ion, RefusesMalformedIonsWithAMessageNamingTheProblem) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "Ion must start with '[', as in [M+H]+"},
        {"M+H", "Ion must start with '[', as in [M+H]+"},
        {"[X+H]+", "Ion needs M after '[' (optionally with a count, as in [2M+Na]+)"},
        {"[0M+H]+", "Ion multiplier 0: write [M...], [2M...]"},
        {"[M+H]", "Ion needs a charge sign after ']', as in [M+H]+ or [M+2H]2+"},
        {"[M+H]2", "Ion needs a charge sign after ']', as in [M+H]+ or [M+2H]2+"},
        {"[M+H]0+", "Ion charge 0: an ion needs a charge"},
        {"[M+H]99999+", "Ion charge is too large (at most 10000)"},
        {"[M+H", "Ion needs ']' after its terms, as in [M+H]+"},
        {"[M+]+", "Ion has no formula after '+'"},
        {"[M-]-", "Ion has no formula after '-'"},
        {"[M+0H]+", "Count 0 in the ion: leave the term out"},
        {"[M+99999999999H]+", "Count too large in the ion"},
        {"[M+H]++", "Unexpected '+' after the ion's charge"},
        {"[M+H]+ extra", "Unexpected 'extra' after the ion's charge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Ion ion;
        std::string error;
        EXPECT_FALSE(ParseIon(c.text, ion, error));
        EXPECT_EQ(error, c.error);
    }
}

struct CompositionCase {
    const char* name;
    const char* molecule;
    const char* ion;
    const char* composition;  // or the error
    bool ok;
};

TEST(Ion, CompositionAddsAndTakesAwayAtoms) {
    const CompositionCase cases[] = {
        {"protonated caffeine", "C8H10N4O2", "[M+H]+", "C8H11N4O2", true},
        {"sodiated caffeine", "C8H10N4O2", "[M+Na]+", "C8H10N4O2Na", true},
        {"dimer with ammonium", "CH4", "[2M+NH4]+", "C2H12N", true},
        {"acetate", "CH3COOH", "[M-H]-", "C2H3O2", true},
        {"abbreviations in M", "HGlyGlyGlyOH", "[M+2H]2+", "H13C6N3O4", true},
        {"abbreviation as adduct", "C6H6", "[M+Me]+", "C7H9", true},
        {"water loss", "C6H12O6", "[M+H-H2O]+", "C6H11O5", true},
        {"a loss that empties an element", "H2O", "[M-O]+", "H2", true},
        {"loss too large", "C6H6", "[M-H2O]+", "The ion loses more O than it has (-1 O left)",
         false},
        {"nothing left", "H2", "[M-2H]2-", "The ion has no atoms left", false},
        {"unknown adduct", "C6H6", "[M+Xx]+", "No element in 'Xx' of the ion", false},
        {"no molecule", "xyz", "[M+H]+", "The molecule M has no element", false},
        {"too many atoms", "C600000", "[2M+H]+", "Formula too large", false},
    };
    for (const CompositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ion ion;
        std::string error;
        ASSERT_TRUE(ParseIon(c.ion, ion, error)) << error;
        std::string composition;
        EXPECT_EQ(IonComposition(ion, c.molecule, composition, error), c.ok);
        EXPECT_EQ(c.ok ? composition : error, c.composition);
    }
}

// The monoisotopic m/z of an ion of `molecule`, as "%1.6f".
std::string MonoisotopicMz(const char* molecule, const char* ionText) {
    Ion ion;
    std::string error;
    std::string composition;
    if (!ParseIon(ionText, ion, error) || !IonComposition(ion, molecule, composition, error)) {
        return error;
    }
    TermList terms;
    terms.BuildTerms(composition);
    WeightFigures figures;
    ComputeWeightFigures(terms, kNeutral, figures);
    return FormatNumber("%1.6f", MassToCharge(figures.monoisotopic, ion.charge));
}

TEST(Ion, MonoisotopicMzMatchesValuesWorkedByHand) {
    // Caffeine C8H10N4O2: 8 x 12 + 10 x 1.00782503207 + 4 x 14.0030740048 +
    // 2 x 15.99491461956 = 194.08037557902 Da. Electron 0.00054857991 Da.
    // [M+H]+: 194.08037557902 + 1.00782503207 - 0.00054857991 = 195.08765203118
    EXPECT_EQ(MonoisotopicMz("C8H10N4O2", "[M+H]+"), "195.087652");
    // [M+Na]+: + 22.9897692809 - 0.00054857991 = 217.06959627991
    EXPECT_EQ(MonoisotopicMz("C8H10N4O2", "[M+Na]+"), "217.069596");
    // [M-H]-: - 1.00782503207 + 0.00054857991 = 193.07309912686
    EXPECT_EQ(MonoisotopicMz("C8H10N4O2", "[M-H]-"), "193.073099");
    // [M+2H]2+: (194.08037557902 + 2.01565006414 - 0.00109715982) / 2 = 98.04746424167
    EXPECT_EQ(MonoisotopicMz("C8H10N4O2", "[M+2H]2+"), "98.047464");
}

TEST(Ion, SinglyChargedPeaksAreThoseOfThePositiveChargeState) {
    // [M+H]+ of caffeine is C8H11N4O2 with one electron taken away: exactly what the Positive
    // radio shows for C8H11N4O2.
    UnitCalculator calculator;
    UnitResult result;
    const float limit = ReadIntensityLimit("0.000001");
    ASSERT_TRUE(calculator.Calculate("C8H11N4O2", limit, kNeutral, result));
    std::vector<double> neutral;
    for (const UnitPeak& p : result.peaks) neutral.push_back(p.mass);
    ASSERT_TRUE(calculator.Calculate("C8H11N4O2", limit, kPositive, result));
    ASSERT_EQ(neutral.size(), result.peaks.size());
    for (size_t i = 0; i < neutral.size(); ++i) {
        EXPECT_EQ(MassToCharge(neutral[i], 1), result.peaks[i].mass);
        EXPECT_EQ(MassToCharge(neutral[i], -1) - kElectronMass, neutral[i]);
    }
}

TEST(Ion, DoublyChargedPeptidePeaksStandHalfAUnitApart) {
    Ion ion;
    std::string error;
    std::string composition;
    ASSERT_TRUE(ParseIon("[M+2H]2+", ion, error));
    ASSERT_TRUE(IonComposition(ion, "HProGlyGluLysOH", composition, error)) << error;
    UnitCalculator calculator;
    UnitResult result;
    ASSERT_TRUE(
        calculator.Calculate(composition, ReadIntensityLimit("0.000001"), kNeutral, result));
    ASSERT_GE(result.peaks.size(), 3u);
    std::vector<double> mz;
    for (const UnitPeak& p : result.peaks) mz.push_back(MassToCharge(p.mass, 2));
    std::sort(mz.begin(), mz.end());
    for (size_t i = 1; i < 3; ++i) {
        const double gap = mz[i] - mz[i - 1];
        EXPECT_GT(gap, 0.49) << i;
        EXPECT_LT(gap, 0.51) << i;
    }
}

}  // namespace
}  // namespace quarvex
