// SPDX-License-Identifier: MIT
#include "cli/headless_dialog.h"

#include <istream>
#include <ostream>

#include "app/dialog_ids.h"
#include "engine/formula_text.h"

namespace quarvex::cli {

void StderrMessageBoxes::Begin(std::string_view subject) {
    m_strSubject = subject;
    m_nShown = 0;
    m_strFirst.clear();
}

void StderrMessageBoxes::Show(std::string_view text, std::string_view, platform::MessageIcon) {
    if (m_nShown++ == 0) m_strFirst = text;
    m_err << m_strSubject << ": " << text << '\n';
}

bool TypeFormula(const std::string& formula, std::string& typed, StderrMessageBoxes& messages) {
    typed = NormalizeFormulaText(formula);
    if (typed.size() <= static_cast<size_t>(kFormulaMaxChars)) return true;
    messages.Show("Enter no more than 1024 characters.", kProgram,
                  platform::MessageIcon::Exclamation);
    return false;
}

std::string Subject(const std::string& formula, const Ion* ion) {
    return ion ? formula + " " + IonText(*ion) : formula;
}

std::string DroppedNoteText(const std::vector<std::string>& dropped) {
    if (dropped.empty()) return {};
    std::string text = "dropped ";
    const char* separator = "";
    for (const std::string& symbol : dropped) {
        text += separator;
        text += '"' + symbol + '"';
        separator = ", ";
    }
    text += dropped.size() == 1 ? " (not an element or abbreviation)"
                                : " (not elements or abbreviations)";
    return text;
}

void NoteDropped(std::ostream& err, const std::string& formula,
                 const std::vector<std::string>& dropped) {
    if (dropped.empty()) return;
    err << formula << ": note: " << DroppedNoteText(dropped) << '\n';
}

HeadlessDialog::HeadlessDialog(StderrMessageBoxes& messages)
    : m_dlg(m_items, m_summary, m_list, m_list, messages), m_messages(messages) {
    m_dlg.m_bKeepPeakLines = false;  // nothing here shows them
}

void HeadlessDialog::Start(ChargeState charge) {
    m_messages.Begin(kProgram);
    m_dlg.SetUpResultsTable();
    m_items.SetDlgItemText(IDC_FORMULA, "C6H6");
    m_items.SetDlgItemText(IDC_INTENSITY_LIMIT, "0.000001");
    m_dlg.OnCalculate();
    if (charge == kPositive) m_dlg.OnPositive();
    if (charge == kNegative) m_dlg.OnNegative();
}

bool HeadlessDialog::Calculate(const std::string& formula, const std::string& limit,
                               const Ion* ion) {
    m_strSubject = Subject(formula, ion);
    m_messages.Begin(m_strSubject);
    std::string typed;
    if (!TypeFormula(formula, typed, m_messages)) return false;
    m_items.SetDlgItemText(IDC_FORMULA, typed);
    m_items.SetDlgItemText(IDC_INTENSITY_LIMIT, limit);
    bool calculated = true;
    if (ion) {
        calculated = m_dlg.OnCalculateIon(*ion);
    } else {
        m_dlg.OnCalculate();
    }
    return calculated && m_messages.Shown() == 0;
}

void ForEachFormula(const std::vector<std::string>& formulas, const std::vector<Ion>& ions,
                    std::istream& in,
                    const std::function<bool(const std::string&, const Ion*)>& each) {
    const auto all = [&](const std::string& formula) {
        if (ions.empty()) return each(formula, nullptr);
        for (const Ion& ion : ions) {
            if (!each(formula, &ion)) return false;
        }
        return true;
    };
    std::string line;
    for (const std::string& formula : formulas) {
        if (formula != "-") {
            if (!all(formula)) return;
            continue;
        }
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t\r\v\f") == std::string::npos) continue;
            if (!all(line)) return;
        }
        in.clear();  // a second "-" finds the input at its end
    }
}

}  // namespace quarvex::cli
