// SPDX-License-Identifier: MIT
#include "engine/sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/tables.h"
#include "engine/terms.h"
#include "engine/unit_pattern.h"
#include "engine/weights.h"

namespace quarvex {
namespace {

SequenceOptions Peptide(std::vector<std::string> fixed = {}) {
    SequenceOptions options;
    options.fixedModifications = std::move(fixed);
    return options;
}

SequenceOptions Nucleic(SequenceKind kind, NucleicEnd five = NucleicEnd::Hydroxyl,
                        NucleicEnd three = NucleicEnd::Hydroxyl) {
    SequenceOptions options;
    options.kind = kind;
    options.fivePrime = five;
    options.threePrime = three;
    return options;
}

// The formula of a text read as a sequence, or "error: <message>".
std::string Read(std::string_view text, const SequenceOptions& options = {}) {
    SequenceComposition composition;
    std::string error;
    if (!ParseSequence(text, options, composition, error)) return "error: " + error;
    return composition.formula;
}

// Element counts of a formula as the formula entry reads it.
std::map<std::string, int> CountsOf(std::string_view formula) {
    TermList terms;
    terms.BuildTerms(formula);
    std::map<std::string, int> counts;
    for (const FormulaTerm& term : terms.Terms()) counts[term.symbol] += term.count;
    return counts;
}

// Reference molecules. The formula must match exactly; the masses then follow from it. Each
// "by hand" mass is the formula summed with the element table's masses (monoisotopic C 12,
// H 1.007825032, N 14.00307401, O 15.99491462, S 31.97207069, P 30.973762; average C 12.0107,
// H 1.00794, N 14.0067, O 15.9994, S 32.065, P 30.973763), checked to 1e-6 and 1e-3 Da (the
// engine sums single-precision average products). A published mass (NaN: none) is checked
// within what its source's rounding and atomic weights allow.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct ReferenceCase {
    const char* name;
    const char* text;
    SequenceOptions options;
    const char* formula;
    double monoByHand;
    double averageByHand;
    double publishedMono;
    double publishedAverage;
    double publishedTolerance;  // Da
};

TEST(Sequence, ReferenceMoleculesMatchPublishedFormulasAndMasses) {
    const ReferenceCase cases[] = {
        // Human ubiquitin, UniProt P0CG48 residues 1-76. Published: C378H629N105O118S1 and
        // average 8564.84 (ExPASy ProtParam, whose atomic weights are C 12.011, S 32.066: hence
        // 0.1 Da above the engine's 8564.74); monoisotopic 8559.617, as widely cited for
        // ubiquitin in top-down work. By hand: 378 x 12 + 629 x 1.007825032 + 105 x
        // 14.00307401 + 118 x 15.99491462 + 31.97207069 = 8559.616712.
        {"ubiquitin",
         "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG", Peptide(),
         "C378H629N105O118S", 8559.616712, 8564.7366, 8559.617, 8564.84, 0.15},
        // Human insulin A chain (UniProt P01308 residues 90-110), reduced, free termini.
        // By hand from its residues G I2 V E2 Q2 C4 T S2 L2 Y2 N2 plus H2O: C99H155N25O35S4.
        // The published values are those of the whole hormone (next test).
        {"insulin A chain", "GIVEQCCTSICSLYQLENYCN", Peptide(), "C99H155N25O35S4", 2382.000025,
         2383.6965, kNone, kNone, 0},
        // Human insulin B chain (P01308 residues 25-54), reduced: F3 V3 N Q H2 L4 C2 G3 S E3 A
        // Y2 R T2 P K plus H2O: C158H234N40O42S2.
        {"insulin B chain", "FVNQHLCGSHLVEALYLVCGERGFFYTPKT", Peptide(), "C158H234N40O42S2",
         3427.684573, 3429.9214, kNone, kNone, 0},
        // The T7 promoter primer, 5'-OH and 3'-OH: A7 T5 C4 G4. Published rule (OligoCalc,
        // Kibbe 2007, Nucleic Acids Res. 35:W43, anhydrous molecular weight):
        // 7 x 313.21 + 5 x 304.2 + 4 x 289.18 + 4 x 329.21 - 61.96 = 6125.07; its unit masses
        // carry two decimals, 0.07 Da above the engine's sum over 20 units.
        {"DNA 20-mer", "TAATACGACTCACTATAGGG", Nucleic(SequenceKind::Dna), "C196H246N77O116P19",
         6122.073231, 6124.9982, kNone, 6125.07, 0.1},
        // hsa-miR-21-5p (miRBase MIMAT0000076), A6 U8 G5 C3, synthetic: 5'-OH, 3'-OH. The same
        // rule with the RNA unit masses OligoCalc uses (A 329.21, U 306.17, C 305.18,
        // G 345.21) and the ends as for DNA: 6 x 329.21 + 8 x 306.17 + 5 x 345.21
        // + 3 x 305.18 - 61.96 = 7004.25.
        {"RNA 22-mer", "UAGCUUAUCAGACUGAUGUUGA", Nucleic(SequenceKind::Rna), "C209H257N80O154P21",
         7000.922808, 7004.1697, kNone, 7004.25, 0.1},
        // The same with the 5'-phosphate a cell's miRNA carries: + HPO3 (79.98 average).
        {"RNA 22-mer 5'-phosphate", "UAGCUUAUCAGACUGAUGUUGA",
         Nucleic(SequenceKind::Rna, NucleicEnd::Phosphate), "C209H258N80O157P22", 7080.889139,
         7084.1496, kNone, 7004.25 + 79.98, 0.1},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceComposition composition;
        std::string error;
        ASSERT_TRUE(ParseSequence(c.text, c.options, composition, error)) << error;
        EXPECT_EQ(composition.formula, c.formula);
        EXPECT_FALSE(composition.bMassDelta);
        WeightFigures figures;
        ComputeSequenceWeights(composition, figures);
        EXPECT_NEAR(figures.monoisotopic, c.monoByHand, 1e-6);
        EXPECT_NEAR(figures.average, c.averageByHand, 1e-3);
        if (!std::isnan(c.publishedMono)) {
            EXPECT_NEAR(figures.monoisotopic, c.publishedMono, c.publishedTolerance);
        }
        if (!std::isnan(c.publishedAverage)) {
            EXPECT_NEAR(figures.average, c.publishedAverage, c.publishedTolerance);
        }
    }
}

// Human insulin is the two chains joined by three disulfides (A6-A11, A7-B7, A20-B19): each
// cysteine loses one H (Dehydro). Published (DrugBank DB00030, insulin human):
// C257H383N65O77S6, average 5807.57. Monoisotopic by hand: 257 x 12 + 383 x 1.007825032
// + 65 x 14.00307401 + 77 x 15.99491462 + 6 x 31.97207069 = 5803.637648.
TEST(Sequence, InsulinChainsWithThreeDisulfidesMakeHumanInsulin) {
    std::map<std::string, int> total;
    double mono = 0;
    double average = 0;
    for (const char* chain : {"GIVEQCCTSICSLYQLENYCN", "FVNQHLCGSHLVEALYLVCGERGFFYTPKT"}) {
        SequenceComposition composition;
        std::string error;
        ASSERT_TRUE(ParseSequence(chain, Peptide({"Dehydro@C"}), composition, error)) << error;
        for (const auto& [symbol, count] : CountsOf(composition.formula)) total[symbol] += count;
        WeightFigures figures;
        ComputeSequenceWeights(composition, figures);
        mono += figures.monoisotopic;
        average += figures.average;
    }
    EXPECT_EQ(total, CountsOf("C257H383N65O77S6"));
    EXPECT_NEAR(mono, 5803.637648, 1e-6);
    EXPECT_NEAR(average, 5807.57, 0.005);
}

// The one-letter residues are the engine's three-letter abbreviations (the residue formulas of
// engine/table_data.cpp) with H- and -OH: "K" reads as typed "HLysOH" would.
TEST(Sequence, ResiduesAreTheThreeLetterAbbreviations) {
    const std::pair<const char*, const char*> residues[] = {
        {"A", "Ala"}, {"R", "Arg"}, {"N", "Asn"}, {"D", "Asp"}, {"C", "Cys"}, {"E", "Glu"},
        {"Q", "Gln"}, {"G", "Gly"}, {"H", "His"}, {"I", "Ile"}, {"L", "Leu"}, {"K", "Lys"},
        {"M", "Met"}, {"F", "Phe"}, {"P", "Pro"}, {"S", "Ser"}, {"T", "Thr"}, {"W", "Trp"},
        {"Y", "Tyr"}, {"V", "Val"}, {"J", "Leu"},  // Leu or Ile: one composition
    };
    for (const auto& [letter, three] : residues) {
        SCOPED_TRACE(letter);
        const char* abbreviation = FindAbbreviation(three);
        ASSERT_NE(abbreviation, nullptr);
        EXPECT_EQ(CountsOf(Read(letter)), CountsOf(std::string("H") + abbreviation + "OH"));
    }
    // The two that have no abbreviation: selenocysteine (C3H7NO2Se) and pyrrolysine
    // (C12H21N3O3) as free amino acids.
    EXPECT_EQ(Read("U"), "C3H7NO2Se");
    EXPECT_EQ(Read("O"), "C12H21N3O3");
}

// Each built-in modification's composition, weighed with the element table, gives the masses
// Unimod lists (to its 6 and 4 decimals; Unimod's H is 1.007825035, the table's 1.007825032).
TEST(Sequence, ModificationCompositionsGiveTheirUnimodMasses) {
    for (const SequenceModification& m : SequenceModifications()) {
        SCOPED_TRACE(m.name);
        // Glycine carrying it, less glycine: the modification alone.
        SequenceComposition with;
        SequenceComposition without;
        std::string error;
        const std::string text = m.place[0] == 'C'   ? std::string("G-[") + m.name + "]"
                                 : m.place[0] == 'N' ? std::string("[") + m.name + "]-" +
                                                           std::string(1, m.place[7]) + "G"
                                                     : std::string("G[") + m.name + "]";
        const std::string bare = m.place[0] == 'N' ? std::string(1, m.place[7]) + "G" : "G";
        ASSERT_TRUE(ParseSequence(text, {}, with, error)) << error;
        ASSERT_TRUE(ParseSequence(bare, {}, without, error)) << error;
        WeightFigures a;
        WeightFigures b;
        ComputeSequenceWeights(with, a);
        ComputeSequenceWeights(without, b);
        EXPECT_NEAR(a.monoisotopic - b.monoisotopic, m.monoisotopic, 2e-6);
        EXPECT_NEAR(a.average - b.average, m.average, 6e-4);
    }
}

struct FormulaCase {
    const char* name;
    const char* text;
    SequenceOptions options;
    const char* formula;
    double massDelta;
};

void ExpectFormulas(std::span<const FormulaCase> cases) {
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        SequenceComposition composition;
        std::string error;
        ASSERT_TRUE(ParseSequence(c.text, c.options, composition, error)) << error;
        EXPECT_EQ(composition.formula, c.formula);
        EXPECT_NEAR(composition.massDelta, c.massDelta, 1e-9);
        EXPECT_EQ(composition.bMassDelta, c.massDelta != 0);
    }
}

