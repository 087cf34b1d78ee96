// SPDX-License-Identifier: MIT
#include "cli/calculation_output.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/peak_table.h"
#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
#include "cli/molecule.h"
#include "cli/output.h"
#include "cli/summary_output.h"
#include "engine/ion.h"
#include "engine/numbers.h"
#include "engine/unit_pattern.h"
#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "spectrum/report.h"

namespace quarvex::cli {

namespace {

// The window's rows of at least `minIntensity` % (the intensity column, as shown): what the
// report and the table list under --min-intensity.
class ShownRows final : public platform::ListRows {
  public:
    ShownRows(const platform::ListRows& rows, double minIntensity) : m_rows(rows) {
        std::string text;
        for (int i = 0; i < rows.GetItemCount(); ++i) {
            rows.GetItemText(i, 1, text);
            if (std::strtod(text.c_str(), nullptr) >= minIntensity) m_shown.push_back(i);
        }
    }
    int GetColumnCount() const override { return m_rows.GetColumnCount(); }
    int GetItemCount() const override { return static_cast<int>(m_shown.size()); }
    int InsertItem(int, std::string_view) override { return -1; }
    void DeleteAllItems() override {}
    void GetItemText(int row, int column, std::string& text) const override {
        m_rows.GetItemText(m_shown[static_cast<size_t>(row)], column, text);
    }
    bool SetItemText(int, int, std::string_view) override { return false; }
    platform::RowAttributes GetItemAttributes(int row) const override {
        return m_rows.GetItemAttributes(m_shown[static_cast<size_t>(row)]);
    }
    void SetItemAttributes(int, const platform::RowAttributes&) override {}

  private:
    const platform::ListRows& m_rows;
    std::vector<int> m_shown;
};

// One window, started once and reused for every formula: after the first calculation the
// charge radio is already chosen, and a calculation replaces everything that the outputs
// read (rows, summary, peak lines, formulas), so each formula comes out as after a fresh
// start. A failed formula leaves the old summary in the window, as it would, but prints
// nothing of it.
class CalculationWriter final : public FormulaWriter {
  public:
    CalculationWriter(const CliOptions& options, std::string& out, std::ostream& err)
        : m_format(options.format),
          m_strLimit(options.limit),
          m_bQuiet(options.bQuiet),
          m_bStrict(options.bStrict),
          m_fMinIntensity(options.minIntensity),
          m_strOut(out),
          m_err(err),
          m_messages(err),
          m_window(m_messages),
          m_nCharge(options.charge),
          m_fLimit(ReadIntensityLimit(options.limit.c_str())),
          m_molecule(options.molecule),
          m_text(options.molecule) {
        if (m_molecule.Labelled())
            m_calculator.SetIsotopes(m_molecule.isotopes, m_molecule.labelling);
        // Start-up: the stored formula (none: the defaults) calculated with Neutral checked,
        // then the charge radio.
        if (UsesWindow()) m_window.Start(m_nCharge);
        if (m_format == OutputFormat::Csv && !m_molecule.Active()) {
            m_strOut +=
                options.ions.empty() ? "formula,mass,intensity\n" : "formula,ion,mz,intensity\n";
        } else if (m_format == OutputFormat::Csv) {
            // Sequences and labels add their columns after the formula (the sequence as given).
            m_strOut += "formula,";
            if (m_molecule.bSequence) m_strOut += "expanded,mass_delta,";
            if (!options.ions.empty()) m_strOut += "ion,";
            if (!m_molecule.labelling.Empty()) m_strOut += "labelled,";
            m_strOut += options.ions.empty() ? "mass,intensity\n" : "mz,intensity\n";
        }
    }

