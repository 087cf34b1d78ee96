// SPDX-License-Identifier: MIT
// Labelled and enriched molecules: the text forms, the masses and patterns against hand
// calculations, ions of labelled molecules, the compositions' names and every refusal.
#include "engine/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/centroids.h"
#include "engine/fine_structure.h"
#include "engine/formula.h"
#include "engine/unit_pattern.h"

namespace quarvex {
namespace {

constexpr double kC13 = 13.00335484;  // Da, the built-in table's masses
constexpr double kH = 1.007825032;
constexpr double kN14 = 14.00307401;
constexpr double kN15 = 15.0001089;
constexpr double kO = 15.99491462;

Labelling Read(const char* text) {
    Labelling labelling;
    std::string error;
    EXPECT_TRUE(ParseLabelling(text, labelling, error)) << text << ": " << error;
    return labelling;
}

// The unit pattern of `formula` (or its ion) with `labels`, at the default limit.
UnitResult Unit(const char* formula, const char* labels, const char* ion = nullptr,
                const char* limit = "0.000001") {
    UnitCalculator calculator;
    calculator.SetIsotopes(IsotopeTable::BuiltIn(), Read(labels));
    UnitResult result;
    if (ion != nullptr) {
        Ion parsed;
        std::string error;
        EXPECT_TRUE(ParseIon(ion, parsed, error)) << error;
        EXPECT_TRUE(calculator.Calculate(formula, parsed, ReadIntensityLimit(limit), result))
            << formula << " " << labels;
    } else {
        EXPECT_TRUE(calculator.Calculate(formula, ReadIntensityLimit(limit), kNeutral, result))
            << formula << " " << labels;
    }
    for (const UnitMessage& m : result.messages) ADD_FAILURE() << m.text;
    return result;
}

TEST(LabelText, ReadsLabelsAndEnrichmentsAndWritesThemBack) {
    const struct {
        const char* text;
        const char* written;  // LabellingText of what was read
    } good[] = {
        {"", ""},
        {"   ", ""},
        {"13C6", "13C6"},
        {" 13C6 ,15N2 ", "13C6, 15N2"},
        {"2H3,18O", "2H3, 18O"},  // 18O is one atom; 2H is hydrogen's, not the element D
        {"U-13C", "U-13C"},
        {"U-15N105", "U-15N105"},
        {"13C=99", "13C=99"},
        {"17O = 10 %, 18O=80", "17O=10, 18O=80"},
        {"13C6, 13C=99.5", "13C6, 13C=99.5"},
    };
    for (const auto& c : good) {
        Labelling labelling;
        std::string error;
        EXPECT_TRUE(ParseLabelling(c.text, labelling, error)) << c.text << ": " << error;
        EXPECT_EQ(LabellingText(labelling), c.written) << c.text;
    }
    Labelling labelling;
    std::string error;
    ASSERT_TRUE(ParseLabelling("2H3", labelling, error));
    EXPECT_EQ(labelling.labels[0].element, FindElement("H"));
    EXPECT_EQ(labelling.labels[0].massNumber, 2);
    EXPECT_EQ(labelling.labels[0].count, 3);

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"C13", "label 'C13': it must start with the mass number (13C, not C13)"},
        {"13X6", "'X' is no element symbol"},
        {"13c6", "an element symbol must follow the mass number"},
        {"13C0", "a label of 0 atoms"},
        {"13C6x", "'x' after the count"},
        {"13C-6", "a count or nothing must follow 13C"},
        {"0C", "the mass number must lie from 1 to 999"},
        {"13C6,,15N", "an empty item between commas"},
        {",13C6", "an empty item between commas"},
        {"13C2000000", "more than 1000000 atoms"},
        {"13C=", "the atom % must be a number"},
        {"13C=ninety", "the atom % must be a number"},
        {"13C=101", "enrichment '13C=101': the atom % must lie from 0 to 100"},
        {"13C=-1", "the atom % must lie from 0 to 100"},
        {"13C6=99", "an isotope without a count must come before '='"},
        {"=99", "it must start with the mass number"},
    };
    for (const auto& c : bad) {
        Labelling kept = Read("15N2");
        EXPECT_FALSE(ParseLabelling(c.text, kept, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(LabellingText(kept), "15N2") << c.text << ": unchanged";
    }
    // the two lists the command line takes apart
    std::vector<IsotopeLabel> labels;
    EXPECT_FALSE(ParseLabels("13C=99", labels, error));
    EXPECT_FALSE(ParseLabels("13C6, ", labels, error));
    EXPECT_NE(error.find("an empty label between commas"), std::string::npos) << error;
    std::vector<IsotopeEnrichment> enrichments;
    EXPECT_FALSE(ParseEnrichments("13C6", enrichments, error));
    EXPECT_NE(error.find("no '=' before the atom %"), std::string::npos) << error;
}

// 13C6-glucose as [M+H]+: C6H13O6 with the six carbons 13C.
//   6 x 13.00335484 + 13 x 1.007825032 + 6 x 15.99491462 - 0.000548579909 = 187.0907936
// (to the 4 decimals of a catalogue: 6 x 13.0033548 + 12 x 1.00782503 + 6 x 15.9949146 +
// 1.00782503 - 0.00054858 = 187.0908). Its M+1 comes only from 2H and 17O, the carbons
// being fixed: 13 x 0.000115 / 0.999885 + 6 x 0.00038 / 0.99757 = 0.0037807, 0.378 %.
// (Natural glucose's M+1 is 6.9 %.)
TEST(LabelledPattern, Glucose13C6AsProtonatedIon) {
    const UnitResult result = Unit("C6H12O6", "13C6", "[M+H]+");
    ASSERT_GE(result.peaks.size(), 3u);
    EXPECT_NEAR(result.weights.monoisotopic, 187.0907936, 1e-7);
    EXPECT_NEAR(result.peaks[0].mass, 187.0907936, 1e-7);
    EXPECT_EQ(result.peaks[0].intensity, 100.0f);
    EXPECT_NEAR(result.peaks[1].intensity, 0.37807, 2e-4);
    EXPECT_EQ(result.labelled.Description(), "13C6");
    EXPECT_EQ(result.formula.Expanded(), "C6H13O6");  // the composition as read
    // the carbons' percentage includes the labelled ones: 6 x 13.0034 / 187.14, the neutral
    // composition's average mass (the weights give it as m/z, one electron less)
    ASSERT_FALSE(result.weights.percents.empty());
    EXPECT_EQ(result.weights.percents[0].symbol, "C");
    EXPECT_NEAR(result.weights.percents[0].percent,
                6 * kC13 / (result.weights.average + kElectronMass) * 100, 1e-4);

    // U-13C is every carbon: the same pattern
    const UnitResult uniform = Unit("C6H12O6", "U-13C", "[M+H]+");
    ASSERT_EQ(uniform.peaks.size(), result.peaks.size());
    for (size_t i = 0; i < result.peaks.size(); ++i) {
        EXPECT_EQ(uniform.peaks[i].mass, result.peaks[i].mass);
        EXPECT_EQ(uniform.peaks[i].intensity, result.peaks[i].intensity);
    }
    EXPECT_EQ(uniform.labelled.Description(), "U-13C");
}

// Labels belong to the molecule: [2M+H]+ of 13C6-glucose carries 13C12; the two carbons of
// an acetate adduct are natural; a loss takes unlabelled atoms, and a label that the ion
// cannot keep is refused.
//   [2M+H]+: 12 x 13.00335484 + 25 x 1.007825032 + 12 x 15.99491462 - 0.000548579909
//            = 373.1743107
//   [M+CH3COO]-: 6 x 13.00335484 + 2 x 12 + 15 x 1.007825032 + 8 x 15.99491462
//            + 0.000548579909 = 245.0973701
TEST(LabelledPattern, IonsCarryTheirMoleculesLabels) {
    EXPECT_NEAR(Unit("C6H12O6", "13C6", "[2M+H]+").weights.monoisotopic, 373.1743107, 1e-7);
    EXPECT_NEAR(Unit("C6H12O6", "U-13C", "[2M+H]+").weights.monoisotopic, 373.1743107, 1e-7);
    const UnitResult acetate = Unit("C6H12O6", "13C6", "[M+CH3COO]-");
    EXPECT_NEAR(acetate.weights.monoisotopic, 245.0973701, 1e-7);
    // the adduct's two natural carbons give an M+1 of 13C: 2 x 0.0107 / 0.9893 = 2.16 %,
    // besides 15 x 2H and 8 x 17O, 0.17 + 0.30 %
    EXPECT_NEAR(acetate.peaks[1].intensity,
                (2 * 0.0107 / 0.9893 + 15 * 0.000115 / 0.999885 + 8 * 0.00038 / 0.99757) * 100,
                2e-3);

    // [M+H-H2O]+ of 13C6-glucose: the water's atoms are unlabelled ones; the carbons stay
    EXPECT_NEAR(Unit("C6H12O6", "13C6", "[M+H-H2O]+").weights.monoisotopic,
                6 * kC13 + 11 * kH + 5 * kO - kElectronMass, 1e-7);

    UnitCalculator calculator;
    calculator.SetIsotopes(IsotopeTable::BuiltIn(), Read("13C6"));
    Ion ion;
    std::string error;
    ASSERT_TRUE(ParseIon("[M-CO2+H]+", ion, error));
    UnitResult result;
    EXPECT_FALSE(calculator.Calculate("C6H12O6", ion, ReadIntensityLimit("0.000001"), result));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].caption, kLabelErrorCaption);
    EXPECT_EQ(result.messages[0].text,
              "label 13C6: the ion [M-CO2+H]+ keeps 5 of its molecules' C atoms, fewer than the "
              "6 labelled");
}

