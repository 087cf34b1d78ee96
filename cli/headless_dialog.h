// SPDX-License-Identifier: MIT
// What quarvex-cli's outputs share: the message boxes as lines on standard error, the main
// dialog over in-memory controls started as the window starts, one formula (or one ion of
// it) typed and calculated, and the formulas of a run from the arguments and standard input.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/quarvex_dlg_core.h"
#include "engine/ion.h"
#include "engine/isotope_pattern.h"
#include "platform/memory/memory_dialog_items.h"
#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/message_boxes.h"

namespace quarvex::cli {

inline constexpr const char* kProgram = "quarvex-cli";

// Message boxes of quarvex-cli: each one becomes "SUBJECT: text" on standard error, where
// the subject is the formula (or the file) being worked on.
class StderrMessageBoxes final : public platform::MessageBoxes {
  public:
    explicit StderrMessageBoxes(std::ostream& err) : m_err(err) {}

    void Begin(std::string_view subject);
    void Show(std::string_view text, std::string_view caption, platform::MessageIcon icon) override;
    int Shown() const { return m_nShown; }
    const std::string& First() const { return m_strFirst; }

  private:
    std::ostream& m_err;
    std::string m_strSubject;
    int m_nShown = 0;
    std::string m_strFirst;
};

// The formula as the window's entry takes it: pasted subscripts and hydrate dots read
// (`typed`). False, with the message "Enter no more than 1024 characters.", for a longer text.
bool TypeFormula(const std::string& formula, std::string& typed, StderrMessageBoxes& messages);

// The subject of a formula's messages: the formula as given, with the ion after it.
std::string Subject(const std::string& formula, const Ion* ion);

// "FORMULA: note: NOTE" on `err` for each of FormulaNotes; nothing when there are none.
// What the lenient reading of `formula` (as given) did that the user may not expect, one text
// each: a term dropped, with what was read ("dropped "O6x" (read as the unknown symbol Ox, 6
// atoms)"), or digit runs joined into one count (""[13C]6" read as C136: the brackets are
// skipped and 13 and 6 were read as one count; ..."); then every symbol of `dropped` (the
// calculation's, an ion's formulas included) that those do not name. Empty when the formula
// reads as meant ("K4[Fe(CN)6]", "CH3-CH3", "C6 H6").
std::vector<std::string> FormulaNotes(const std::string& formula,
                                      const std::vector<std::string>& dropped);
// The notes in one field: "A; B".
std::string JoinedNotes(const std::vector<std::string>& notes);

// "FORMULA: note: NOTE" on `err` for each of `notes`.
void ShowNotes(std::ostream& err, const std::string& formula,
               const std::vector<std::string>& notes);

// "FORMULA: note: NOTE" on `err` for each of FormulaNotes; nothing when there are none.
void NoteDropped(std::ostream& err, const std::string& formula,
                 const std::vector<std::string>& dropped);

// --strict: a formula with a note (a dropped term, digit runs joined into one count) fails.
// True, with "FORMULA: error: NOTE (--strict)" on `err` for each note and the first note's
// text in `message`, when `formula` has one.
bool StrictRefuses(const std::string& formula, std::ostream& err, std::string& message);

// The main dialog without a window, for the outputs that read what the window shows.
class HeadlessDialog {
  public:
    explicit HeadlessDialog(StderrMessageBoxes& messages);

    // Start-up as the window starts: the columns set up, the stored formula (none: the
    // defaults C6H6 and 0.000001) calculated with Neutral checked, then the radio of `charge`.
    void Start(ChargeState charge);
    // Types `formula` (as given, UTF-8: pasted subscripts and hydrate dots are read) and
    // `limit` and presses Calculate, or calculates `ion` of the formula. The messages go out
    // under Subject(formula, ion). False when a message was shown (a formula over 1024
    // characters gets "Enter no more than 1024 characters.") or the ion could not be made.
    bool Calculate(const std::string& formula, const std::string& limit, const Ion* ion);

    platform::MemoryDialogItems m_items;
    platform::MemoryListBox m_summary;
    platform::MemoryList m_list;
    QuarvexDlgCore m_dlg;

  private:
    StderrMessageBoxes& m_messages;
    std::string m_strSubject;
};

// Calls `each` with every formula of `formulas` as many times as there are ions (with each
// ion in turn; once with none when there are none); "-" reads standard input, a formula a
// line (blank lines skipped, a CR at the end dropped). Stops when `each` returns false.
void ForEachFormula(const std::vector<std::string>& formulas, const std::vector<Ion>& ions,
                    std::istream& in,
                    const std::function<bool(const std::string&, const Ion*)>& each);

}  // namespace quarvex::cli
