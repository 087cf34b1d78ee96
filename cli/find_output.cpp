// SPDX-License-Identifier: MIT
#include "cli/find_output.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>

#include "cli/compare_output.h"
#include "cli/headless_dialog.h"
#include "cli/jobs.h"
#include "cli/output.h"
#include "engine/numbers.h"

namespace quarvex::cli {

namespace {

// What a search or scoring cut at its bound asks of the command line.
constexpr const char* kNarrowHint = ": narrow --ranges or the tolerance";

void Pad(std::string& line, size_t width) {
    if (line.size() < width) line.append(width - line.size(), ' ');
}
void PadLeft(std::string& line, const std::string& text, size_t width) {
    if (text.size() < width) line.append(width - text.size(), ' ');
    line += text;
}

// The search tolerance in ppm at a target: the combination's unit.
double TolerancePpm(const FinderOptions& finder, double target) {
    return finder.bToleranceInMda ? finder.tolerance * 1e-3 / target * 1e6 : finder.tolerance;
}

class FindWriter {
  public:
    FindWriter(const FindOptions& options, std::string& out) : m_options(options), m_strOut(out) {
        if (options.format == OutputFormat::Csv) {
            m_strOut += options.bCompare
                            ? "query_mz,ion,formula,mz,error_ppm,rdbe,pattern_score,score\n"
                            : "query_mz,ion,formula,mz,error_ppm,rdbe\n";
        }
    }

    void Block(double target, const FinderIon& ion, const std::vector<FinderCandidate>& found) {
        if (m_options.format == OutputFormat::Csv) {
            for (const FinderCandidate& c : found) {
                AppendShortest(m_strOut, target);
                m_strOut += ',';
                AppendCsvField(m_strOut, ion.text);
                m_strOut += ',';
                m_strOut += c.formula;
                m_strOut += ',';
                AppendShortest(m_strOut, c.mz);
                m_strOut += ',';
                AppendShortest(m_strOut, c.errorPpm);
                m_strOut += ',';
                AppendShortest(m_strOut, c.rdbe);
                if (m_options.bCompare) {
                    m_strOut += ',';
                    if (!std::isnan(c.patternScore)) AppendShortest(m_strOut, c.patternScore);
                    m_strOut += ',';
                    if (!std::isnan(c.score)) AppendShortest(m_strOut, c.score);
                }
                m_strOut += '\n';
            }
        } else if (m_options.format == OutputFormat::Json) {
            BlockJson(target, ion, found, nullptr);
        } else {
            BlockTable(target, ion, found);
        }
    }

    // The next table block is not the first: it starts with the blank line between blocks.
    // (A thread of --jobs writes every block so; the first blank line of the run is dropped.)
    void NotFirst() { m_bFirstBlock = false; }

    // A search cut at its bound: json says so in its line; table and csv list nothing.
    void Cut(double target, const FinderIon& ion, const std::string& message) {
        if (m_options.format == OutputFormat::Json) BlockJson(target, ion, {}, &message);
    }

  private:
    void AppendTolerance() {
        AppendShortest(m_strOut, m_options.finder.tolerance);
        m_strOut += m_options.finder.bToleranceInMda ? " mDa" : " ppm";
    }

    void BlockTable(double target, const FinderIon& ion,
                    const std::vector<FinderCandidate>& found) {
        if (m_bFirstBlock) {
            m_bFirstBlock = false;
        } else {
            m_strOut += '\n';
        }
        m_strOut += ion.neutral ? "Mass " : "m/z ";
        AppendShortest(m_strOut, target);
        m_strOut += ion.neutral ? " Da" : " as ";
        if (!ion.neutral) m_strOut += ion.text;
        m_strOut += ", within ";
        AppendTolerance();
        m_strOut += ": ";
        m_strOut += std::to_string(found.size());
        m_strOut += found.size() == 1 ? " formula\n" : " formulas\n";
        if (m_options.bCompare && !found.empty()) {
            // What the Score column is, with this block's tolerance in ppm.
            m_strOut += "Compared with " + m_options.compareFile + ", " +
                        ResolvingPowerText(m_options.compare.power, m_options.compare.bDefaultPower,
                                           m_options.compare.powerSource) +
                        "; matching within ";
            AppendShortest(m_strOut, m_options.compare.compare.ppm);
            m_strOut += " ppm; Score = the pattern's log-likelihood plus the formula's prior\n";
        }
        if (found.empty()) return;
        const bool scored = std::any_of(found.begin(), found.end(), [](const FinderCandidate& c) {
            return !std::isnan(c.score);
        });
        size_t formulaWidth = 7;
        for (const FinderCandidate& c : found)
            formulaWidth = std::max(formulaWidth, c.formula.size());
        const size_t ionWidth = std::max<size_t>(3, ion.text.size());
        std::string line = "Formula";
        Pad(line, formulaWidth + 2);
        line += "Ion";
        Pad(line, formulaWidth + 2 + ionWidth);
        line += ion.neutral ? "       Mass (Da)" : "             m/z";
        line += "  Error (ppm)   RDBE";
        if (scored) line += m_options.bCompare ? "  Pattern   Score" : "   Score";
        m_strOut += line;
        m_strOut += '\n';
        for (const FinderCandidate& c : found) {
            line = c.formula;
            Pad(line, formulaWidth + 2);
            line += ion.text;
            Pad(line, formulaWidth + 2 + ionWidth);
            PadLeft(line, FixedText(c.mz, 6), 16);
            PadLeft(line, FixedText(c.errorPpm, 2), 13);
            PadLeft(line, FixedText(c.rdbe, 1), 7);
            if (scored && m_options.bCompare) {
                PadLeft(line, std::isnan(c.patternScore) ? "" : FixedText(c.patternScore, 3), 9);
            }
            if (scored) PadLeft(line, std::isnan(c.score) ? "" : FixedText(c.score, 3), 8);
            m_strOut += line;
            m_strOut += '\n';
        }
    }

