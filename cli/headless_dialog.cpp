// SPDX-License-Identifier: MIT
#include "cli/headless_dialog.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "app/dialog_ids.h"
#include "engine/formula.h"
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

namespace {

// "13 and 6", "1, 2 and 3"
std::string RunList(const std::vector<std::string>& runs) {
    std::string text;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) text += i + 1 == runs.size() ? " and " : ", ";
        text += runs[i];
    }
    return text;
}

std::string TrimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

std::string NoteText(const TermNote& note) {
    const std::string written = '"' + TrimmedEnd(note.written) + '"';
    if (note.kind == TermNote::Kind::Dropped) {
        if (note.symbol.empty())
            return "dropped " + written + " (digits without an element symbol)";
        // A symbol without a capital letter ("bpy") was never an atom: no count to tell.
        if (note.count <= 0)
            return "dropped " + written + " (read as the unknown symbol " + note.symbol + ")";
        return "dropped " + written + " (read as the unknown symbol " + note.symbol + ", " +
               std::to_string(note.count) + (note.count == 1 ? " atom)" : " atoms)");
    }
    const bool brackets = note.skipped.find_first_of("[]") != std::string::npos;
    std::string skipped;
    for (const char c : note.skipped) {
        if (c != '[' && c != ']' && c != ' ') skipped += c;
    }
    std::string text = written + " read as " + note.symbol + note.countText + ": ";
    if (brackets) {
        text += "the brackets are skipped and ";
    } else if (!skipped.empty()) {
        text += "\"" + skipped + "\" is skipped and ";
    }
    text += RunList(note.runs) + " were read as one count";
    // A mass number in brackets before the symbol: an isotope label.
    if (brackets) {
        std::string label = "13C6";
        const size_t symbolAt = note.written.find(note.symbol);
        if (symbolAt != std::string::npos && note.runs.size() == 2 &&
            note.written.find(note.runs[0]) < symbolAt) {
            label = note.runs[0] + note.symbol + note.runs[1];
        }
        text += "; an isotope label is not formula text (give it with --label, e.g. --label " +
                label + ")";
    }
    return text;
}

}  // namespace

std::vector<std::string> FormulaNotes(const std::string& formula,
                                      const std::vector<std::string>& dropped) {
    std::vector<std::string> notes;
    const Formula read(NormalizeFormulaText(formula));
    const std::vector<TermNote>& termNotes = read.Terms().Notes();
    for (const TermNote& note : termNotes) notes.push_back(NoteText(note));
    // What the formula's reading did not name: the symbols an ion's own formulas dropped.
    for (const std::string& symbol : dropped) {
        const bool named = std::any_of(termNotes.begin(), termNotes.end(), [&](const TermNote& n) {
            return n.kind == TermNote::Kind::Dropped &&
                   (n.symbol.empty() ? n.countText : n.symbol) == symbol;
        });
        if (!named) notes.push_back("dropped \"" + symbol + "\" (not an element or abbreviation)");
    }
    return notes;
}

std::string JoinedNotes(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) {
        if (!text.empty()) text += "; ";
        text += note;
    }
    return text;
}

void ShowNotes(std::ostream& err, const std::string& formula,
               const std::vector<std::string>& notes) {
    for (const std::string& note : notes) err << formula << ": note: " << note << '\n';
}

void NoteDropped(std::ostream& err, const std::string& formula,
                 const std::vector<std::string>& dropped) {
    ShowNotes(err, formula, FormulaNotes(formula, dropped));
}

bool StrictRefuses(const std::string& formula, std::ostream& err, std::string& message) {
    const std::vector<std::string> notes = FormulaNotes(formula, {});
    if (notes.empty()) return false;
    for (const std::string& note : notes) {
        err << formula << ": error: " << note << " (--strict)\n";
    }
    message = notes.front() + " (--strict)";
    return true;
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
