// SPDX-License-Identifier: MIT
#include "cli/high_res_output.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>

#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
#include "cli/text_formats.h"
#include "engine/centroids.h"
#include "engine/formula.h"

namespace quarvex::cli {

namespace {

// A number as typed for --coverage and --threshold: the whole text, finite.
bool ReadNumber(const std::string& text, double& value) {
    if (text.empty() || text.front() == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

void AppendFixed(std::string& out, double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

void AppendGeneral(std::string& out, double value, int digits) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    out.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

// Right-aligns what was appended since `start` to `width` characters.
void PadLeft(std::string& out, size_t start, size_t width) {
    const size_t length = out.size() - start;
    if (length < width) out.insert(start, width - length, ' ');
}

}  // namespace

void AddHighResOptions(CLI::App& app, HighResTexts& texts) {
    app.add_flag("--fine", texts.bFine,
                 "List the isotopologues (fine isotopic structure) with their masses, "
                 "probabilities and compositions");
    app.add_option("--coverage", texts.coverage,
                   "With --fine: the most probable isotopologues up to this total probability "
                   "(0 < P < 1, default 0.9999)")
        ->type_name("P");
    app.add_option(
           "--threshold", texts.threshold,
           "With --fine: every isotopologue at least T times the most probable (0 < T <= 1)")
        ->type_name("T");
    app.add_option("--resolution", texts.resolution,
                   "Centroids at this resolving power, R at m/z M0 (e.g. 60000 or 500000@200)")
        ->type_name("R[@M0]");
    app.add_option("--instrument", texts.instrument,
                   "How R varies with m/z: tof (constant, default), orbitrap (R0 sqrt(M0/m), "
                   "M0 200) or fticr (R0 M0/m, M0 400)")
        ->type_name("tof|orbitrap|fticr");
    app.add_flag("--profile", texts.bProfile,
                 "With --resolution: the sampled profile (m/z, intensity)");
}

std::string ReadHighResOptions(const CLI::App& app, const HighResTexts& texts,
                               HighResRequest& request) {
    request = HighResRequest{};
    const bool fine = texts.bFine;
    const bool resolution = app.count("--resolution") > 0;
    const bool any = fine || resolution || texts.bProfile || app.count("--coverage") > 0 ||
                     app.count("--threshold") > 0 || app.count("--instrument") > 0;
    if (!any) return "";
    if (app.count("--limit") > 0) {
        return "--limit cannot be combined with --fine, --resolution or --profile: they have their "
               "own bounds (--coverage, --threshold)";
    }
    if (app.count("--print-table") > 0)
        return "--print-table cannot be combined with --fine, --resolution or --profile";
    if (app.count("--plot") > 0 && (fine || texts.bProfile))
        return "--plot cannot be combined with --fine or --profile";
    if (fine && resolution)
        return "--fine and --resolution cannot be combined: list the isotopologues or the "
               "centroids";
    if (app.count("--coverage") > 0 && app.count("--threshold") > 0)
        return "--coverage and --threshold cannot be combined";
    if ((app.count("--coverage") > 0 || app.count("--threshold") > 0) && !fine) {
        return std::string(app.count("--coverage") > 0 ? "--coverage" : "--threshold") +
               " needs --fine";
    }
    if (texts.bProfile && !resolution) return "--profile needs --resolution";
    if (app.count("--instrument") > 0 && !resolution) return "--instrument needs --resolution";
    if (fine) {
        request.mode = HighResRequest::Mode::Fine;
        if (app.count("--threshold") > 0) {
            request.limit.kind = FineLimitKind::Threshold;
            if (!ReadNumber(texts.threshold, request.limit.value) || !(request.limit.value > 0) ||
                request.limit.value > 1) {
                return "--threshold: T must be a number above 0 and at most 1, not \"" +
                       texts.threshold + "\"";
            }
        } else if (app.count("--coverage") > 0) {
            request.limit.kind = FineLimitKind::Coverage;
            if (!ReadNumber(texts.coverage, request.limit.value) || !(request.limit.value > 0) ||
                !(request.limit.value < 1)) {
                return "--coverage: P must be a number between 0 and 1 (both excluded), not \"" +
                       texts.coverage + "\"";
            }
        }
        return "";
    }
    std::string error;
    Instrument instrument = Instrument::Tof;
    if (!texts.instrument.empty() && !InstrumentFromId(texts.instrument, instrument)) {
        return "--instrument: unknown instrument model \"" + texts.instrument + "\" (" +
               InstrumentIdList() + ")";
    }
    if (!ParseResolvingPower(texts.resolution, texts.instrument, request.power, error))
        return "--resolution: " + error;
    request.mode = texts.bProfile ? HighResRequest::Mode::Profile : HighResRequest::Mode::Centroids;
    if (app.count("--plot") > 0) request.mode = HighResRequest::Mode::None;  // drawn by --plot
    return "";
}

struct HighResSession::State {
    State(const HighResRequest& r, const std::string& f, const std::string& c, bool i,
          std::string& o, std::ostream& e, std::function<void()> fl)
        : request(r), format(f), out(o), err(e), messages(e), flush(std::move(fl)), bIons(i) {
        charge = c == "positive" ? 1 : c == "negative" ? -1 : 0;
        chargeName = c;
    }

    HighResRequest request;
    std::string format;
    std::string& out;
    std::ostream& err;
    StderrMessageBoxes messages;
    std::function<void()> flush;
    bool bIons;
    int charge = 0;
    std::string chargeName;
    bool bHeaderDone = false;
    bool bQuiet = false;

    // FORMULA: note: dropped "M" (not an element or abbreviation), as the other outputs say it
    void NoteDropped(const std::string& formula, const std::vector<std::string>& dropped) {
        if (bQuiet || dropped.empty()) return;
        err << formula << ": note: dropped ";
        const char* separator = "";
        for (const std::string& symbol : dropped) {
            err << separator << '"' << symbol << '"';
            separator = ", ";
        }
        err << (dropped.size() == 1 ? " (not an element or abbreviation)\n"
                                    : " (not elements or abbreviations)\n");
    }

    Formula parsed;  // the formula last read
    FineStructure fine;
    HighResPattern pattern;
    std::string field;  // the leading csv fields of a formula
    std::string error;

    // Reads `text` (typed, or an ion's composition) into `parsed`. False, with the messages
    // shown, for a formula that fails or has 50 counts or more ("Formula too long").
    bool Parse(const std::string& text) {
        parsed.Read(text);
        const auto show = [this](std::string_view message) {
            messages.Show(message, kFormulaErrorCaption, platform::MessageIcon::None);
        };
        if (parsed.TooLong()) show(kFormulaTooLongText);
        if (!parsed.Ok()) show(FormulaErrorText(parsed.Error()));
        return parsed.Ok() && !parsed.TooLong();
    }

    void Header() {
        if (bHeaderDone || format != "csv") return;
        bHeaderDone = true;
        out += bIons ? "formula,ion," : "formula,";
        out += bIons ? "mz," : "mass,";
        switch (request.mode) {
            case HighResRequest::Mode::Fine:
                out += "probability,composition\n";
                break;
            case HighResRequest::Mode::Centroids:
                out += "intensity,composition\n";
                break;
            default:
                out += "intensity\n";
                break;
        }
    }

    // json: "formula", then "ion" and "z" or "charge", then "expanded".
    void JsonHead(const std::string& formula, const Ion* ion) {
        out += "{\"formula\":";
        AppendJsonString(out, formula);
        if (ion) {
            out += ",\"ion\":";
            AppendJsonString(out, IonText(*ion));
            out += ",\"z\":";
            out += std::to_string(ion->charge);
        } else {
            out += ",\"charge\":\"";
            out += chargeName;
            out += '"';
        }
        out += ",\"expanded\":";
        AppendJsonString(out, parsed.Expanded());
    }

    void JsonError(const std::string& formula, const Ion* ion) {
        out += "{\"formula\":";
        AppendJsonString(out, formula);
        if (ion) {
            out += ",\"ion\":";
            AppendJsonString(out, IonText(*ion));
        }
        out += ",\"error\":";
        AppendJsonString(out, messages.First());
        out += "}\n";
    }

    // report: a title for each formula
    void Title(const char* what, const std::string& formula, const Ion* ion) {
        out += what;
        out += formula;
        if (ion) {
            out += ' ';
            out += IonText(*ion);
        } else if (charge != 0) {
            out += charge > 0 ? " +" : " -";
        }
        out += " (";
        out += parsed.Expanded();
        out += ")\n";
    }

    // csv rows as the isotopologues come, lightest first; nothing is kept (the antibody's 17.9
    // million rows at coverage 0.9999 take the memory of one nominal mass). Each row is built
    // in a local buffer with std::to_chars and appended once (the albumin at coverage 0.999:
    // 947,005 rows, 62 MB).
    HighResOutcome StreamFineCsv(std::span<const ElementCount> counts, int z) {
        const auto mzOf = [z](double mass) { return z == 0 ? mass : MassToCharge(mass, z); };
        std::vector<char> rows;  // rows built in place, appended to the output 64 KB at a time
        size_t used = 0;
        // the leading fields, zero-padded to 16-byte pieces (copied without a call per row)
        std::vector<char> lead((field.size() / 16 + 1) * 16, '\0');
        std::copy(field.begin(), field.end(), lead.begin());
        const FineSink write = [&](std::span<const FinePeak> peaks) {
            const size_t longest = lead.size() + 2 * 32 + 2 + fine.MaxCompositionLength() + 1;
            if (rows.size() < std::max<size_t>(1 << 16, 2 * longest))
                rows.resize(std::max<size_t>(1 << 16, 2 * longest));
            for (const FinePeak& p : peaks) {
                if (used + longest > rows.size()) {
                    out.append(rows.data(), used);
                    used = 0;
                    flush();
                }
                char* at = rows.data() + used;
                for (size_t done = 0; done < field.size(); done += 16)
                    std::memcpy(at + done, lead.data() + done, 16);
                at += field.size();
                at = std::to_chars(at, at + 32, mzOf(p.mass)).ptr;
                *at++ = ',';
                at = std::to_chars(at, at + 32, p.probability).ptr;
                *at++ = ',';
                at = fine.WriteCompositionOf(p.code, at);
                *at++ = '\n';
                used = static_cast<size_t>(at - rows.data());
            }
            return true;
        };
        const HighResOutcome outcome =
            StreamFineStructure(counts, request.limit, fine, write, error);
        out.append(rows.data(), used);
        return outcome;
    }

    void WriteFine(const std::string& formula, const Ion* ion, int z) {
        const auto peaks = fine.Peaks();
        const auto mzOf = [z](double mass) { return z == 0 ? mass : MassToCharge(mass, z); };
        if (format == "json") {
            JsonHead(formula, ion);
            out += ",\"limit\":{\"";
            out += request.limit.kind == FineLimitKind::Coverage ? "coverage" : "threshold";
            out += "\":";
            AppendJsonNumber(out, request.limit.value);
            out += "},\"total_probability\":";
            AppendJsonNumber(out, fine.TotalProbability());
            out += ",\"isotopologues\":[";
            const char* massKey = ion ? "{\"mz\":" : "{\"mass\":";
            for (size_t i = 0; i < peaks.size(); ++i) {
                if (i > 0) out += ',';
                out += massKey;
                AppendJsonNumber(out, mzOf(peaks[i].mass));
                out += ",\"probability\":";
                AppendJsonNumber(out, peaks[i].probability);
                out += ",\"composition\":\"";
                fine.AppendComposition(i, out);  // digits, letters and blanks only
                out += "\"}";
                if ((i & 0x3FFF) == 0x3FFF) flush();
            }
            out += "]}\n";
        } else {
            const bool table = format == "table";
            if (!table) {
                Title("Fine structure of ", formula, ion);
                out += "Isotopologues: ";
                out += std::to_string(peaks.size());
                out += ", total probability ";
                AppendGeneral(out, fine.TotalProbability(), 10);
                out +=
                    request.limit.kind == FineLimitKind::Coverage ? " (coverage " : " (threshold ";
                AppendGeneral(out, request.limit.value, 10);
                out += ")\n";
            }
            const char* massTitle = ion || z != 0 ? "m/z" : "Mass";
            if (table) {
                out += massTitle;
                out += "\tProbability\tComposition\n";
            } else {
                out += ion || z != 0 ? "         m/z" : "   Mass (Da)";
                out += "       Probability  Composition\n";
            }
            for (size_t i = 0; i < peaks.size(); ++i) {
                const size_t start = out.size();
                AppendFixed(out, mzOf(peaks[i].mass), 6);
                if (table) {
                    out += '\t';
                } else {
                    PadLeft(out, start, 12);
                }
                const size_t probabilityStart = out.size();
                AppendGeneral(out, peaks[i].probability, 6);
                if (table) {
                    out += '\t';
                } else {
                    PadLeft(out, probabilityStart, 18);
                    out += "  ";
                }
                fine.AppendComposition(i, out);
                out += '\n';
                if ((i & 0x3FFF) == 0x3FFF) flush();
            }
            if (!table) out += '\n';
        }
    }

    // "13C2 (71%); 13C 15N (18%)"
    static void AppendParts(std::string& text, const Centroid& c) {
        for (size_t j = 0; j < c.parts.size(); ++j) {
            if (j > 0) text += "; ";
            text += c.parts[j].composition.empty() ? "monoisotopic" : c.parts[j].composition;
            text += " (";
            AppendFixed(text, c.parts[j].share * 100, 0);
            text += "%)";
        }
    }

    void WritePattern(const std::string& formula, const Ion* ion, int z) {
        const bool profile = request.mode == HighResRequest::Mode::Profile;
        if (format == "csv") {
            if (profile) {
                for (size_t i = 0; i < pattern.profileMz.size(); ++i) {
                    out += field;
                    AppendShortest(out, pattern.profileMz[i]);
                    out += ',';
                    AppendShortest(out, pattern.profileIntensity[i]);
                    out += '\n';
                    if ((i & 0x3FFF) == 0x3FFF) flush();
                }
            } else {
                std::string parts;
                for (const Centroid& c : pattern.centroids) {
                    out += field;
                    AppendShortest(out, c.mz);
                    out += ',';
                    AppendShortest(out, c.intensity);
                    out += ',';
                    parts.clear();
                    AppendParts(parts, c);
                    AppendCsvField(out, parts);
                    out += '\n';
                }
            }
            return;
        }
        if (format == "json") {
            JsonHead(formula, ion);
            out += ",\"resolution\":{\"r\":";
            AppendJsonNumber(out, request.power.r);
            out += ",\"reference_mz\":";
            AppendJsonNumber(out, request.power.referenceMz);
            out += ",\"instrument\":\"";
            out += InstrumentId(request.power.instrument);
            out += "\"},\"method\":\"";
            out += pattern.method == ProfileMethod::Binned ? "binned" : "isotopologues";
            out += "\",\"centroids\":[";
            const char* massKey = ion || z != 0 ? "{\"mz\":" : "{\"mass\":";
            for (size_t i = 0; i < pattern.centroids.size(); ++i) {
                const Centroid& c = pattern.centroids[i];
                if (i > 0) out += ',';
                out += massKey;
                AppendJsonNumber(out, c.mz);
                out += ",\"intensity\":";
                AppendJsonNumber(out, c.intensity);
                out += ",\"parts\":[";
                for (size_t j = 0; j < c.parts.size(); ++j) {
                    if (j > 0) out += ',';
                    out += "{\"composition\":";
                    AppendJsonString(out, c.parts[j].composition);
                    out += ",\"share\":";
                    AppendJsonNumber(out, c.parts[j].share);
                    out += '}';
                }
                out += "]}";
            }
            out += ']';
            if (profile) {
                out += ",\"profile\":[";
                for (size_t i = 0; i < pattern.profileMz.size(); ++i) {
                    if (i > 0) out += ',';
                    out += '[';
                    AppendJsonNumber(out, pattern.profileMz[i]);
                    out += ',';
                    AppendJsonNumber(out, pattern.profileIntensity[i]);
                    out += ']';
                }
                out += ']';
            }
            out += "}\n";
            return;
        }
        const bool table = format == "table";
        const char* massTitle = ion || z != 0 ? "m/z" : "Mass";
        if (!table) {
            Title(profile ? "Profile of " : "Centroids of ", formula, ion);
            out += "Resolving power: ";
            AppendGeneral(out, request.power.r, 10);
            if (request.power.instrument != Instrument::Tof) {
                out += " at m/z ";
                AppendGeneral(out, request.power.referenceMz, 10);
            }
            out += " (";
            out += InstrumentId(request.power.instrument);
            out += "), FWHM ";
            AppendGeneral(
                out,
                request.power.FwhmAt(pattern.centroids.empty() ? 0 : pattern.centroids.front().mz),
                4);
            out += " at the first peak\n";
        }
        if (profile) {
            out += table ? std::string(massTitle) + "\tIntensity\n"
                         : std::string(ion || z != 0 ? "         m/z" : "   Mass (Da)") +
                               "   Intensity (%)\n";
            for (size_t i = 0; i < pattern.profileMz.size(); ++i) {
                const size_t start = out.size();
                AppendFixed(out, pattern.profileMz[i], 6);
                if (table)
                    out += '\t';
                else
                    PadLeft(out, start, 12);
                const size_t second = out.size();
                AppendFixed(out, pattern.profileIntensity[i], 6);
                if (!table) PadLeft(out, second, 16);
                out += '\n';
                if ((i & 0x3FFF) == 0x3FFF) flush();
            }
        } else {
            out += table ? std::string(massTitle) + "\tIntensity\tComposition\n"
                         : std::string(ion || z != 0 ? "          m/z" : "    Mass (Da)") +
                               "  Intensity (%)  Composition\n";
            for (const Centroid& c : pattern.centroids) {
                const size_t start = out.size();
                AppendFixed(out, c.mz, 6);
                if (table)
                    out += '\t';
                else
                    PadLeft(out, start, 13);
                const size_t second = out.size();
                AppendFixed(out, c.intensity, 4);
                if (table)
                    out += '\t';
                else {
                    PadLeft(out, second, 15);
                    out += "  ";
                }
                AppendParts(out, c);
                out += '\n';
            }
        }
        if (!table) out += '\n';
    }
};

HighResSession::HighResSession(const HighResRequest& request, const std::string& format,
                               const std::string& charge, bool ions, bool quiet, std::string& out,
                               std::ostream& err, std::function<void()> flush)
    : m_pState(std::make_unique<State>(request, format, charge, ions, out, err, std::move(flush))) {
    m_pState->bQuiet = quiet;
    m_pState->Header();  // csv: the header even when standard input brings no formula
}

HighResSession::~HighResSession() = default;

bool HighResSession::Calculate(const std::string& formula, const Ion* ion) {
    State& s = *m_pState;
    s.messages.Begin(Subject(formula, ion));
    const auto fail = [&] {
        if (s.format == "json") s.JsonError(formula, ion);
        return false;
    };
    std::string typed;
    if (!TypeFormula(formula, typed, s.messages)) return fail();
    int z = s.charge;
    if (ion) {
        std::string composition;
        std::string error;
        std::vector<std::string> dropped;
        if (!IonComposition(*ion, typed, composition, error, &dropped)) {
            s.messages.Show(error, kIonErrorCaption, platform::MessageIcon::Exclamation);
            return fail();
        }
        if (!s.Parse(composition)) return fail();
        z = ion->charge;
        s.NoteDropped(formula, dropped);
    } else if (!s.Parse(typed)) {
        return fail();
    } else {
        s.NoteDropped(formula, s.parsed.Dropped());
    }
    const std::span<const ElementCount> counts = s.parsed.Counts();
    s.field.clear();
    AppendCsvField(s.field, formula);
    s.field += ',';
    if (ion) {
        AppendCsvField(s.field, IonText(*ion));
        s.field += ',';
    }
    const bool streamed = s.request.mode == HighResRequest::Mode::Fine && s.format == "csv";
    HighResOutcome outcome;
    if (streamed) {
        outcome = s.StreamFineCsv(counts, z);  // refusals come before the first row
    } else if (s.request.mode == HighResRequest::Mode::Fine) {
        outcome = ComputeFineStructure(counts, s.request.limit, s.fine, s.error);
    } else {
        outcome = ComputeHighResPattern(counts, z, s.request.power, s.pattern, s.error);
    }
    if (outcome != HighResOutcome::Done) {
        s.messages.Show(s.error, "Formula Error", platform::MessageIcon::Exclamation);
        return fail();
    }
    if (streamed) return true;
    if (s.request.mode == HighResRequest::Mode::Fine) {
        s.WriteFine(formula, ion, z);
        s.fine = FineStructure{};  // a long list is not kept past its output
    } else {
        s.WritePattern(formula, ion, z);
    }
    return true;
}

}  // namespace quarvex::cli