// U-15N on PEPTIDE, C34H53N7O15: every nitrogen 15N moves the monoisotopic mass by
// 7 x (15.0001089 - 14.00307401) = 6.97924423 Da.
TEST(LabelledPattern, Uniform15NMovesTheMonoisotopicMassBySevenNitrogens) {
    const UnitResult natural = Unit("C34H53N7O15", "");
    const UnitResult labelled = Unit("C34H53N7O15", "U-15N");
    EXPECT_NEAR(labelled.weights.monoisotopic - natural.weights.monoisotopic, 6.97924423, 1e-8);
    EXPECT_NEAR(labelled.peaks[0].mass - natural.peaks[0].mass, 6.97924423, 1e-8);
    // the average mass: every N weighs 15.0001089 instead of 14.0067 (its average)
    EXPECT_NEAR(labelled.weights.average - natural.weights.average,
                7 * (kN15 - static_cast<double>(14.0067f)), 1e-4);
}

// 99 % 15N on PEPTIDE (C34H53N7O15): the nitrogens' share is the binomial of 7 atoms at
// 0.99 15N and 0.01 14N, so the pattern is the pattern of C34H53O15 convolved by hand with
//   k 14N atoms:  C(7, k) 0.01^k 0.99^(7-k),  mass 7 x 15.0001089 - k x 0.99703489 Da.
// Its intensity-weighted mean mass lies 7 x (0.99 - 0.00368) x 0.99703489 = 6.883768 Da above
// the natural peptide's.
TEST(LabelledPattern, Enriched15NPeptideIsTheBinomialOfItsNitrogens) {
    const UnitResult enriched = Unit("C34H53N7O15", "15N=99", nullptr, "0");
    const UnitResult rest = Unit("C34H53O15", "", nullptr, "0");
    const UnitResult natural = Unit("C34H53N7O15", "", nullptr, "0");
    EXPECT_EQ(enriched.labelled.Description(), "99 % 15N");

    std::map<long, std::pair<double, double>> expected;  // nominal -> (intensity, mass x it)
    const double lightest = rest.peaks.front().mass + 7 * kN14;
    for (const UnitPeak& r : rest.peaks) {
        for (int k = 0; k <= 7; ++k) {
            const double p = std::tgamma(8.0) / std::tgamma(k + 1.0) / std::tgamma(8.0 - k) *
                             std::pow(0.01, k) * std::pow(0.99, 7 - k);
            const double mass = r.mass + 7 * kN15 - k * (kN15 - kN14);
            auto& e = expected[std::lround(mass - lightest)];
            e.first += r.intensity * p;
            e.second += r.intensity * p * mass;
        }
    }
    double top = 0;
    for (const auto& [nominal, e] : expected) top = std::max(top, e.first);
    size_t compared = 0;
    for (const UnitPeak& peak : enriched.peaks) {
        const auto e = expected.find(std::lround(peak.mass - lightest));
        ASSERT_NE(e, expected.end()) << peak.mass;
        const double percent = e->second.first / top * 100;
        EXPECT_NEAR(peak.intensity, percent, 1e-4 * std::max(1.0, percent)) << peak.mass;
        if (percent > 1e-3) {
            EXPECT_NEAR(peak.mass, e->second.second / e->second.first, 1e-6) << peak.mass;
            ++compared;
        }
    }
    EXPECT_GE(compared, 8u);

    const auto mean = [](const UnitResult& r) {
        double sum = 0;
        double moment = 0;
        for (const UnitPeak& p : r.peaks) {
            sum += p.intensity;
            moment += p.intensity * p.mass;
        }
        return moment / sum;
    };
    EXPECT_NEAR(mean(enriched) - mean(natural), 6.883768, 1e-4);

    // The fine structure names the enriched positions in brackets: [15N7] and [15N6 14N]
    // (one nitrogen 14N) stand 7 x 0.01 / 0.99 = 0.0707 apart, the rest being equal.
    FineStructure fine;
    std::string error;
    ASSERT_EQ(
        ComputeFineStructure(enriched.PatternCounts(), FineLimit{FineLimitKind::Threshold, 1e-4},
                             fine, error, {}, enriched.PatternTable()),
        HighResOutcome::Done)
        << error;
    double all15 = 0;
    double one14 = 0;
    for (size_t i = 0; i < fine.Peaks().size(); ++i) {
        if (fine.Composition(i) == "[15N7]") all15 = fine.Peaks()[i].probability;
        if (fine.Composition(i) == "[15N6 14N]") one14 = fine.Peaks()[i].probability;
    }
    ASSERT_GT(all15, 0);
    EXPECT_NEAR(one14 / all15, 7 * 0.01 / 0.99, 1e-7);
}