// PEPTIDE is C34H53N7O15; each case adds to it (or to the residue named).
TEST(Sequence, ModificationsAddTheirCompositionOrMass) {
    const FormulaCase cases[] = {
        {"plain", "PEPTIDE", {}, "C34H53N7O15", 0},
        {"blanks and line breaks", " PEP TI\r\nDE\t", {}, "C34H53N7O15", 0},
        {"named: + O", "PEPTM[Oxidation]IDE", {}, "C39H62N8O17S", 0},
        {"names ignore case", "PEPTM[oxidation]IDE", {}, "C39H62N8O17S", 0},
        {"Unimod accession", "PEPTM[UNIMOD:35]IDE", {}, "C39H62N8O17S", 0},
        {"Unimod prefix", "PEPTM[U:Oxidation]IDE", {}, "C39H62N8O17S", 0},
        {"alias", "PEPN[Deamidation]", {}, "C19H28N4O9", 0},
        {"formula delta", "PEPTIDE[Formula:C2H3NO]", {}, "C36H56N8O16", 0},
        {"formula with blanks and negative counts",
         "PEPTIDE[Formula:H-1 N-1 O]",
         {},
         "C34H52N6O16",
         0},
        {"Unimod-style counts", "PEPTIDE[Formula:H(-1)N(-1)O]", {}, "C34H52N6O16", 0},
        {"two on one residue", "PEPTIDES[Phospho][Acetyl]", {}, "C39H61N8O21P", 0},
        {"N-terminal", "[Acetyl]-PEPTIDE", {}, "C36H55N7O16", 0},
        {"C-terminal", "PEPTIDE-[Amidated]", {}, "C34H54N8O14", 0},
        {"both termini", "[Acetyl]-PEPTIDE-[Amidated]", {}, "C36H56N8O15", 0},
        {"mass", "PEPTIDE[+15.9949]", {}, "C34H53N7O15", 15.9949},
        {"masses sum", "EM[+15.9949]EVEES[-79.9663]PEK", {}, "C49H79N11O22S", 15.9949 - 79.9663},
        {"observed mass", "PEPTIDE[Obs:+1.5]", {}, "C34H53N7O15", 1.5},
        {"unknown position, twice", "[Phospho]^2?PEPTIDE", {}, "C34H55N7O21P2", 0},
        {"labile", "{Phospho}PEPTIDE", {}, "C34H54N7O18P", 0},
        {"range", "PEP(TID)[Oxidation]E", {}, "C34H53N7O16", 0},
        {"ambiguous group", "PEP(?TI)DE", {}, "C34H53N7O15", 0},
        {"INFO tag only", "PEPT[INFO:seen twice]IDE", {}, "C34H53N7O15", 0},
        {"first alternative that is not INFO",
         "PEPT[INFO:x|Phospho|+79.966]IDE",
         {},
         "C34H54N7O18P",
         0},
        {"pyro-Glu on the N-terminal Q", "[Gln->pyro-Glu]-QPEP", {}, "C20H28N4O8", 0},
        {"pyro-Glu on the first residue", "Q[Gln->pyro-Glu]PEP", {}, "C20H28N4O8", 0},
        {"the 20 residues, U and O", "ACDEFGHIKLMNPQRSTVWYUO", {}, "C122H183N33O33S2Se", 0},
    };
    ExpectFormulas(cases);
}