    // Calculates one formula, as each ion when there are ions, and appends its output; false
    // when it failed (its messages are then on standard error). `formula` is the text as the
    // user gave it (UTF-8); the calculation gets it as the window's entry would, subscripts
    // and hydrate dots read.
    bool Write(const std::string& formula, const Ion* ion) override {
        std::string refusal;
        // A sequence has no lenient reading to refuse: what does not read fails anyway.
        if (m_bStrict && !m_molecule.bSequence && StrictRefuses(formula, m_err, refusal)) {
            if (m_format == OutputFormat::Json) AppendJsonError(formula, ion, refusal);
            return false;
        }
        std::vector<std::string> dropped;
        bool calculated = false;
        if (UsesWindow()) {
            calculated = m_window.Calculate(formula, m_strLimit, ion);
            dropped = m_window.m_dlg.m_droppedSymbols;
        } else {
            calculated = CalculatePeaks(formula, ion, dropped);
        }
        if (!calculated) {
            if (m_format == OutputFormat::Json) AppendJsonError(formula, ion);
            return false;
        }
        if (!m_bQuiet) ShowNotes(m_err, formula, MoleculeNotes(m_text, formula, dropped));
        const bool cut = m_fMinIntensity >= 0;
        switch (m_format) {
            case OutputFormat::Report:
            case OutputFormat::Table:
                if (!UsesWindow()) {
                    AppendResultText(formula, ion);
                } else if (m_format == OutputFormat::Report && cut) {
                    const CalculationState& calc = m_window.m_dlg.m_calc;
                    AppendReportText(m_strOut, m_window.m_summary,
                                     ShownRows(m_window.m_list, m_fMinIntensity),
                                     calc.m_strTypedFormula, calc.m_strFormula);
                } else if (m_format == OutputFormat::Report) {
                    m_window.m_dlg.AppendReport(m_strOut);
                } else if (cut) {
                    AppendTableText(m_strOut, m_window.m_summary,
                                    ShownRows(m_window.m_list, m_fMinIntensity));
                } else {
                    m_window.m_dlg.AppendCopyTable(m_strOut);
                }
                break;
            case OutputFormat::Summary:  // RunSummary's
            case OutputFormat::Msp:      // --library's alone: refused before the run
            case OutputFormat::Mgf:
                break;
            case OutputFormat::Csv:
                AppendCsv(formula, ion);
                break;
            case OutputFormat::Json:
                AppendJson(formula, ion, dropped);
                break;
        }
        return true;
    }

  private:
    // csv and json: the calculation alone, with the window's rules for the typed text.
    bool CalculatePeaks(const std::string& formula, const Ion* ion,
                        std::vector<std::string>& dropped) {
        m_strSubject = Subject(formula, ion);
        m_messages.Begin(m_strSubject);
        const bool calculated = CalculateMolecule(m_text, formula, ion, m_fLimit, m_nCharge,
                                                  m_calculator, m_result, m_messages);
        dropped = m_result.dropped;
        return calculated;
    }

    bool UsesWindow() const {
        return (m_format == OutputFormat::Report || m_format == OutputFormat::Table) &&
               !m_molecule.Active();
    }

    // What was labelled ("13C6 (99 % 13C)"); "" when nothing was.
    const std::string& Labelled() const {
        static const std::string none;
        return m_result.bLabelled ? m_result.labelled.Description() : none;
    }

    // report and table of a sequence or a labelled molecule, in the window's layout: the
    // summary lines (with "Labelled : ..." and "Sequence : ..." after the title), then the
    // rows. The window's own calculation has no labels or sequences, so this text is made from
    // the calculation's result.
    void AppendResultText(const std::string& formula, const Ion* ion) {
        platform::MemoryListBox summary;
        ResultSummary(m_result, m_text, ion, m_nCharge, summary);
        platform::MemoryList rows;
        ResultRows(m_result, m_peaks, rows);
        // --min-intensity: every row when not given (0 shows all, as the window's rows).
        const ShownRows shown(rows, m_fMinIntensity < 0 ? 0 : m_fMinIntensity);
        if (m_format == OutputFormat::Table) {
            AppendTableText(m_strOut, summary, shown);
            return;
        }
        std::string typed = formula;
        if (ion) typed += " " + IonText(*ion);
        AppendReportText(m_strOut, summary, shown, typed, m_result.formula.Expanded());
    }

    // The peaks by mass, as the window's rows stand after Calculate.
    void AppendCsv(const std::string& formula, const Ion* ion) {
        m_strField.clear();
        AppendCsvField(m_strField, formula);
        m_strField += ',';
        if (m_molecule.bSequence) {
            m_strField += m_text.Formula();
            m_strField += ',';
            AppendShortest(m_strField, m_text.MassDelta());
            m_strField += ',';
        }
        if (ion) {
            AppendCsvField(m_strField, IonText(*ion));
            m_strField += ',';
        }
        if (!m_molecule.labelling.Empty()) {
            AppendCsvField(m_strField, Labelled());
            m_strField += ',';
        }
        for (const UnitPeak& peak : m_result.peaks) {
            if (peak.intensity < m_fMinIntensity) continue;
            m_strOut += m_strField;
            AppendShortest(m_strOut, peak.mass);
            m_strOut += ',';
            AppendShortest(m_strOut, peak.intensity);
            m_strOut += '\n';
        }
    }

