// SPDX-License-Identifier: MIT
// Where quarvex-cli's text goes (standard output, or -o through a temporary file) and how.
#pragma once

#include <csignal>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/quarvex_cli.h"
#include "engine/ion.h"
#include "engine/numbers.h"
#include "spectrum/report_file.h"

namespace quarvex::cli {

struct CliOptions;

// As AppendShortest (engine/numbers.h), but JSON has no infinities or NaN: those become null.
void AppendJsonNumber(std::string& out, double value);
void AppendJsonNumber(std::string& out, float value);

// A JSON string with its quotes. '"', '\\' and control characters are escaped; valid UTF-8
// is copied as it is; any other byte of 0x80 and above is read as Latin-1 (the Windows
// code page 1252 the program's texts were typed in agrees with it on letters) and written
// as \u00XX, so that the output is always valid UTF-8 JSON.
void AppendJsonString(std::string& out, std::string_view text);

// json: ',"notes":["...",...]' when there are notes, nothing when there are none.
void AppendJsonNotes(std::string& out, const std::vector<std::string>& notes);

// "Invalid drive or directory (Is a directory)": the window's text with the system's reason
// for `error` (an errno value; 0: none).
std::string FileErrorText(int error);

// While quarvex-cli writes a file: an interrupt (SIGINT, SIGTERM, SIGHUP) removes the
// temporary file, tells why and ends with status 1; a closed pipe and the file size limit
// (SIGPIPE, SIGXFSZ) make the write fail with EPIPE or EFBIG instead of ending the program
// silently. Without a file only the file size limit is caught. The previous handlers come back
// at the end of the run.
class OutputFileSignals {
  public:
    OutputFileSignals(const std::string& path, bool writingFile);
    ~OutputFileSignals();
    OutputFileSignals(const OutputFileSignals&) = delete;
    OutputFileSignals& operator=(const OutputFileSignals&) = delete;

  private:
    static constexpr int kSignals = 5;

    static int Index(int signal);
    static void OnInterrupt(int signal);
    void Install(int signal, void (*handler)(int), int slot);

    // Built before the handlers are installed; read only by them.
    static inline std::string s_messages[3];
    int m_nSignal[kSignals] = {};
    bool m_bSaved[kSignals] = {};
    struct sigaction m_previous[kSignals] {};
};

// Where a run's text goes: standard output, or the -o file put in place at the end (through
// a temporary file beside it, with OutputFileSignals). Text is gathered in Buffer() and
// written in pieces of 64 KB.
class OutputSink {
  public:
    // `path` empty: standard output (`out`).
    OutputSink(std::ostream& out, const std::string& path);
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // Creates the temporary file of -o; false, with "FILE: Invalid drive or directory
    // (REASON)" on `err`, when it cannot be. True without -o.
    bool Open(std::ostream& err);
    std::string& Buffer() { return m_strBuffer; }
    void FlushIfFull() {
        if (m_strBuffer.size() >= kFlushSize) Flush();
    }
    // Writes out what is held now, to the terminal or pipe at once (a row per formula of
    // --format summary as the formulas come).
    void FlushNow() {
        Flush();
        if (m_strPath.empty()) m_out.flush();
    }
    // Writes the rest and puts the file in place. False, with the message on `err`, when
    // anything could not be written; a file is then removed.
    bool Finish(std::ostream& err);

  private:
    static constexpr size_t kFlushSize = 1 << 16;

    void Flush();
    void ShowFileError(std::ostream& err) const;

    std::ostream& m_out;
    std::string m_strPath;
    OutputFileSignals m_signals;
    bool m_bOk = true;
    ReportFile m_file;
    std::string m_strBuffer;
};

// One formula's text in a text mode (the calculation, --fine, --resolution).
class FormulaWriter {
  public:
    virtual ~FormulaWriter() = default;
    // Calculates `formula` (as given; as `ion` when not null) and appends its text; false when
    // it failed (its messages are then on standard error).
    virtual bool Write(const std::string& formula, const Ion* ion) = 0;
};
// Starts a writer: its text goes to `out`, its messages to `err`, `flush` writes out what
// `out` holds.
using StartFormulaWriter = std::function<std::unique_ptr<FormulaWriter>(
    std::string& out, std::ostream& err, const std::function<void()>& flush)>;

// A text mode's run: the -o file opened, --abbreviations and --elements listed, then every
// formula (as every ion) through the writer that `start` makes when there are formulas. With
// --jobs N above 1 each of N threads has its own writer and the text comes out as one
// writer's would (OrderedJobs); only the first writer's start-up text (csv's header) is kept.
Outcome RunTextOutput(const CliOptions& options, std::istream& in, std::ostream& out,
                      std::ostream& err, const StartFormulaWriter& start);

}  // namespace quarvex::cli