TEST(Sequence, FixedModificationsSkipResiduesWithAWrittenOne) {
    const FormulaCase cases[] = {
        // Two C (C3H5NOS each): both carbamidomethylated, + 2 x C2H3NO.
        {"every C", "PEPCCK", Peptide({"Carbamidomethyl@C"}), "C31H51N9O11S2", 0},
        {"as a global modification", "<[Carbamidomethyl]@C>PEPCCK", {}, "C31H51N9O11S2", 0},
        {"in brackets", "PEPCCK", Peptide({"[Carbamidomethyl]@C"}), "C31H51N9O11S2", 0},
        {"the C with a written one is skipped", "PEPC[Formula:H-1]CK",
         Peptide({"Carbamidomethyl@C"}), "C29H47N8O10S2", 0},
        {"two places", "MCK", Peptide({"Oxidation@M,C"}), "C14H28N4O6S2", 0},
        {"none of its residues", "PEPK", Peptide({"Oxidation@M"}), "C21H35N5O7", 0},
        {"a formula", "PEPCCK", Peptide({"Formula:C2H3NO@C"}), "C31H51N9O11S2", 0},
        {"a mass, per residue", "PEPCCK", Peptide({"+57.021464@C"}), "C27H45N7O9S2", 2 * 57.021464},
        {"N-terminus", "PEPK", Peptide({"Acetyl@N-term"}), "C23H37N5O8", 0},
        {"written N-terminus wins", "[Formula:C]-PEPK", Peptide({"Acetyl@N-term"}), "C22H35N5O7",
         0},
        {"C-terminus", "PEPK", Peptide({"Amidated@C-term"}), "C21H36N6O6", 0},
        {"N-terminus only before Q", "QPEP", Peptide({"Gln->pyro-Glu@N-term"}), "C20H28N4O8", 0},
        {"not before another residue", "EPEP", Peptide({"Gln->pyro-Glu@N-term"}), "C20H30N4O9", 0},
        {"N-term:Q", "QPEP", Peptide({"Acetyl@N-term:Q"}), "C22H33N5O9", 0},
        {"N-term:Q elsewhere", "EPEP", Peptide({"Acetyl@N-term:Q"}), "C20H30N4O9", 0},
        {"two fixed", "MCK", Peptide({"Oxidation@M", "Carbamidomethyl@C"}), "C16H31N5O6S2", 0},
    };
    ExpectFormulas(cases);

    // Methylated cytosines (5-methyl-dC) in DNA, and a 5'-phosphate written as Phospho.
    SequenceOptions dna = Nucleic(SequenceKind::Dna);
    dna.fixedModifications = {"Methyl@C", "Phospho@N-term"};
    EXPECT_EQ(Read("ACGT", dna), "C40H53N15O25P4");
}