// Several enrichments of one element are one distribution: the isotopes named at their
// atom %, the rest to the others in their natural proportions. With a label of the element
// the distribution is the labelled positions' purity and the other atoms stay natural.
TEST(LabelledPattern, EnrichmentsMakeOneDistributionPerElement) {
    LabelledFormula labelled;
    std::string error;
    const Formula water("H2O");
    ASSERT_TRUE(
        labelled.Apply(IsotopeTable::BuiltIn(), Read("17O=10, 18O=80"), water.Counts(), error))
        << error;
    ASSERT_EQ(labelled.Counts().size(), 2u);  // the enriched O first, then H2
    const ElementEntry& oxygen = labelled.Table().Row(labelled.Counts()[0].element);
    ASSERT_EQ(oxygen.isotopeCount, 3);
    EXPECT_FLOAT_EQ(oxygen.isotopes[0].abundance, 0.1f);  // 16O, the only isotope not named
    EXPECT_FLOAT_EQ(oxygen.isotopes[1].abundance, 0.1f);
    EXPECT_FLOAT_EQ(oxygen.isotopes[2].abundance, 0.8f);
    EXPECT_EQ(oxygen.mostAbundantMass, 17.9991604);  // 18O
    EXPECT_EQ(labelled.Description(), "10 % 17O + 80 % 18O");

    // 18O=50 alone: 16O and 17O share the other 50 % as 0.99757 : 0.00038
    ASSERT_TRUE(labelled.Apply(IsotopeTable::BuiltIn(), Read("18O=50"), water.Counts(), error));
    const ElementEntry& half = labelled.Table().Row(labelled.Counts()[0].element);
    EXPECT_NEAR(half.isotopes[0].abundance, 0.5 * 0.99757 / (0.99757 + 0.00038), 1e-7);
    EXPECT_NEAR(half.isotopes[1].abundance, 0.5 * 0.00038 / (0.99757 + 0.00038), 1e-8);

    // 13C3-caffeine at 99 % purity: three positions 13C 0.99 / 12C 0.01, five natural carbons
    const Formula caffeine("C8H10N4O2");
    ASSERT_TRUE(
        labelled.Apply(IsotopeTable::BuiltIn(), Read("13C3, 13C=99"), caffeine.Counts(), error))
        << error;
    EXPECT_EQ(labelled.Description(), "13C3 (99 % 13C)");
    ASSERT_EQ(labelled.Counts().size(), 5u);
    EXPECT_EQ(labelled.Counts()[0].count, 3);
    EXPECT_EQ(labelled.Counts()[1].element, FindElement("C"));
    EXPECT_EQ(labelled.Counts()[1].count, 5);
    const ElementEntry& positions = labelled.Table().Row(labelled.Counts()[0].element);
    ASSERT_EQ(positions.isotopeCount, 2);
    EXPECT_FLOAT_EQ(positions.isotopes[0].abundance, 0.01f);
    EXPECT_FLOAT_EQ(positions.isotopes[1].abundance, 0.99f);
    EXPECT_EQ(positions.mostAbundantMass, kC13);

    // The compositions: labelled positions first, in brackets, every isotope they carry.
    // [13C2 12C] is one labelled position at 12C: 3 x 0.01 / 0.99 of [13C3].
    FineStructure fine;
    ASSERT_EQ(ComputeFineStructure(labelled.Counts(), FineLimit{FineLimitKind::Threshold, 1e-3},
                                   fine, error, {}, labelled.Table()),
              HighResOutcome::Done);
    std::map<std::string, double> byText;
    for (size_t i = 0; i < fine.Peaks().size(); ++i)
        byText[fine.Composition(i)] = fine.Peaks()[i].probability;
    ASSERT_TRUE(byText.count("[13C3]"));
    ASSERT_TRUE(byText.count("[13C3] 13C"));
    ASSERT_TRUE(byText.count("[13C2 12C]"));
    ASSERT_TRUE(byText.count("[13C3] 15N"));
    EXPECT_NEAR(byText["[13C2 12C]"] / byText["[13C3]"], 3 * 0.01 / 0.99, 1e-7);
    // one natural 13C among the five natural carbons: 5 x 0.0107 / 0.9893
    EXPECT_NEAR(byText["[13C3] 13C"] / byText["[13C3]"], 5 * 0.0107 / 0.9893, 1e-6);
}