    void BlockJson(double target, const FinderIon& ion, const std::vector<FinderCandidate>& found,
                   const std::string* error) {
        m_strOut += "{\"query_mz\":";
        AppendJsonNumber(m_strOut, target);
        m_strOut += ",\"ion\":";
        AppendJsonString(m_strOut, ion.text);
        m_strOut += ",\"z\":";
        m_strOut += std::to_string(ion.neutral ? 0 : ion.charge);
        m_strOut +=
            m_options.finder.bToleranceInMda ? ",\"tolerance_mda\":" : ",\"tolerance_ppm\":";
        AppendJsonNumber(m_strOut, m_options.finder.tolerance);
        if (error) {
            m_strOut += ",\"error\":";
            AppendJsonString(m_strOut, *error);
            m_strOut += "}\n";
            return;
        }
        m_strOut += ",\"candidates\":[";
        for (size_t i = 0; i < found.size(); ++i) {
            const FinderCandidate& c = found[i];
            if (i > 0) m_strOut += ',';
            m_strOut += "{\"query_mz\":";
            AppendJsonNumber(m_strOut, target);
            m_strOut += ",\"formula\":";
            AppendJsonString(m_strOut, c.formula);
            m_strOut += ",\"mz\":";
            AppendJsonNumber(m_strOut, c.mz);
            m_strOut += ",\"error_ppm\":";
            AppendJsonNumber(m_strOut, c.errorPpm);
            m_strOut += ",\"rdbe\":";
            AppendJsonNumber(m_strOut, c.rdbe);
            if (!std::isnan(c.patternScore)) {
                m_strOut += ",\"pattern_score\":";
                AppendJsonNumber(m_strOut, c.patternScore);
            }
            if (!std::isnan(c.score)) {
                m_strOut += ",\"score\":";
                AppendJsonNumber(m_strOut, c.score);
            }
            m_strOut += '}';
        }
        m_strOut += "]}\n";
    }