// DNA "ACGT": units C39H49N15O24P4, plus H2O, less HPO3 without a 5'-phosphate, plus HPO3 for a
// 3'-phosphate. RNA "ACGU": units C38H47N15O28P4.
TEST(Sequence, NucleicAcidEnds) {
    const FormulaCase cases[] = {
        {"DNA 5'-OH 3'-OH", "ACGT", Nucleic(SequenceKind::Dna), "C39H50N15O22P3", 0},
        {"DNA 5'-p", "ACGT", Nucleic(SequenceKind::Dna, NucleicEnd::Phosphate), "C39H51N15O25P4",
         0},
        {"DNA 3'-p", "ACGT",
         Nucleic(SequenceKind::Dna, NucleicEnd::Hydroxyl, NucleicEnd::Phosphate), "C39H51N15O25P4",
         0},
        {"DNA both", "ACGT",
         Nucleic(SequenceKind::Dna, NucleicEnd::Phosphate, NucleicEnd::Phosphate), "C39H52N15O28P5",
         0},
        {"DNA lowercase", "acgt", Nucleic(SequenceKind::Dna), "C39H50N15O22P3", 0},
        {"one nucleoside: deoxyadenosine", "A", Nucleic(SequenceKind::Dna), "C10H13N5O3", 0},
        {"dAMP", "A", Nucleic(SequenceKind::Dna, NucleicEnd::Phosphate), "C10H14N5O6P", 0},
        {"RNA 5'-OH 3'-OH", "ACGU", Nucleic(SequenceKind::Rna), "C38H48N15O26P3", 0},
        {"adenosine", "A", Nucleic(SequenceKind::Rna), "C10H13N5O4", 0},
        {"RNA written 5' phosphate", "[Phospho]-ACGU", Nucleic(SequenceKind::Rna), "C38H49N15O29P4",
         0},
    };
    ExpectFormulas(cases);
}

