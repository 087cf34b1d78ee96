// SPDX-License-Identifier: MIT
#include "cli/find_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>

#include "cli/headless_dialog.h"
#include "cli/text_formats.h"
#include "engine/numbers.h"

namespace quarvex::cli {

namespace {

bool Given(const FindTexts& texts, std::string_view name) {
    return std::find(texts.given.begin(), texts.given.end(), name) != texts.given.end();
}

// "0.25" for the error, "6" or "6.5" for the RDBE: the table's fixed-decimal texts.
std::string Fixed(const char* format, double value) { return FormatNumber(format, value); }

void Pad(std::string& line, size_t width) {
    if (line.size() < width) line.append(width - line.size(), ' ');
}
void PadLeft(std::string& line, const std::string& text, size_t width) {
    if (text.size() < width) line.append(width - text.size(), ' ');
    line += text;
}

// What a search or scoring cut at its bound asks of the command line.
constexpr const char* kNarrowHint = ": narrow --ranges or the tolerance";

// The search tolerance in ppm at a target: the combination's unit.
double TolerancePpm(const FinderOptions& finder, double target) {
    return finder.bToleranceInMda ? finder.tolerance * 1e-3 / target * 1e6 : finder.tolerance;
}

class FindWriter {
  public:
    FindWriter(const FindOptions& options, std::string& out) : m_options(options), m_out(out) {
        if (options.format == "csv") {
            m_out += options.bCompare
                         ? "query_mz,ion,formula,mz,error_ppm,rdbe,pattern_score,score\n"
                         : "query_mz,ion,formula,mz,error_ppm,rdbe\n";
        }
    }

    void Block(double target, const FinderIon& ion, const std::vector<FinderCandidate>& found) {
        if (m_options.format == "csv") {
            for (const FinderCandidate& c : found) {
                AppendShortest(m_out, target);
                m_out += ',';
                AppendCsvField(m_out, ion.text);
                m_out += ',';
                m_out += c.formula;
                m_out += ',';
                AppendShortest(m_out, c.mz);
                m_out += ',';
                AppendShortest(m_out, c.errorPpm);
                m_out += ',';
                AppendShortest(m_out, c.rdbe);
                if (m_options.bCompare) {
                    m_out += ',';
                    if (!std::isnan(c.patternScore)) AppendShortest(m_out, c.patternScore);
                    m_out += ',';
                    if (!std::isnan(c.score)) AppendShortest(m_out, c.score);
                }
                m_out += '\n';
            }
        } else if (m_options.format == "json") {
            BlockJson(target, ion, found, nullptr);
        } else {
            BlockTable(target, ion, found);
        }
    }

    // A search cut at its bound: json says so in its line; table and csv list nothing.
    void Cut(double target, const FinderIon& ion, const std::string& message) {
        if (m_options.format == "json") BlockJson(target, ion, {}, &message);
    }

  private:
    void AppendTolerance() {
        AppendShortest(m_out, m_options.finder.tolerance);
        m_out += m_options.finder.bToleranceInMda ? " mDa" : " ppm";
    }