    // One object a line. For an ion: "ion" and "z" after the formula, the composition as
    // "expanded", m/z in place of masses ("monoisotopic_mz", "average_mz", peaks' "mz").
    void AppendJson(const std::string& formula, const Ion* ion,
                    const std::vector<std::string>& dropped) {
        const WeightFigures& weights = m_result.weights;
        m_strOut += "{\"formula\":";
        AppendJsonString(m_strOut, formula);
        if (ion) {
            m_strOut += ",\"ion\":";
            AppendJsonString(m_strOut, IonText(*ion));
            m_strOut += ",\"z\":";
            m_strOut += std::to_string(ion->charge);
        }
        m_strOut += ",\"expanded\":";
        AppendJsonString(m_strOut, m_result.formula.Expanded());
        AppendJsonMolecule();
        if (ion) {
            m_strOut += ",\"monoisotopic_mz\":";
            AppendJsonNumber(m_strOut, weights.monoisotopic);
            m_strOut += ",\"average_mz\":";
            AppendJsonNumber(m_strOut, weights.average);
        } else {
            m_strOut += ",\"charge\":\"";
            m_strOut += ChargeName(m_result.charge);
            m_strOut += "\",\"monoisotopic\":";
            AppendJsonNumber(m_strOut, weights.monoisotopic);
            m_strOut += ",\"average\":";
            AppendJsonNumber(m_strOut, weights.average);
        }
        m_strOut += ",\"mass_percent\":[";
        const char* separator = "";
        for (const ElementPercent& p : weights.percents) {
            m_strOut += separator;
            m_strOut += "{\"element\":";
            AppendJsonString(m_strOut, p.symbol);
            m_strOut += ",\"percent\":";
            AppendJsonNumber(m_strOut, p.percent);
            m_strOut += '}';
            separator = ",";
        }
        m_strOut += "],\"peaks\":[";
        separator = "";
        const char* massKey = ion ? "{\"mz\":" : "{\"mass\":";
        for (const UnitPeak& peak : m_result.peaks) {
            if (peak.intensity < m_fMinIntensity) continue;
            m_strOut += separator;
            m_strOut += massKey;
            AppendJsonNumber(m_strOut, peak.mass);
            m_strOut += ",\"intensity\":";
            AppendJsonNumber(m_strOut, peak.intensity);
            m_strOut += '}';
            separator = ",";
        }
        m_strOut += ']';
        AppendJsonNotes(m_strOut, MoleculeNotes(m_text, formula, dropped));
        m_strOut += "}\n";
    }

    // json of a sequence or a labelled molecule: "sequence_formula" and "mass_delta" (Da per
    // molecule), "labelled".
    void AppendJsonMolecule() {
        if (m_molecule.bSequence) {
            m_strOut += ",\"sequence_formula\":";
            AppendJsonString(m_strOut, m_text.Formula());
            m_strOut += ",\"mass_delta\":";
            AppendJsonNumber(m_strOut, m_text.MassDelta());
        }
        if (!m_molecule.labelling.Empty()) {
            m_strOut += ",\"labelled\":";
            AppendJsonString(m_strOut, Labelled());
        }
    }

    void AppendJsonError(const std::string& formula, const Ion* ion = nullptr,
                         const std::string& message = {}) {
        m_strOut += "{\"formula\":";
        AppendJsonString(m_strOut, formula);
        if (ion) {
            m_strOut += ",\"ion\":";
            AppendJsonString(m_strOut, IonText(*ion));
        }
        m_strOut += ",\"error\":";
        AppendJsonString(m_strOut, message.empty() ? m_messages.First() : message);
        m_strOut += "}\n";
    }

    OutputFormat m_format;
    std::string m_strLimit;
    bool m_bQuiet;
    bool m_bStrict;
    double m_fMinIntensity;  // --min-intensity; negative: every row
    std::string& m_strOut;
    std::ostream& m_err;
    StderrMessageBoxes m_messages;

    // report and table: the whole window, with its rows and summary
    HeadlessDialog m_window;

    // csv and json: the calculation alone
    ChargeState m_nCharge;
    float m_fLimit;
    UnitCalculator m_calculator;
    UnitResult m_result;
    std::string m_strField;
    const MoleculeOptions& m_molecule;
    MoleculeText m_text;
    std::vector<IsotopePeak> m_peaks;  // report and table of a result: the rows' peaks

    std::string m_strSubject;  // of the messages of csv and json
};

}  // namespace

Outcome RunCalculation(const CliOptions& options, std::istream& in, std::ostream& out,
                       std::ostream& err) {
    if (options.format == OutputFormat::Summary) return RunSummary(options, in, out, err);
    return RunTextOutput(
        options, in, out, err,
        [&](std::string& text, std::ostream& messages, const std::function<void()>&) {
            return std::make_unique<CalculationWriter>(options, text, messages);
        });
}

}  // namespace quarvex::cli
