// SPDX-License-Identifier: MIT
// Sequences: peptides, proteins, DNA and RNA with modifications, read to element counts.
//
// Notation (ProForma, the HUPO-PSI peptidoform notation, for the part that has a composition):
//   PEPTIDE                        one-letter residues; blanks and line breaks are skipped
//   PEPTM[Oxidation]IDE            a named modification on the residue before it
//   EM[+15.9949]EVEES[Phospho]PEK  a mass (signed, Da) or a name; several may follow: S[a][b]
//   C[Formula:C2H3NO]              a formula delta; counts may be negative: [Formula:H-1N-1O]
//   [UNIMOD:35], [U:Oxidation]     Unimod accessions and prefixed names
//   [Acetyl]-PEPTIDE-[Amidated]    N- and C-terminal modifications
//   <[Carbamidomethyl]@C>PEPTCIDE  a fixed modification (as SequenceOptions::fixedModifications)
//   [Phospho]?PEPTIDE, {Phospho}   position unknown, labile: counted once for the molecule
//   PROT(EOSFORMS)[+19.0523]ISK    a modification on a range of residues, counted once
// INFO: tags are skipped; of alternatives [a|b] the first that is not INFO: is used. Glycans,
// isotope labels (<13C>, [13C2]), cross-links and labels (#XL1), charges (/2) and several
// chains (+, //) are refused with a message.
//
// Peptides carry free termini, H- and -OH, unless modified. DNA and RNA are linear chains
// written 5' to 3' with a 5'-OH and a 3'-OH, as synthetic oligonucleotides come; either end
// may carry a phosphate instead (SequenceOptions). Worked example, DNA "ACGT" (5'-OH, 3'-OH):
// the chain units (nucleoside 5'-monophosphate less water) dA C10H12N5O5P, dC C9H12N3O6P,
// dG C10H12N5O6P and dT C10H13N2O7P sum to C39H49N15O24P4; the ends add H2O and the missing
// 5'-phosphate takes HPO3 away: C39H50N15O22P3, monoisotopic 1173.246769 Da.
//
// Fixed modifications sit on every residue of their kind that has no modification written on
// it, and on a terminus only when none is written there: with Carbamidomethyl@C,
// "PEPC[Formula:H-1]CK" has one carbamidomethyl cysteine (the second C), not two.
//
// A mass modification has no atoms. It is summed in `massDelta`: the pattern of the formula is
// calculated as usual and then every peak, the monoisotopic and the average weight move by the
// delta (ComputeSequenceWeights, ShiftPeakMasses); the mass percentages stay those of the
// formula's atoms.
//
// The element counts are the engine's: weights and patterns come from the element table
// (engine/tables.h) exactly as for the formula `formula` typed into the formula entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/isotope_pattern.h"
#include "engine/unit_pattern.h"
#include "engine/weights.h"

namespace quarvex {

// Residues (amino acids or nucleotides) a sequence may hold; about 1.9 million atoms for a
// protein. The isotope pattern has limits of its own (kMaxTotalAtoms).
inline constexpr std::size_t kMaxSequenceResidues = 100'000;
// Characters of a sequence text, blanks and modifications included.
inline constexpr std::size_t kMaxSequenceText = 16u << 20;

enum class SequenceKind { Peptide, Dna, Rna };

enum class NucleicEnd {
    Hydroxyl,   // 5'-OH or 3'-OH: the default
    Phosphate,  // a monophosphate: 5'-p (as from a kinase) or 3'-p
};

struct SequenceOptions {
    SequenceKind kind = SequenceKind::Peptide;
    NucleicEnd fivePrime = NucleicEnd::Hydroxyl;   // DNA and RNA only
    NucleicEnd threePrime = NucleicEnd::Hydroxyl;  // DNA and RNA only
    // "MODIFICATION@LOCATION[,LOCATION...]": "Carbamidomethyl@C", "Oxidation@M",
    // "Formula:C2H3NO@C", "+57.021464@C", "Acetyl@N-term", "Amidated@C-term",
    // "Gln->pyro-Glu@N-term:Q" (the N-terminus when its residue is Q). For DNA and RNA,
    // N-term is the 5' end and C-term the 3' end.
    std::vector<std::string> fixedModifications;
};

struct SequenceComposition {
    std::vector<ElementCount> counts;  // Hill order (C, H, then by symbol), none of count 0
    std::string formula;               // the same in Hill order: "C34H53N7O15"
    double massDelta = 0;              // Da, the sum of the mass modifications
    bool bMassDelta = false;           // a mass modification was given (even if they sum to 0)
    std::int32_t residues = 0;
};

// Reads `text` as a sequence of `options.kind`. False with a message in `error` that names
// the position (residues counted from 1) or character and what is wrong there:
//   unknown residue 'X' at position 7 (X stands for any amino acid: it has no composition)
//   unknown modification "Oxydation" at position 5 (known: Acetyl, Amidated, ...)
//   unbalanced '[' at character 6: no ']' closes it
// `out` is left unchanged then.
bool ParseSequence(std::string_view text, const SequenceOptions& options, SequenceComposition& out,
                   std::string& error);

// One row of the built-in modifications (Unimod's PSI-MS names and compositions).
struct SequenceModification {
    const char* name;         // "Carbamidomethyl"
    int unimod;               // accession: [UNIMOD:4]
    const char* composition;  // as a ProForma formula, counts signed: "C2H3NO", "H-1N-1O"
    double monoisotopic;      // Da, as Unimod lists it; the program uses the composition
    double average;           // Da, as Unimod lists it
    const char* place;        // where it may sit; "" anywhere, else the only place checked
    const char* alias;        // another name accepted, or nullptr: "Deamidation"
};

std::span<const SequenceModification> SequenceModifications();

// The weights of a read sequence: those of `composition.formula` as the formula entry gives
// them (neutral), then the monoisotopic and the average weight moved by the mass delta.
void ComputeSequenceWeights(const SequenceComposition& composition, WeightFigures& figures);

// Moves every peak of a finished pattern by a mass delta (Da).
void ShiftPeakMasses(std::span<UnitPeak> peaks, double massDelta);

}  // namespace quarvex