    void BlockTable(double target, const FinderIon& ion,
                    const std::vector<FinderCandidate>& found) {
        if (m_bFirstBlock) {
            m_bFirstBlock = false;
        } else {
            m_out += '\n';
        }
        m_out += ion.neutral ? "Mass " : "m/z ";
        AppendShortest(m_out, target);
        m_out += ion.neutral ? " Da" : " as ";
        if (!ion.neutral) m_out += ion.text;
        m_out += ", within ";
        AppendTolerance();
        m_out += ": ";
        m_out += std::to_string(found.size());
        m_out += found.size() == 1 ? " formula\n" : " formulas\n";
        if (m_options.bCompare && !found.empty()) {
            // What the Score column is, with this block's tolerance in ppm.
            m_out += "Compared with " + m_options.compareFile + ", " +
                     ResolvingPowerText(m_options.compare.power, m_options.compare.bDefaultPower) +
                     "; matching within ";
            AppendShortest(m_out, m_options.compare.compare.ppm);
            m_out += " ppm; Score = the pattern's log-likelihood plus the formula's prior\n";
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
        m_out += line;
        m_out += '\n';
        for (const FinderCandidate& c : found) {
            line = c.formula;
            Pad(line, formulaWidth + 2);
            line += ion.text;
            Pad(line, formulaWidth + 2 + ionWidth);
            PadLeft(line, Fixed("%.6f", c.mz), 16);
            PadLeft(line, Fixed("%.2f", c.errorPpm), 13);
            PadLeft(line, Fixed("%.1f", c.rdbe), 7);
            if (scored && m_options.bCompare) {
                PadLeft(line, std::isnan(c.patternScore) ? "" : Fixed("%.3f", c.patternScore), 9);
            }
            if (scored) PadLeft(line, std::isnan(c.score) ? "" : Fixed("%.3f", c.score), 8);
            m_out += line;
            m_out += '\n';
        }
    }

    void BlockJson(double target, const FinderIon& ion, const std::vector<FinderCandidate>& found,
                   const std::string* error) {
        m_out += "{\"query_mz\":";
        AppendJsonNumber(m_out, target);
        m_out += ",\"ion\":";
        AppendJsonString(m_out, ion.text);
        m_out += ",\"z\":";
        m_out += std::to_string(ion.neutral ? 0 : ion.charge);
        m_out += m_options.finder.bToleranceInMda ? ",\"tolerance_mda\":" : ",\"tolerance_ppm\":";
        AppendJsonNumber(m_out, m_options.finder.tolerance);
        if (error) {
            m_out += ",\"error\":";
            AppendJsonString(m_out, *error);
            m_out += "}\n";
            return;
        }
        m_out += ",\"candidates\":[";
        for (size_t i = 0; i < found.size(); ++i) {
            const FinderCandidate& c = found[i];
            if (i > 0) m_out += ',';
            m_out += "{\"query_mz\":";
            AppendJsonNumber(m_out, target);
            m_out += ",\"formula\":";
            AppendJsonString(m_out, c.formula);
            m_out += ",\"mz\":";
            AppendJsonNumber(m_out, c.mz);
            m_out += ",\"error_ppm\":";
            AppendJsonNumber(m_out, c.errorPpm);
            m_out += ",\"rdbe\":";
            AppendJsonNumber(m_out, c.rdbe);
            if (!std::isnan(c.patternScore)) {
                m_out += ",\"pattern_score\":";
                AppendJsonNumber(m_out, c.patternScore);
            }
            if (!std::isnan(c.score)) {
                m_out += ",\"score\":";
                AppendJsonNumber(m_out, c.score);
            }
            m_out += '}';
        }
        m_out += "]}\n";
    }

    const FindOptions& m_options;
    std::string& m_out;
    bool m_bFirstBlock = true;
};

}  // namespace

std::string CheckFindOptions(const FindTexts& texts, FindOptions& options) {
    std::string error;
    options = FindOptions{};
    if (texts.format != "table" && texts.format != "csv" && texts.format != "json") {
        return "--find writes table, csv or json, not --format " + texts.format;
    }
    options.format = texts.format;
    if (texts.mz == "-") {
        options.bStdin = true;
    } else {
        std::string_view rest = texts.mz;
        while (true) {
            const size_t comma = rest.find(',');
            const std::string_view item = rest.substr(0, comma);
            double mz = 0;
            if (!ParseTargetMz(item, mz, error)) return "--find: " + error;
            options.targets.push_back(mz);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    FinderOptions& finder = options.finder;
    if (Given(texts, "--ppm") && Given(texts, "--mda")) {
        return "--ppm and --mda cannot be combined: give the tolerance one way";
    }
    if (Given(texts, "--ppm") && !ParseTolerance(texts.ppm, false, finder.tolerance, error)) {
        return "--ppm: " + error;
    }
    if (Given(texts, "--mda")) {
        if (!ParseTolerance(texts.mda, true, finder.tolerance, error)) return "--mda: " + error;
        finder.bToleranceInMda = true;
    }
    const std::string ranges = Given(texts, "--ranges") ? texts.ranges : kDefaultRanges;
    if (!ParseElementRanges(ranges, finder.ranges, error)) return "--ranges: " + error;
    if (Given(texts, "--rules") && texts.bNoRules) {
        return "--rules and --no-rules cannot be combined";
    }
    if (Given(texts, "--rules") && !ParseRuleList(texts.rules, finder.rules.rules, error)) {
        return "--rules: " + error;
    }
    if (texts.bNoRules) finder.rules.rules = 0;
    if (Given(texts, "--rdbe") &&
        !ParseRdbeRange(texts.rdbe, finder.rules.rdbeMin, finder.rules.rdbeMax, error)) {
        return "--rdbe: " + error;
    }
    if (Given(texts, "--top")) {
        const std::string& top = texts.top;
        long long value = 0;
        const auto result = std::from_chars(top.data(), top.data() + top.size(), value);
        if (top.empty() || result.ec != std::errc() || result.ptr != top.data() + top.size() ||
            value < 1 || value > 1'000'000) {
            return "--top: '" + top + "' is not a number of formulas from 1 to 1000000";
        }
        finder.maxResults = static_cast<size_t>(value);
    }
    if (!texts.compare.file.empty()) {
        options.bCompare = true;
        options.compareFile = texts.compare.file;
        CompareOptions compare = texts.compare;
        compare.ppm = Given(texts, "--ppm") ? texts.ppm : std::string();
        if (const std::string problem = CheckCompareOptions(compare, options.compare);
            !problem.empty()) {
            return problem;
        }
        // Every candidate is scored; --top applies after the ranking by the combination.
        options.top = finder.maxResults;
        finder.maxResults = 0;
    }
    options.bIonGiven = !texts.ions.empty();
    if (texts.ions.empty() && !options.bCompare) {
        options.ions.push_back(FinderIon{});
    }
    for (const Ion& ion : texts.ions) {
        FinderIon finderIon;
        if (!MakeFinderIon(ion, finderIon, error)) return "--ion: " + error;
        options.ions.push_back(std::move(finderIon));
    }
    return {};
}

int RunFind(const FindOptions& given, std::istream& in, std::ostream& out, std::ostream& err) {
    FormulaFinder finder;
    std::string error;
    if (!finder.Init(given.finder, error)) {
        err << kProgram << ": --find: " << error << '\n';
        return 2;
    }
    FindOptions compared;
    io::MeasuredSpectrum spectrum;
    if (given.bCompare) {
        if (!ReadComparedSpectrum(given.compareFile, given.compare, spectrum, err)) return 1;
        if (!given.bIonGiven) {
            compared = given;
            FinderIon ion;
            if (!MakeFinderIon(DefaultComparedIon(spectrum, given.compareFile, err), ion, error)) {
                err << kProgram << ": " << error << '\n';
                return 1;
            }
            compared.ions.push_back(std::move(ion));
        }
    }
    const FindOptions& options = given.bCompare && !given.bIonGiven ? compared : given;
    bool compareFailed = false;
    std::string buffer;
    FindWriter writer(options, buffer);
    bool cut = false;
    bool badLine = false;
    std::vector<FinderCandidate> found;
    const auto flush = [&](bool force) {
        if (!force && buffer.size() < (1u << 16)) return;
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    };
    const auto search = [&](double target) {
        for (const FinderIon& ion : options.ions) {
            std::string message;
            if (finder.Find(target, ion, found, message) == FindOutcome::Done) {
                CompareSettings compare = options.compare.compare;
                if (!IonisationFromInstrumentType(spectrum.instrumentTypeHint,
                                                  compare.ionisation)) {
                    compare.ionisation =
                        ion.adduct.empty() ? Ionisation::Radical : Ionisation::Adduct;
                }
                const FinderScoreOutcome scored =
                    options.bCompare ? ScoreFinderCandidates(
                                           spectrum.peaks, ion, options.compare.power, compare,
                                           TolerancePpm(options.finder, target), found, message)
                                     : FinderScoreOutcome::Done;
                if (scored == FinderScoreOutcome::TooMany) {
                    cut = true;
                    message += kNarrowHint;
                    err << kProgram << ": m/z " << FormatNumber("%.6g", target) << ' ' << ion.text
                        << ": " << message << '\n';
                    writer.Cut(target, ion, message);
                    continue;
                }
                if (scored == FinderScoreOutcome::BadInput) {
                    compareFailed = true;
                    err << kProgram << ": m/z " << FormatNumber("%.6g", target) << ' ' << ion.text
                        << ": " << options.compareFile << ": " << message << '\n';
                    continue;
                }
                if (options.bCompare && options.top > 0 && found.size() > options.top) {
                    found.resize(options.top);
                }
                writer.Block(target, ion, found);
            } else {
                cut = true;
                message += kNarrowHint;
                err << kProgram << ": m/z " << FormatNumber("%.6g", target) << ' ' << ion.text
                    << ": " << message << '\n';
                writer.Cut(target, ion, message);
            }
            flush(false);
        }
    };
    if (options.bStdin) {
        std::string line;
        long long number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            double target = 0;
            if (!ParseTargetMz(line, target, error)) {
                err << kProgram << ": --find: line " << number << ": " << error << '\n';
                badLine = true;
                continue;
            }
            search(target);
        }
    } else {
        for (const double target : options.targets) search(target);
    }
    flush(true);
    out.flush();
    if (out.fail()) {
        err << kProgram << ": the output could not be written\n";
        return 1;
    }
    return badLine ? 2 : (cut || compareFailed) ? 1 : 0;
}

}  // namespace quarvex::cli