TEST(LabelledPattern, LabelsThatCannotBeAppliedAreRefusedWithTheirReason) {
    const struct {
        const char* formula;
        const char* labels;
        const char* message;
    } cases[] = {
        {"C6H12O6", "13C7", "label 13C7 asks for 7 C atoms, but C6H12O6 has 6"},
        {"C6H12O6", "15N", "label 15N: C6H12O6 has no N"},
        {"C6H12O6", "14C2", "label 14C2: C has the isotopes 12C and 13C"},
        {"C2F6", "20F", "label 20F: F has the one isotope 19F"},
        {"C2D6O", "2H3", "label 2H3: C2D6O has no H (D is deuterium, an element of its own)"},
        {"C2H3D3O", "2H4", "label 2H4 asks for 4 H atoms, but C2H3D3O has 3"},
        {"C6H12O6", "U-15N", "label U-15N: C6H12O6 has no N"},
        {"C6H12O6", "U-13C5", "label U-13C5: uniformly labelled means every C, and C6H12O6 has 6"},
        {"C6H12O6", "13C2, 13C3", "two labels of C: 13C2 and 13C3 (one label per element)"},
        {"C6H12O6", "14C=1", "enrichment 14C=1: C has the isotopes 12C and 13C"},
        {"C6H12O6", "13C=50, 13C=40", "enrichment 13C=40: 13C is given twice"},
        {"H2O", "17O=30, 18O=80", "the enrichments of O sum to 110 %, more than 100 %"},
        {"C6H12O6", "12C=50, 13C=40", "the enrichments of C name all its isotopes and sum to 90 %"},
        {"C2F6", "19F=50", "the enrichments of F name all its isotopes and sum to 50 %, not 100 %"},
        {"C6H12O6", "13C6, 12C=1",
         "the enrichment of C with the label 13C6 is the labelled positions' purity: it must name "
         "13C"},
    };
    for (const auto& c : cases) {
        UnitCalculator calculator;
        calculator.SetIsotopes(IsotopeTable::BuiltIn(), Read(c.labels));
        UnitResult result;
        EXPECT_FALSE(
            calculator.Calculate(c.formula, ReadIntensityLimit("0.000001"), kNeutral, result))
            << c.labels;
        ASSERT_EQ(result.messages.size(), 1u) << c.labels;
        EXPECT_EQ(result.messages[0].caption, kLabelErrorCaption);
        EXPECT_NE(result.messages[0].text.find(c.message), std::string::npos)
            << c.labels << " -> " << result.messages[0].text;
        EXPECT_TRUE(result.peaks.empty());
    }
    // the rest of an enrichment needs a natural isotope to go to: 18F, listed at 0, is none
    IsotopeTable table;
    std::string error;
    ASSERT_TRUE(table.Read("F 18 18.000938 0\nF 19 18.9984032 1\n", error)) << error;
    UnitCalculator calculator;
    calculator.SetIsotopes(table, Read("19F=50"));
    UnitResult result;
    EXPECT_FALSE(calculator.Calculate("CF4", ReadIntensityLimit("0.000001"), kNeutral, result));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].text,
              "the enrichments of F leave 50 % to the other isotopes of F, and none of them occurs "
              "in nature");
    calculator.SetIsotopes(table, Read("18F=50"));  // the rest to 19F
    EXPECT_TRUE(calculator.Calculate("CF4", ReadIntensityLimit("0.000001"), kNeutral, result));

    // an enrichment of an element the molecule lacks changes nothing and is no error
    const UnitResult glucose = Unit("C6H12O6", "15N=99");
    const UnitResult plain = Unit("C6H12O6", "");
    EXPECT_EQ(glucose.weights.monoisotopic, plain.weights.monoisotopic);
    EXPECT_EQ(glucose.peaks.size(), plain.peaks.size());
}