    const FindOptions& m_options;
    std::string& m_strOut;
    bool m_bFirstBlock = true;
};

}  // namespace

Outcome RunFind(const FindOptions& given, std::istream& in, std::ostream& out, std::ostream& err) {
    FormulaFinder finder;
    std::string error;
    if (!finder.Init(given.finder, error)) return UsageError(err, "--find: " + error);
    FindOptions compared;
    io::MeasuredSpectrum spectrum;
    if (given.bCompare) {
        if (!ReadComparedSpectrum(given.compareFile, given.compare, spectrum, err)) {
            return Outcome::OutputFailed;
        }
        compared = given;
        ApplyFileDefaults(compared.compare, spectrum);
        if (!given.bIonGiven) {
            FinderIon ion;
            if (!MakeFinderIon(DefaultComparedIon(spectrum, given.compareFile, err), ion, error)) {
                err << kProgram << ": " << error << '\n';
                return Outcome::CalculationFailed;
            }
            compared.ions.push_back(std::move(ion));
        }
    }
    const FindOptions& options = given.bCompare ? compared : given;
    OutputSink sink(out, "");
    std::atomic<bool> cut = false;
    std::atomic<bool> compareFailed = false;
    std::atomic<bool> badLine = false;
    // One m/z value's blocks, every ion's, into `writer` with the messages on `messages`;
    // `begin` before each block, `flush` after it. The finder and the spectrum are only read.
    const auto search = [&](double target, FindWriter& writer, std::vector<FinderCandidate>& found,
                            std::ostream& messages, const std::function<void()>& begin,
                            const std::function<void()>& flush) {
        // A block cut at its bound: the message on standard error, and in json's line.
        const auto cutBlock = [&](const FinderIon& ion, const std::string& problem) {
            cut = true;
            const std::string message = problem + kNarrowHint;
            messages << kProgram << ": m/z " << FormatNumber("%.6g", target) << ' ' << ion.text
                     << ": " << message << '\n';
            writer.Cut(target, ion, message);
        };
        for (const FinderIon& ion : options.ions) {
            begin();
            std::string message;
            if (finder.Find(target, ion, found, message) != FindOutcome::Done) {
                cutBlock(ion, message);
                flush();
                continue;
            }
            if (options.bCompare) {
                CompareSettings compare = options.compare.compare;
                if (!IonisationFromInstrumentType(spectrum.instrumentTypeHint,
                                                  compare.ionisation)) {
                    compare.ionisation =
                        ion.adduct.empty() ? Ionisation::Radical : Ionisation::Adduct;
                }
                const FinderScoreOutcome scored =
                    ScoreFinderCandidates(spectrum.peaks, ion, options.compare.power, compare,
                                          TolerancePpm(options.finder, target), found, message);
                if (scored == FinderScoreOutcome::TooMany) {
                    cutBlock(ion, message);
                    flush();
                    continue;
                }
                if (scored == FinderScoreOutcome::BadInput) {
                    compareFailed = true;
                    messages << kProgram << ": m/z " << FormatNumber("%.6g", target) << ' '
                             << ion.text << ": " << options.compareFile << ": " << message << '\n';
                    flush();
                    continue;
                }
                if (options.top > 0 && found.size() > options.top) found.resize(options.top);
            }
            writer.Block(target, ion, found);
            flush();
        }
    };
    // Calls `each` with every m/z value, in order, and `bad` with the message of a line of
    // standard input that is not one.
    const auto forEachTarget = [&](const std::function<void(double)>& each,
                                   const std::function<void(const std::string&)>& bad) {
        if (!options.bStdin) {
            for (const double target : options.targets) each(target);
            return;
        }
        std::string line;
        long long number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            double target = 0;
            std::string problem;
            if (!ParseTargetMz(line, target, problem)) {
                // A bad value, as --find abc is; the other lines are still searched.
                badLine = true;
                bad(std::string(kProgram) + ": --find: line " + std::to_string(number) + ": " +
                    problem + '\n');
                continue;
            }
            each(target);
        }
    };
    if (options.jobs <= 1) {
        FindWriter writer(options, sink.Buffer());
        std::vector<FinderCandidate> found;
        const std::function<void()> begin = [] {};
        const std::function<void()> flush = [&sink] { sink.FlushIfFull(); };
        forEachTarget([&](double target) { search(target, writer, found, err, begin, flush); },
                      [&](const std::string& message) { err << message; });
    } else {
        FindWriter head(options, sink.Buffer());  // csv's header
        OrderedJobs jobs(options.jobs);
        std::vector<std::unique_ptr<FindWriter>> writers;
        std::vector<std::vector<FinderCandidate>> found(static_cast<size_t>(jobs.Jobs()));
        for (int worker = 0; worker < jobs.Jobs(); ++worker) {
            writers.push_back(std::make_unique<FindWriter>(options, jobs.Text(worker).out));
            writers.back()->NotFirst();
            jobs.Text(worker).out.clear();
        }
        const UntiedInput untied(in);
        bool first = true;  // before the run's first table block
        // Values in chunks; a line that is not one is its message.
        struct Value {
            double target;
            std::string bad;
        };
        jobs.Run(
            [&](const OrderedJobs::Submit& submit) {
                std::vector<Value> chunk;
                const auto send = [&] {
                    submit([&, chunk = std::move(chunk)](int worker) {
                        const auto w = static_cast<size_t>(worker);
                        // Each block's messages keep their place among the blocks' text.
                        const std::function<void()> begin = [&jobs, worker] {
                            jobs.PublishMessages(worker);
                            jobs.Mark(worker);
                        };
                        const std::function<void()> flush = [] {};
                        for (const Value& value : chunk) {
                            begin();
                            if (value.bad.empty()) {
                                search(value.target, *writers[w], found[w], jobs.Text(worker).err,
                                       begin, flush);
                            } else {
                                jobs.Text(worker).err << value.bad;
                            }
                        }
                        jobs.PublishMessages(worker);
                        return true;
                    });
                    chunk.clear();
                };
                forEachTarget(
                    [&](double target) {
                        chunk.push_back({target, std::string()});
                        if (ChunkReady(chunk.size(), options.bStdin, in)) send();
                    },
                    [&](const std::string& message) {
                        chunk.push_back({0, message});
                        if (ChunkReady(chunk.size(), options.bStdin, in)) send();
                    });
                if (!chunk.empty()) send();
            },
            [&](std::string_view messages, std::string_view text) {
                err << messages;
                if (first && options.format == OutputFormat::Table && !text.empty()) {
                    first = false;
                    sink.Buffer() += text.substr(1);  // the blank line before a later block
                } else {
                    sink.Buffer() += text;
                }
                sink.FlushIfFull();
            });
    }
    if (!sink.Finish(err)) return Outcome::OutputFailed;
    if (badLine) return Outcome::UsageError;
    return cut || compareFailed ? Outcome::CalculationFailed : Outcome::Success;
}

}  // namespace quarvex::cli