struct ErrorCase {
    const char* text;
    SequenceOptions options;
    const char* error;
};

TEST(Sequence, ErrorsNameThePositionAndTheProblem) {
    const ErrorCase cases[] = {
        {"PEPTIDX",
         {},
         "unknown residue 'X' at position 7 (X stands for any amino acid: it has "
         "no composition)"},
        {"PEBTIDE", {}, "ambiguous residue 'B' at position 3 (Asx, D or N): write D or N"},
        {"ZEP", {}, "ambiguous residue 'Z' at position 1 (Glx, E or Q): write E or Q"},
        {"PEPtide",
         {},
         "lowercase 't' at position 4: one-letter codes are capitals "
         "(three-letter residues such as Gly belong in a formula: HGlyGlyOH)"},
        {"PEPTM[Oxydation]IDE",
         {},
         "unknown modification \"Oxydation\" at position 5 (known: Acetyl, Amidated, "
         "Carbamidomethyl, Carbamyl, Deamidated, Phospho, Glu->pyro-Glu, Gln->pyro-Glu, Methyl, "
         "Oxidation, Dimethyl, Trimethyl, Dehydro, Dioxidation; or Formula:..., a signed mass, "
         "UNIMOD:n)"},
        {"PEPTM[Oxidation", {}, "unbalanced '[' at character 6: no ']' closes it"},
        {"PEPT]IDE", {}, "unbalanced ']' at character 5: nothing opens it"},
        {"PEP(TIDE", {}, "unbalanced '(' at character 4: no ')' closes it"},
        {"PEP()TIDE", {}, "empty range '()' at character 4"},
        {"PEP((T))", {}, "'(' inside a range at character 5"},
        {"", {}, "no residues: the sequence is empty"},
        {" \n ", {}, "no residues: the sequence is empty"},
        {"[Acetyl]-", {}, "no residues: the sequence is empty"},
        {"[Acetyl]PEPTIDE",
         {},
         "a modification before the first residue (at character 1) needs '-' after it for the "
         "N-terminus, as [Acetyl]-PEPTIDE, or '?' when its position is unknown, as "
         "[Phospho]?PEPTIDE"},
        {"(P)[Acetyl][", {}, "unbalanced '[' at character 12: no ']' closes it"},
        {"([Acetyl]P)", {}, "a modification at character 2 has no residue before it"},
        {"PEPK[Amidated]",
         {},
         "Amidated sits on the C-terminus (PEPTIDE-[Amidated]), not at position 4"},
        {"[Amidated]-PEPK",
         {},
         "Amidated sits on the C-terminus (PEPTIDE-[Amidated]), not on the N-terminus"},
        {"PQ[Gln->pyro-Glu]", {}, "Gln->pyro-Glu sits on an N-terminal Q, not on position 2"},
        {"E[Gln->pyro-Glu]", {}, "Gln->pyro-Glu sits on an N-terminal Q: position 1 is E"},
        {"[Gln->pyro-Glu]-EPEP",
         {},
         "Gln->pyro-Glu sits on an N-terminal Q: the sequence starts with E"},
        {"PEPTIDE-[Amidated]K", {}, "text after the C-terminal modification at character 19"},
        {"PEP-TIDE",
         {},
         "unexpected '-' at character 4 (a C-terminal modification is written "
         "PEPTIDE-[Amidated])"},
        {"PEPTIDE/2",
         {},
         "charges and cross-linked chains (/, //) are not part of a sequence at "
         "character 8: give the ion separately, as [M+2H]2+"},
        {"PEP+TIDE",
         {},
         "'+' outside brackets joins several chains at character 4: give one "
         "sequence at a time"},
        {"PEP1TIDE", {}, "digits are not part of a sequence: '1' at character 4"},
        {"PEP\xC3\xA9", {}, "unexpected byte 0xC3 at character 4"},
        {"<13C>PEPTIDE",
         {},
         "isotope labels (as <13C>) are not supported: \"<13C>\" at character 1"},
        {"PEP<[Oxidation]@M>",
         {},
         "a fixed modification <...> belongs at the start at character 4"},
        {"PEP{Phospho}",
         {},
         "a labile modification {...} belongs before the first residue at character 4"},
        {"G[15.9949]",
         {},
         "a mass needs its sign: \"15.9949\" at position 1 (write [+15.9949] for a mass delta)"},
        {"G[+15.99.1]",
         {},
         "bad mass \"+15.99.1\" at position 1 (write a signed number in Da, as +15.9949)"},
        {"G[+2000000]", {}, "mass \"+2000000\" out of range at position 1 (at most 1000000 Da)"},
        {"G[]", {}, "empty modification [] at position 1"},
        {"G[Formula:Xx2]", {}, "unknown element \"Xx\" in the formula \"Xx2\" at position 1"},
        {"G[Formula:]", {}, "the formula names no element at position 1"},
        {"G[Formula:C-]", {}, "a '-' needs a count after it in the formula \"C-\" at position 1"},
        {"G[Formula:C99999999]",
         {},
         "count too large in the formula \"C99999999\" at position 1 (at most 9999999 a term)"},
        {"G[Formula:[13C2]]",
         {},
         "isotopes in a formula (as [13C2]) are not supported at position 1: the element table "
         "holds natural abundances (D is deuterium)"},
        {"G[Formula:H-100]",
         {},
         "the modifications take away more H than the sequence has (95 too many)"},
        {"G[Glycan:Hex]",
         {},
         "glycan compositions (Glycan:...) are not supported at position 1: write the formula, "
         "as Formula:C6H10O5 for one hexose"},
        {"G[MOD:00046]",
         {},
         "accession \"MOD:00046\" is not supported at position 1: use a Unimod name or "
         "accession, a formula or a mass"},
        {"K[XLMOD:02001#XL1]",
         {},
         "labels such as #XL1 or #g1 are not supported at position 1 (cross-links and ambiguous "
         "sites)"},
        {"[Phospho]^?PEPTIDE", {}, "'^' needs a count at character 10"},
        {"ACGU", Nucleic(SequenceKind::Dna),
         "'U' at position 4 is a ribonucleotide: write T for DNA, or read the sequence as RNA"},
        {"ACGT", Nucleic(SequenceKind::Rna),
         "'T' at position 4 is a deoxyribonucleotide: write U for RNA, or read the sequence as "
         "DNA"},
        {"ACNGT", Nucleic(SequenceKind::Dna),
         "ambiguous base 'N' at position 3: write A, C, G or T"},
        {"ACEGT", Nucleic(SequenceKind::Dna),
         "unknown base 'E' at position 3 (DNA has A, C, G and T)"},
        {"PEPC", Peptide({"Oxidation"}),
         "missing '@' and where it sits in the fixed modification \"Oxidation\" (as "
         "Carbamidomethyl@C)"},
        {"PEPC", Peptide({"Oxydation@M"}),
         "unknown modification \"Oxydation\" in the fixed modification \"Oxydation@M\" (known: "
         "Acetyl, Amidated, Carbamidomethyl, Carbamyl, Deamidated, Phospho, Glu->pyro-Glu, "
         "Gln->pyro-Glu, Methyl, Oxidation, Dimethyl, Trimethyl, Dehydro, Dioxidation; or "
         "Formula:..., a signed mass, UNIMOD:n)"},
        {"PEPC", Peptide({"Oxidation@X"}),
         "unknown place \"X\" in the fixed modification \"Oxidation@X\" (a residue letter, "
         "N-term, C-term or N-term:Q)"},
        {"PEPC", Peptide({"Oxidation@m"}),
         "unknown place \"m\" in the fixed modification \"Oxidation@m\" (a residue letter, "
         "N-term, C-term or N-term:Q)"},
        {"PEPC", Peptide({"Amidated@K"}),
         "Amidated cannot sit on \"K\" in the fixed modification \"Amidated@K\" (it sits on "
         "C-term)"},
        {"PEPC", Peptide({"Gln->pyro-Glu@N-term:E"}),
         "Gln->pyro-Glu cannot sit on \"N-term:E\" in the fixed modification "
         "\"Gln->pyro-Glu@N-term:E\" (it sits on N-term:Q)"},
        {"<[Oxidation]@Q,B>PEPC",
         {},
         "unknown place \"B\" in the fixed modification \"<[Oxidation]@Q,B>\" (a residue letter, "
         "N-term, C-term or N-term:Q)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        SequenceComposition composition;
        composition.formula = "untouched";
        std::string error;
        EXPECT_FALSE(ParseSequence(c.text, c.options, composition, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(composition.formula, "untouched");
    }
}

// The formula goes through the formula entry's calculation as typed; a mass delta then moves
// the peaks and both weights.
TEST(Sequence, FormulaCalculatesAsTypedAndAMassDeltaMovesEverything) {
    SequenceComposition composition;
    std::string error;
    ASSERT_TRUE(ParseSequence("PEPTM[+15.9949]IDE", {}, composition, error)) << error;
    ASSERT_EQ(composition.formula, "C39H62N8O16S");
    EXPECT_TRUE(composition.bMassDelta);

    UnitCalculator calculator;
    UnitResult typed;
    ASSERT_TRUE(
        calculator.Calculate(composition.formula, ReadIntensityLimit("0.000001"), kNeutral, typed));
    ASSERT_FALSE(typed.peaks.empty());

    WeightFigures figures;
    ComputeSequenceWeights(composition, figures);
    EXPECT_DOUBLE_EQ(figures.monoisotopic, typed.weights.monoisotopic + 15.9949);
    EXPECT_DOUBLE_EQ(figures.average, typed.weights.average + 15.9949);

    std::vector<UnitPeak> peaks = typed.peaks;
    ShiftPeakMasses(peaks, composition.massDelta);
    for (size_t i = 0; i < peaks.size(); ++i) {
        EXPECT_DOUBLE_EQ(peaks[i].mass, typed.peaks[i].mass + 15.9949);
        EXPECT_EQ(peaks[i].intensity, typed.peaks[i].intensity);
    }
}

// A protein of 5,000 residues (beyond the 1,024 characters of a typed formula) reads, and its
// pattern calculates; 100,000 residues is the limit.
TEST(Sequence, LongProteinsReadUpToTheLimit) {
    const std::string unit =
        "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";
    std::string protein;
    while (protein.size() < 5000) protein += unit;
    protein.resize(5000);
    SequenceComposition composition;
    std::string error;
    ASSERT_TRUE(ParseSequence(protein, {}, composition, error)) << error;
    EXPECT_EQ(composition.residues, 5000);

    UnitCalculator calculator;
    UnitResult result;
    EXPECT_TRUE(calculator.Calculate(composition.formula, ReadIntensityLimit("0.000001"), kNeutral,
                                     result));
    EXPECT_GT(result.peaks.size(), 10u);

    const std::string most(kMaxSequenceResidues, 'G');
    ASSERT_TRUE(ParseSequence(most, {}, composition, error)) << error;
    EXPECT_EQ(composition.formula, "C200000H300002N100000O100001");
    EXPECT_FALSE(ParseSequence(most + "G", {}, composition, error));
    EXPECT_EQ(error, "sequence too long: more than 100000 residues");
}

// Every modification count is bounded, so sums stay exact and nothing overflows: the largest
// written counts on every residue are refused by the 32-bit count of the result.
TEST(Sequence, HugeCountsAreRefusedNotWrapped) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "G[Formula:C9999999]";
    SequenceComposition composition;
    std::string error;
    EXPECT_FALSE(ParseSequence(text, {}, composition, error));
    EXPECT_EQ(error, "too many C atoms");
    EXPECT_FALSE(ParseSequence(std::string(kMaxSequenceResidues, 'G'),
                               Peptide({"Formula:C9999999@G"}), composition, error));
    EXPECT_EQ(error, "too many C atoms");
}

// Arbitrary text from the characters the notation uses: every call ends, true with a formula
// or false with a message (the sanitizer build checks the memory on the way).
TEST(Sequence, ArbitraryTextEndsWithAFormulaOrAMessage) {
    const std::string alphabet = "PEPTIDECMSKQXBZacgtu[]()<>{}-+?^@#|:/ 0123.,FormulaH-1OxidationU";
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        SequenceOptions options;
        options.kind = static_cast<SequenceKind>(random() % 3);
        if (random() % 4 == 0) options.fixedModifications.push_back(text.substr(0, 12));
        SequenceComposition composition;
        std::string error;
        if (ParseSequence(text, options, composition, error)) {
            EXPECT_FALSE(composition.formula.empty()) << text;
            EXPECT_GT(composition.residues, 0) << text;
        } else {
            EXPECT_FALSE(error.empty()) << text;
        }
    }
}

}  // namespace
}  // namespace quarvex
