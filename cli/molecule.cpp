// SPDX-License-Identifier: MIT
#include "cli/molecule.h"

#include "app/peak_table.h"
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

std::vector<std::string> MoleculeNotes(const MoleculeText& text, const std::string& formula,
                                       const std::vector<std::string>& dropped) {
    return FormulaNotes(text.IsSequence() ? text.Formula() : formula, dropped);
}

bool LabelMolecule(const MoleculeOptions& options, std::string_view molecule, const Ion* ion,
                   std::span<const ElementCount> counts, LabelledFormula& out, std::string& error) {
    if (ion)
        return out.ApplyToIon(options.isotopes, options.labelling, molecule, *ion, counts, error);
    return out.Apply(options.isotopes, options.labelling, counts, error);
}

bool CalculateMolecule(MoleculeText& text, const std::string& formula, const Ion* ion, float limit,
                       ChargeState charge, UnitCalculator& calculator, UnitResult& result,
                       StderrMessageBoxes& messages) {
    if (!text.Read(formula, messages)) return false;
    const std::string& typed = text.Formula();
    const bool calculated = ion ? calculator.Calculate(typed, *ion, limit, result)
                                : calculator.Calculate(typed, limit, charge, result);
    for (const UnitMessage& message : result.messages) {
        messages.Show(message.text, message.caption,
                      message.caption == kIonErrorCaption ? platform::MessageIcon::Exclamation
                                                          : platform::MessageIcon::None);
    }
    if (calculated && text.HasMassDelta()) {
        // A mass modification has no atoms: every mass moves by it (m/z: by delta k / |z|).
        const double shift = text.MassDeltaOn(ion);
        for (UnitPeak& peak : result.peaks) peak.mass += shift;
        result.weights.monoisotopic += shift;
        result.weights.average += shift;
    }
    return calculated;
}

void ResultSummary(const UnitResult& result, const MoleculeText& text, const Ion* ion,
                   ChargeState charge, platform::ListBoxLines& summary) {
    std::string title = "Isotope Pattern for : ";
    title += result.formula.ParsedText();
    if (ion) {
        title += ' ';
        title += IonText(*ion);
    }
    if (!ion && charge == kNegative) title += " -";
    if (!ion && charge == kPositive) title += " +";
    summary.AddString(title);
    if (result.bLabelled && !result.labelled.Description().empty()) {
        summary.AddString("Labelled : " + result.labelled.Description());
    }
    if (text.IsSequence()) {
        std::string line = "Sequence : " + text.Formula();
        if (text.HasMassDelta()) line += ", " + MassDeltaText(text.MassDelta());
        summary.AddString(line);
    }
    const WeightFigures& figures = result.weights;
    summary.AddString(std::string(ion ? "Monoisotopic m/z : " : "Monoisotopic Mwt : ") +
                      FormatNumber(" %9.8f", figures.monoisotopic));
    summary.AddString(std::string(ion ? "Average m/z        : " : "Average Mwt        : ") +
                      FormatNumber(" %5.4f", figures.average));
    summary.AddString("Mass Percent      : ");
    std::string percents;
    for (const ElementPercent& element : figures.percents) {
        percents += element.symbol;
        percents += FormatNumber(" %5.2f", element.percent);
        percents += "%,  ";
    }
    while (!percents.empty() && (percents.back() == ',' || percents.back() == ' ')) {
        percents.pop_back();
    }
    summary.AddString(percents);
}

void ResultRows(const UnitResult& result, std::vector<IsotopePeak>& peaks,
                platform::MemoryList& rows) {
    for (int column = rows.GetColumnCount(); column < 3; ++column) {
        rows.InsertColumn(column, "", 10);
    }
    peaks.resize(result.peaks.size());
    for (size_t i = 0; i < result.peaks.size(); ++i) {
        peaks[i].mass = result.peaks[i].mass;
        peaks[i].intensity = result.peaks[i].intensity;
    }
    FillPeakTable(rows, nullptr, peaks.data(), static_cast<int>(peaks.size()), 100.0f);
}

std::string MassDeltaText(double delta) {
    return "mass delta " + FormatNumber("%+.6f", delta) + " Da";
}

}  // namespace quarvex::cli
