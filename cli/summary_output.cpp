// SPDX-License-Identifier: MIT
#include "cli/summary_output.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
#include "cli/molecule.h"
#include "cli/output.h"
#include "engine/centroids.h"
#include "engine/ion.h"
#include "engine/unit_pattern.h"

namespace quarvex::cli {

namespace {

class SummaryWriter final : public FormulaWriter {
  public:
    SummaryWriter(const CliOptions& options, std::string& out, std::ostream& err)
        : m_options(options),
          m_strOut(out),
          m_err(err),
          m_messages(err),
          m_fLimit(ReadIntensityLimit(options.mode == Mode::Centroids ? kDefaultLimit
                                                                      : options.limit.c_str())),
          m_molecule(options.molecule),
          m_text(options.molecule) {
        if (m_molecule.Labelled()) {
            m_calculator.SetIsotopes(m_molecule.isotopes, m_molecule.labelling);
        }
        // --label, --enrich: what was labelled, after the ion (as csv has it).
        m_strOut +=
            m_molecule.labelling.Empty()
                ? "formula,expanded,ion,monoisotopic,average,most_abundant,notes\n"
                : "formula,expanded,ion,labelled,monoisotopic,average,most_abundant,notes\n";
    }

    bool Write(const std::string& formula, const Ion* ion) override {
        std::string refusal;
        // A sequence has no lenient reading to refuse: what does not read fails anyway.
        if (m_options.bStrict && !m_molecule.bSequence && StrictRefuses(formula, m_err, refusal)) {
            return false;
        }
        m_messages.Begin(Subject(formula, ion));
        // A sequence's Hill formula, its mass delta on the weights; labels with their isotopes.
        if (!CalculateMolecule(m_text, formula, ion, m_fLimit, m_options.charge, m_calculator,
                               m_result, m_messages)) {
            return false;
        }
        // The tallest peak (the first of equals): the unit pattern's, or the tallest centroid.
        double tallestMz = 0;
        double tallest = -1;
        if (m_options.mode == Mode::Centroids) {
            const int z = ion ? ion->charge : m_options.charge;
            std::string error;
            std::span<const ElementCount> counts = m_result.formula.Counts();
            const IsotopeTable* table = &IsotopeTable::BuiltIn();
            if (m_molecule.Labelled()) {
                if (!LabelMolecule(m_molecule, m_text.Formula(), ion, counts, m_labelled, error)) {
                    m_messages.Show(error, kLabelErrorCaption, platform::MessageIcon::Exclamation);
                    return false;
                }
                counts = m_labelled.Counts();
                table = &m_labelled.Table();
            }
            if (ComputeHighResPattern(counts, z, m_options.highRes.power, m_pattern, error, {},
                                      *table) != HighResOutcome::Done) {
                m_messages.Show(error, "Formula Error", platform::MessageIcon::Exclamation);
                return false;
            }
            for (const Centroid& c : m_pattern.centroids) {
                if (c.intensity > tallest) tallest = c.intensity, tallestMz = c.mz;
            }
            tallestMz += m_text.MassDeltaOn(ion);  // the unit peaks have it already
        } else {
            for (const UnitPeak& p : m_result.peaks) {
                if (p.intensity > tallest) tallest = p.intensity, tallestMz = p.mass;
            }
        }
        const std::vector<std::string> noted = MoleculeNotes(m_text, formula, m_result.dropped);
        if (!m_options.bQuiet) ShowNotes(m_err, formula, noted);
        const std::string notes = JoinedNotes(noted);

        AppendCsvField(m_strOut, formula);
        m_strOut += ',';
        AppendCsvField(m_strOut, m_result.formula.Expanded());
        m_strOut += ',';
        if (ion) {
            AppendCsvField(m_strOut, IonText(*ion));
        } else if (m_options.charge != kNeutral) {
            m_strOut += m_options.charge > 0 ? "M+." : "M-.";
        }
        m_strOut += ',';
        if (!m_molecule.labelling.Empty()) {
            if (m_result.bLabelled) AppendCsvField(m_strOut, m_result.labelled.Description());
            m_strOut += ',';
        }
        AppendShortest(m_strOut, m_result.weights.monoisotopic);
        m_strOut += ',';
        AppendShortest(m_strOut, m_result.weights.average);
        m_strOut += ',';
        if (tallest >= 0) AppendShortest(m_strOut, tallestMz);
        m_strOut += ',';
        AppendCsvField(m_strOut, notes);
        m_strOut += '\n';
        return true;
    }

  private:
    const CliOptions& m_options;
    std::string& m_strOut;
    std::ostream& m_err;
    StderrMessageBoxes m_messages;
    float m_fLimit;
    UnitCalculator m_calculator;
    UnitResult m_result;
    HighResPattern m_pattern;
    const MoleculeOptions& m_molecule;
    MoleculeText m_text;
    LabelledFormula m_labelled;  // the molecule's labels at --resolution
};

}  // namespace

Outcome RunSummary(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    return RunTextOutput(
        options, in, out, err,
        [&](std::string& text, std::ostream& messages, const std::function<void()>&) {
            return std::make_unique<SummaryWriter>(options, text, messages);
        });
}

}  // namespace quarvex::cli
