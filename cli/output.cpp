// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
#include "cli/jobs.h"
#include "cli/listings.h"
#include "cli/options.h"
#include "engine/isotope_table.h"

namespace quarvex::cli {

namespace {

void AppendUnicodeEscape(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Length of the valid UTF-8 sequence at the start of `text` (first byte 0x80 or above), or 0.
size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

void AppendJsonNumber(std::string& out, double value) {
    if (std::isfinite(value)) {
        AppendShortest(out, value);
    } else {
        out += "null";
    }
}

void AppendJsonNumber(std::string& out, float value) {
    if (std::isfinite(value)) {
        AppendShortest(out, value);
    } else {
        out += "null";
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const size_t length = Utf8SequenceLength(text.substr(i))) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                AppendUnicodeEscape(out, c);
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    AppendUnicodeEscape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

std::string FileErrorText(int error) {
    std::string text(kFileErrorText);
    if (error != 0) {
        text += " (";
        text += std::strerror(error);
        text += ')';
    }
    return text;
}

OutputFileSignals::OutputFileSignals(const std::string& path, bool writingFile) {
    if (!writingFile) {
        Install(SIGXFSZ, SIG_IGN, 0);
        return;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        s_messages[Index(signal)] =
            path + ": " + FileErrorText(0) + " (" + strsignal(signal) + ")\n";
    }
    Install(SIGINT, &OnInterrupt, 1);
    Install(SIGTERM, &OnInterrupt, 2);
    Install(SIGHUP, &OnInterrupt, 3);
    Install(SIGPIPE, SIG_IGN, 4);
    Install(SIGXFSZ, SIG_IGN, 0);
}

OutputFileSignals::~OutputFileSignals() {
    for (int i = 0; i < kSignals; ++i) {
        if (m_bSaved[i]) sigaction(m_nSignal[i], &m_previous[i], nullptr);
    }
}

int OutputFileSignals::Index(int signal) {
    return signal == SIGINT ? 0 : signal == SIGTERM ? 1 : 2;
}

void OutputFileSignals::OnInterrupt(int signal) {
    RemoveTemporaryReportFile();
    const std::string& message = s_messages[Index(signal)];
    const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
    (void)written;
    _exit(1);
}

void OutputFileSignals::Install(int signal, void (*handler)(int), int slot) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    m_nSignal[slot] = signal;
    m_bSaved[slot] = sigaction(signal, &action, &m_previous[slot]) == 0;
}

OutputSink::OutputSink(std::ostream& out, const std::string& path)
    : m_out(out), m_strPath(path), m_signals(path, !path.empty()) {
    m_strBuffer.reserve(2 * kFlushSize);
}

bool OutputSink::Open(std::ostream& err) {
    if (m_strPath.empty() || m_file.Open(m_strPath)) return true;
    ShowFileError(err);
    return false;
}

bool OutputSink::Finish(std::ostream& err) {
    Flush();
    if (!m_strPath.empty()) {
        if (m_file.Commit() && m_bOk) return true;
        ShowFileError(err);
        return false;
    }
    m_out.flush();
    if (m_bOk && !m_out.fail()) return true;
    err << kProgram << ": the output could not be written\n";
    return false;
}

void OutputSink::Flush() {
    if (m_strBuffer.empty()) return;
    if (!m_strPath.empty()) {
        m_bOk = m_file.Write(m_strBuffer) && m_bOk;
    } else {
        m_out.write(m_strBuffer.data(), static_cast<std::streamsize>(m_strBuffer.size()));
        m_bOk = !m_out.fail() && m_bOk;
    }
    m_strBuffer.clear();
}

// "FILE: Invalid drive or directory (REASON)", as the window's message box says it.
void OutputSink::ShowFileError(std::ostream& err) const {
    err << m_strPath << ": " << FileErrorText(m_file.Error()) << '\n';
}

void AppendJsonNotes(std::string& out, const std::vector<std::string>& notes) {
    if (notes.empty()) return;
    out += ",\"notes\":[";
    for (size_t i = 0; i < notes.size(); ++i) {
        if (i > 0) out += ',';
        AppendJsonString(out, notes[i]);
    }
    out += ']';
}

namespace {

// After a formula: --format summary writes its row out at once, the others when the buffer is
// full.
void FlushAfterFormula(const CliOptions& options, OutputSink& sink) {
    if (options.format == OutputFormat::Summary) {
        sink.FlushNow();
    } else {
        sink.FlushIfFull();
    }
}

// RunTextOutput's formulas on options.jobs threads, a writer each.
bool RunFormulaJobs(const CliOptions& options, std::istream& in, std::ostream& err,
                    OutputSink& sink, const StartFormulaWriter& start) {
    OrderedJobs jobs(options.jobs);
    std::vector<std::unique_ptr<FormulaWriter>> writers;
    for (int worker = 0; worker < jobs.Jobs(); ++worker) {
        ItemText& text = jobs.Text(worker);
        writers.push_back(start(text.out, text.err, [&jobs, worker] { jobs.Publish(worker); }));
        if (worker == 0) {
            err << text.err.str();
            sink.Buffer() += text.out;
        }
        text.out.clear();
        text.err.str(std::string());
    }
    // Formulas in chunks; "-" reads standard input.
    struct Formula {
        std::string text;
        const Ion* ion;
    };
    const bool reading =
        std::find(options.formulas.begin(), options.formulas.end(), "-") != options.formulas.end();
    const UntiedInput untied(in);
    return jobs.Run(
        [&](const OrderedJobs::Submit& submit) {
            std::vector<Formula> chunk;
            const auto send = [&] {
                submit([&jobs, &writers, chunk = std::move(chunk)](int worker) {
                    bool ok = true;
                    for (const Formula& formula : chunk) {
                        jobs.Mark(worker);
                        ok = writers[static_cast<size_t>(worker)]->Write(formula.text,
                                                                         formula.ion) &&
                             ok;
                        jobs.PublishMessages(worker);
                    }
                    return ok;
                });
                chunk.clear();
            };
            ForEachFormula(options.formulas, options.ions, in,
                           [&](const std::string& formula, const Ion* ion) {
                               chunk.push_back({formula, ion});
                               if (ChunkReady(chunk.size(), reading, in)) send();
                               return true;
                           });
            if (!chunk.empty()) send();
        },
        [&](std::string_view text, std::string_view out) {
            err << text;
            if (text.empty()) {
                // A piece of text ends where one thread checks its buffer: at a formula's end
                // for --format summary, which one thread writes out after every formula.
                sink.Buffer() += out;
                FlushAfterFormula(options, sink);
            }
        });
}

}  // namespace

Outcome RunTextOutput(const CliOptions& options, std::istream& in, std::ostream& out,
                      std::ostream& err, const StartFormulaWriter& start) {
    OutputSink sink(out, options.output);
    if (!sink.Open(err)) return Outcome::OutputFailed;
    if (options.bListAbbreviations) AppendAbbreviationList(sink.Buffer());
    if (options.bListElements) AppendElementList(sink.Buffer());
    if (options.bListIsotopes) sink.Buffer() += IsotopeTableText(options.molecule.isotopes);
    bool allCalculated = true;
    if (options.formulas.empty()) {
    } else if (options.jobs <= 1) {
        // Started only when FORMULAs are given: csv then has its header line, even when
        // standard input brings no formula.
        const std::unique_ptr<FormulaWriter> writer =
            start(sink.Buffer(), err, [&sink] { sink.FlushIfFull(); });
        ForEachFormula(options.formulas, options.ions, in,
                       [&](const std::string& formula, const Ion* ion) {
                           allCalculated = writer->Write(formula, ion) && allCalculated;
                           FlushAfterFormula(options, sink);
                           return true;
                       });
    } else {
        allCalculated = RunFormulaJobs(options, in, err, sink, start);
    }
    if (!sink.Finish(err)) return Outcome::OutputFailed;
    return allCalculated ? Outcome::Success : Outcome::CalculationFailed;
}

}  // namespace quarvex::cli
