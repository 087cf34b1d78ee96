// SPDX-License-Identifier: MIT
// Sequences against an independent implementation in the same run: cheminfo's npm packages
// peptide, nucleotide and mf-parser (tests/npm/sequence/peer.js), on random peptides, modified
// peptides, DNA and RNA from a fixed seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sequence.h"
#include "engine/weights.h"

namespace quarvex {
namespace {

struct PeerCase {
    std::string proforma;  // what ParseSequence reads
    SequenceOptions options;
    std::string peerLine;  // what peer.js reads
};

class Generator {
  public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}

    // A whole number in [low, high].
    int Uniform(int low, int high) {
        return low + static_cast<int>(m_random() % static_cast<std::uint32_t>(high - low + 1));
    }
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    std::string Letters(std::string_view alphabet, int length) {
        std::string text;
        for (int i = 0; i < length; ++i) {
            text +=
                alphabet[static_cast<size_t>(Uniform(0, static_cast<int>(alphabet.size()) - 1))];
        }
        return text;
    }

  private:
    std::mt19937 m_random;
};

constexpr std::string_view kAminoAcids = "ACDEFGHIKLMNPQRSTVWY";

PeerCase PlainPeptide(const std::string& sequence) {
    return {sequence, {}, "peptide\t" + sequence + "\toh\t\t"};
}

// Up to four modifications on residues (several may share one), N- and C-terminal ones and
// fixed ones, given either as options or as a global <[...]@X> in the text.
PeerCase ModifiedPeptide(Generator& g) {
    static const char* const kAnywhere[] = {
        "Oxidation",   "Phospho",        "Acetyl",          "Carbamidomethyl", "Deamidated",
        "Methyl",      "Dimethyl",       "Trimethyl",       "Carbamyl",        "Dehydro",
        "Dioxidation", "Formula:C2H3NO", "Formula:H-1N-1O", "Formula:C6H10O5"};
    std::string sequence = g.Letters(kAminoAcids, g.Uniform(2, 40));
    if (g.Chance(15)) sequence[0] = 'Q';
    std::vector<std::vector<std::string>> onResidue(sequence.size());
    std::string peerMods;
    for (int n = g.Uniform(0, 4); n > 0; --n) {
        const int position = g.Uniform(1, static_cast<int>(sequence.size()));
        const char* name = kAnywhere[g.Uniform(0, static_cast<int>(std::size(kAnywhere)) - 1)];
        onResidue[static_cast<size_t>(position - 1)].push_back(name);
        peerMods += std::to_string(position) + ":" + name + ";";
    }
    std::string nTerm;
    if (sequence[0] == 'Q' && g.Chance(50)) {
        nTerm = "Gln->pyro-Glu";
    } else if (g.Chance(30)) {
        nTerm = g.Chance(50) ? "Acetyl" : "Carbamyl";
    }
    if (!nTerm.empty()) peerMods += "N:" + nTerm + ";";
    const bool bAmidated = g.Chance(20);
    if (bAmidated) peerMods += "C:Amidated;";

    PeerCase c;
    std::string peerFixed;
    std::string globals;
    for (const char* fixed : {"Carbamidomethyl@C", "Oxidation@M", "Acetyl@N-term"}) {
        if (!g.Chance(fixed[0] == 'C' ? 50 : 20)) continue;
        peerFixed += std::string(fixed) + ";";
        if (g.Chance(50)) {
            c.options.fixedModifications.push_back(fixed);
        } else {
            const std::string text(fixed);
            const size_t at = text.find('@');
            globals += "<[" + text.substr(0, at) + "]" + text.substr(at) + ">";
        }
    }
    c.proforma = globals;
    if (!nTerm.empty()) c.proforma += "[" + nTerm + "]-";
    for (size_t i = 0; i < sequence.size(); ++i) {
        c.proforma += sequence[i];
        for (const std::string& name : onResidue[i]) c.proforma += "[" + name + "]";
    }
    if (bAmidated) c.proforma += "-[Amidated]";
    c.peerLine = "peptide\t" + sequence + "\toh\t" + peerMods + "\t" + peerFixed;
    return c;
}

PeerCase NucleicAcid(Generator& g, SequenceKind kind) {
    const bool bDna = kind == SequenceKind::Dna;
    const std::string sequence = g.Letters(bDna ? "ACGT" : "ACGU", g.Uniform(1, 60));
    PeerCase c;
    c.proforma = sequence;
    c.options.kind = kind;
    const bool bPhosphate = g.Chance(30);
    if (bPhosphate) c.options.fivePrime = NucleicEnd::Phosphate;
    c.peerLine = std::string(bDna ? "dna" : "rna") + "\t" + sequence + "\t" +
                 (bPhosphate ? "p" : "oh") + "\t\t";
    return c;
}

std::vector<PeerCase> MakeCases() {
    Generator g(20240611);
    std::vector<PeerCase> cases;
    for (int i = 0; i < 300; ++i)
        cases.push_back(PlainPeptide(g.Letters(kAminoAcids, g.Uniform(1, 40))));
    for (int i = 0; i < 20; ++i) {
        cases.push_back(PlainPeptide(g.Letters(kAminoAcids, g.Uniform(100, 2500))));
    }
    for (int i = 0; i < 200; ++i) cases.push_back(ModifiedPeptide(g));
    for (int i = 0; i < 100; ++i) cases.push_back(NucleicAcid(g, SequenceKind::Dna));
    for (int i = 0; i < 100; ++i) cases.push_back(NucleicAcid(g, SequenceKind::Rna));
    return cases;
}

TEST(SequencePeer, FormulasAndMassesMatchCheminfoPackages) {
    const std::vector<PeerCase> cases = MakeCases();
    const std::string input = ::testing::TempDir() + "sequence_peer_cases.tsv";
    const std::string output = ::testing::TempDir() + "sequence_peer_results.tsv";
    {
        std::ofstream file(input);
        for (const PeerCase& c : cases) file << c.peerLine << '\n';
        ASSERT_TRUE(file.good());
    }
    const std::string command = std::string("'") + QUARVEX_NODE + "' '" + QUARVEX_PEER_SCRIPT +
                                "' '" + QUARVEX_NPM_PREFIX + "' '" + input + "' > '" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream results(output);
    std::string line;
    size_t compared = 0;
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.proforma);
        ASSERT_TRUE(std::getline(results, line)) << "the peer gave fewer lines than cases";
        std::istringstream fields(line);
        std::string peerFormula;
        double peerMono = 0;
        double peerAverage = 0;
        ASSERT_TRUE(fields >> peerFormula >> peerMono >> peerAverage) << line;

        SequenceComposition composition;
        std::string error;
        ASSERT_TRUE(ParseSequence(c.proforma, c.options, composition, error)) << error;
        WeightFigures figures;
        ComputeSequenceWeights(composition, figures);
        // The formula must be the same. The masses differ only by the element tables: the
        // peer's monoisotopic masses are AME 2016's (N 14.00307400443 against the engine's
        // 14.00307401: 0.01 ppm), its average masses come from isotopic abundances (C
        // 12.010736 against IUPAC's 12.0107, S 32.064787 against 32.065: under 7 ppm). One
        // hydrogen is 10 ppm of a 100 kDa protein, and the formula catches it anyway.
        EXPECT_EQ(composition.formula, peerFormula);
        EXPECT_NEAR(figures.monoisotopic, peerMono, 1e-7 * peerMono);
        EXPECT_NEAR(figures.average, peerAverage, 1e-5 * peerAverage);
        ++compared;
    }
    EXPECT_FALSE(std::getline(results, line)) << "the peer gave more lines than cases";
    EXPECT_EQ(compared, cases.size());
    std::printf("compared %zu sequences with the npm peer\n", compared);
}

}  // namespace
}  // namespace quarvex
