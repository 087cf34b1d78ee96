// SPDX-License-Identifier: MIT
#include "cli/molecule.h"

#include "engine/numbers.h"

namespace quarvex::cli {

bool MoleculeText::Read(const std::string& given, StderrMessageBoxes& messages) {
    if (!m_options.bSequence) {
        m_sequence = SequenceComposition{};
        return TypeFormula(given, m_strFormula, messages);
    }
    std::string error;
    if (!ParseSequence(given, m_options.sequence, m_sequence, error)) {
        messages.Show(error, kSequenceErrorCaption, platform::MessageIcon::Exclamation);
        return false;
    }
    m_strFormula = m_sequence.formula;
    return true;
}

bool LabelMolecule(const MoleculeOptions& options, std::string_view molecule, const Ion* ion,
                   std::span<const ElementCount> counts, LabelledFormula& out, std::string& error) {
    if (ion)
        return out.ApplyToIon(options.isotopes, options.labelling, molecule, *ion, counts, error);
    return out.Apply(options.isotopes, options.labelling, counts, error);
}

std::string MassDeltaText(double delta) {
    return "mass delta " + FormatNumber("%+.6f", delta) + " Da";
}

}  // namespace quarvex::cli
