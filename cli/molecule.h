// SPDX-License-Identifier: MIT
// One FORMULA read as the run's molecule options say: a formula or a sequence, labelled or not.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/headless_dialog.h"
#include "cli/options.h"
#include "engine/ion.h"
#include "engine/labels.h"
#include "engine/unit_pattern.h"
#include "platform/list_box_lines.h"
#include "platform/memory/memory_list.h"

namespace quarvex::cli {

// The caption of a sequence's message ("unknown residue 'X' at position 7 ...").
inline constexpr std::string_view kSequenceErrorCaption = "Sequence Error";

// The text the calculations read for one FORMULA: the formula as the window's entry takes it,
// or with --peptide, --dna or --rna the sequence's Hill formula ("PEPTIDE" -> "C34H53N7O15"),
// with the sum of its mass modifications. A sequence has no length limit of its own beyond
// the engine's (100,000 residues); a formula keeps the entry's 1024 characters.
class MoleculeText {
  public:
    explicit MoleculeText(const MoleculeOptions& options) : m_options(options) {}

    // False, with the message shown, when the text does not read.
    bool Read(const std::string& given, StderrMessageBoxes& messages);

    const std::string& Formula() const { return m_strFormula; }
    bool IsSequence() const { return m_options.bSequence; }
    double MassDelta() const { return m_sequence.massDelta; }
    bool HasMassDelta() const { return m_options.bSequence && m_sequence.bMassDelta; }
    // The mass delta on the m/z axis of `ion` (k molecules, |z| charges), Da for a molecule.
    double MassDeltaOn(const Ion* ion) const {
        if (!HasMassDelta()) return 0;
        if (!ion) return m_sequence.massDelta;
        return m_sequence.massDelta * ion->multiplier / std::abs(ion->charge);
    }

  private:
    const MoleculeOptions& m_options;
    std::string m_strFormula;
    SequenceComposition m_sequence;
};

// The notes of one FORMULA once `text` has read it (FormulaNotes): those of the text as given,
// or of a sequence's Hill formula -- the sequence reader refuses what it cannot read, so only
// the symbols an ion's formulas dropped can be left ("[M+Xx]+": dropped "Xx").
std::vector<std::string> MoleculeNotes(const MoleculeText& text, const std::string& formula,
                                       const std::vector<std::string>& dropped);

// Applies the run's labels and enrichments to a molecule's counts (`ion` null) or to an ion's
// composition counts (`molecule` the formula text the ion was made of). False with the message.
bool LabelMolecule(const MoleculeOptions& options, std::string_view molecule, const Ion* ion,
                   std::span<const ElementCount> counts, LabelledFormula& out, std::string& error);

// One unit-resolution calculation of `formula` (read into `text` first) as `ion` (or the
// molecule at `charge`) with `calculator` (its isotopes and labels set), its messages shown,
// a sequence's mass delta applied to every mass and to the weights. True when calculated.
bool CalculateMolecule(MoleculeText& text, const std::string& formula, const Ion* ion, float limit,
                       ChargeState charge, UnitCalculator& calculator, UnitResult& result,
                       StderrMessageBoxes& messages);

// The window's summary lines of such a result -- title, "Labelled : 13C6", "Sequence :
// C34H53N7O15, mass delta +15.994900 Da", the weights, the mass percents -- and its rows
// (mass, intensity, bar), as the window's outputs read them. `peaks` is working memory.
void ResultSummary(const UnitResult& result, const MoleculeText& text, const Ion* ion,
                   ChargeState charge, platform::ListBoxLines& summary);
void ResultRows(const UnitResult& result, std::vector<IsotopePeak>& peaks,
                platform::MemoryList& rows);

// "mass delta +15.994915 Da" as the outputs say it: the sign always, six decimals.
std::string MassDeltaText(double delta);

}  // namespace quarvex::cli