// The labelled calculations agree with each other: the fine structure summed per nominal
// mass is the unit pattern, and the centroids at unit resolution stand there too.
TEST(LabelledPattern, UnitFineAndCentroidsAgree) {
    const UnitResult unit = Unit("C8H10N4O2", "13C3, 15N=98", "[M+H]+");
    FineStructure fine;
    std::string error;
    ASSERT_EQ(
        ComputeFineStructure(unit.PatternCounts(), FineLimit{FineLimitKind::Coverage, 0.99999},
                             fine, error, {}, unit.PatternTable()),
        HighResOutcome::Done);
    HighResPattern pattern;
    ResolvingPower unitResolution;
    unitResolution.r = 0;
    ASSERT_EQ(ComputeHighResPattern(unit.PatternCounts(), 1, unitResolution, pattern, error, {},
                                    unit.PatternTable()),
              HighResOutcome::Done);
    size_t compared = 0;
    for (const Centroid& c : pattern.centroids) {
        if (c.intensity < 0.01) continue;
        const auto near = std::min_element(
            unit.peaks.begin(), unit.peaks.end(), [&](const UnitPeak& a, const UnitPeak& b) {
                return std::fabs(a.mass - c.mz) < std::fabs(b.mass - c.mz);
            });
        EXPECT_NEAR(c.mz, near->mass, 2e-4) << c.mz;
        EXPECT_NEAR(c.intensity, near->intensity, 0.01) << c.mz;
        ++compared;
    }
    EXPECT_GE(compared, 5u);
    // The most probable isotopologue has the labelled carbons 13C and the four enriched
    // nitrogens 15N: 3 x 13.00335484 + 5 x 12 + 11 x 1.007825032 + 4 x 15.0001089
    // + 2 x 15.99491462 - 0.000548579909 = 202.0858561, the monoisotopic m/z.
    const auto top = std::max_element(
        fine.Peaks().begin(), fine.Peaks().end(),
        [](const Isotopologue& a, const Isotopologue& b) { return a.probability < b.probability; });
    const auto index = static_cast<size_t>(top - fine.Peaks().begin());
    EXPECT_EQ(fine.Composition(index), "[13C3] [15N4]");
    EXPECT_NEAR(MassToCharge(top->mass, 1), 202.0858561, 1e-7);
    EXPECT_NEAR(unit.weights.monoisotopic, 202.0858561, 1e-7);
    EXPECT_EQ(unit.labelled.Description(), "13C3, 98 % 15N");
}

}  // namespace
}  // namespace quarvex
