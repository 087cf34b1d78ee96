// SPDX-License-Identifier: MIT
#include "cli/summary_output.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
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
                                                                      : options.limit.c_str())) {
        m_strOut += "formula,expanded,ion,monoisotopic,average,most_abundant,notes\n";
    }

    bool Write(const std::string& formula, const Ion* ion) override {
        std::string refusal;
        if (m_options.bStrict && StrictRefuses(formula, m_err, refusal)) return false;
        m_messages.Begin(Subject(formula, ion));
        std::string typed;
        if (!TypeFormula(formula, typed, m_messages)) return false;
        const bool calculated =
            ion ? m_calculator.Calculate(typed, *ion, m_fLimit, m_result)
                : m_calculator.Calculate(typed, m_fLimit, m_options.charge, m_result);
        for (const UnitMessage& message : m_result.messages) {
            m_messages.Show(message.text, message.caption,
                            message.caption == kIonErrorCaption ? platform::MessageIcon::Exclamation
                                                                : platform::MessageIcon::None);
        }
        if (!calculated) return false;
        // The tallest peak (the first of equals): the unit pattern's, or the tallest centroid.
        double tallestMz = 0;
        double tallest = -1;
        if (m_options.mode == Mode::Centroids) {
            const int z = ion ? ion->charge : m_options.charge;
            std::string error;
            if (ComputeHighResPattern(m_result.formula.Counts(), z, m_options.highRes.power,
                                      m_pattern, error) != HighResOutcome::Done) {
                m_messages.Show(error, "Formula Error", platform::MessageIcon::Exclamation);
                return false;
            }
            for (const Centroid& c : m_pattern.centroids) {
                if (c.intensity > tallest) tallest = c.intensity, tallestMz = c.mz;
            }
        } else {
            for (const UnitPeak& p : m_result.peaks) {
                if (p.intensity > tallest) tallest = p.intensity, tallestMz = p.mass;
            }
        }
        if (!m_options.bQuiet) NoteDropped(m_err, formula, m_result.dropped);
        const std::string notes = JoinedNotes(FormulaNotes(formula, m_result.dropped));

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
