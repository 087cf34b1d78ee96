// SPDX-License-Identifier: MIT
#include "cli/high_res_output.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include "app/quarvex_dlg_core.h"
#include "cli/headless_dialog.h"
#include "cli/molecule.h"
#include "cli/output.h"
#include "cli/summary_output.h"
#include "engine/centroids.h"
#include "engine/formula.h"
#include "engine/numbers.h"
#include "engine/peak_identity.h"

namespace quarvex::cli {

namespace {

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

// One run's formulas at high resolution, in the run's format. `flush` is called between rows
// so that a long listing is written out as it goes rather than held.
class HighResWriter final : public FormulaWriter {
  public:
    HighResWriter(const CliOptions& options, std::string& out, std::ostream& err,
                  std::function<void()> flush)
        : m_request(options.highRes),
          m_fMinIntensity(options.minIntensity),
          m_bStrict(options.bStrict),
          m_format(options.format),
          m_strOut(out),
          m_err(err),
          m_messages(err),
          m_flush(std::move(flush)),
          m_bIons(!options.ions.empty()),
          m_nCharge(options.charge),
          m_bQuiet(options.bQuiet),
          m_bMarks(options.bMarkPeaks),
          m_molecule(options.molecule),
          m_text(options.molecule) {
        Header();  // csv: the header even when standard input brings no formula
    }

    bool Write(const std::string& formula, const Ion* ion) override;

  private:
    // Reads `text` (typed, or an ion's composition) into m_formula. False, with the messages
    // shown, for a formula that fails or has 50 counts or more ("Formula too long").
    bool Parse(const std::string& text) {
        m_formula.Read(text);
        const auto show = [this](std::string_view message) {
            m_messages.Show(message, kFormulaErrorCaption, platform::MessageIcon::None);
        };
        if (m_formula.TooLong()) show(kFormulaTooLongText);
        if (!m_formula.Ok()) show(FormulaErrorText(m_formula.Error()));
        return m_formula.Ok() && !m_formula.TooLong();
    }

    void Header() {
        if (m_bHeaderDone || m_format != OutputFormat::Csv) return;
        m_bHeaderDone = true;
        m_strOut += "formula,";
        if (m_molecule.bSequence) m_strOut += "expanded,mass_delta,";
        if (m_bIons) m_strOut += "ion,";
        if (!m_molecule.labelling.Empty()) m_strOut += "labelled,";
        m_strOut += m_bIons ? "mz," : "mass,";
        switch (m_request.kind) {
            case HighResRequest::Kind::Fine:
                m_strOut +=
                    m_bMarks ? "probability,composition,peak\n" : "probability,composition\n";
                break;
            case HighResRequest::Kind::Centroids:
                m_strOut += m_bMarks ? "intensity,composition,peak\n" : "intensity,composition\n";
                break;
            default:
                m_strOut += "intensity\n";
                break;
        }
    }

    // json: "formula", then "ion" and "z" or "charge", then "expanded".
    void JsonHead(const std::string& formula, const Ion* ion) {
        m_strOut += "{\"formula\":";
        AppendJsonString(m_strOut, formula);
        if (ion) {
            m_strOut += ",\"ion\":";
            AppendJsonString(m_strOut, IonText(*ion));
            m_strOut += ",\"z\":";
            m_strOut += std::to_string(ion->charge);
        } else {
            m_strOut += ",\"charge\":\"";
            m_strOut += ChargeName(m_nCharge);
            m_strOut += '"';
        }
        m_strOut += ",\"expanded\":";
        AppendJsonString(m_strOut, m_formula.Expanded());
        if (m_molecule.bSequence) {
            m_strOut += ",\"sequence_formula\":";
            AppendJsonString(m_strOut, m_text.Formula());
            m_strOut += ",\"mass_delta\":";
            AppendJsonNumber(m_strOut, m_text.MassDelta());
        }
        if (!m_molecule.labelling.Empty()) {
            m_strOut += ",\"labelled\":";
            AppendJsonString(m_strOut, m_labelled.Description());
        }
    }

    // report: what was labelled and the sequence's formula, a line each after the title;
    // table: the same as lines before the column titles.
    void MoleculeLines() {
        if (!m_molecule.labelling.Empty()) {
            m_strOut += "Labelled: ";
            m_strOut += m_labelled.Description();
            m_strOut += '\n';
        }
        if (m_molecule.bSequence) {
            m_strOut += "Sequence: ";
            m_strOut += m_text.Formula();
            if (m_text.HasMassDelta()) {
                m_strOut += ", ";
                m_strOut += MassDeltaText(m_text.MassDelta());
                m_strOut += " (applied to every mass)";
            }
            m_strOut += '\n';
        }
    }

    // --mark-peaks: json's "peak" of a marked peak, csv's last column, the report's and the
    // table's Peak column.
    void AppendJsonMark(std::ptrdiff_t index) {
        if (!m_bMarks) return;
        const std::string text = PeakMarkText(m_marks, index);
        if (text.empty()) return;
        m_strOut += ",\"peak\":";
        AppendJsonString(m_strOut, text);
    }

    void JsonError(const std::string& formula, const Ion* ion, const std::string& message = {}) {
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

    // report: a title for each formula
    void Title(const char* what, const std::string& formula, const Ion* ion) {
        m_strOut += what;
        m_strOut += formula;
        if (ion) {
            m_strOut += ' ';
            m_strOut += IonText(*ion);
        } else if (m_nCharge != 0) {
            m_strOut += m_nCharge > 0 ? " +" : " -";
        }
        m_strOut += " (";
        m_strOut += m_formula.Expanded();
        m_strOut += ")\n";
        MoleculeLines();
    }

    // csv rows as the isotopologues come, lightest first; nothing is kept (the antibody's 17.9
    // million rows at coverage 0.9999 take the memory of one nominal mass). Each row is built
    // in a local buffer with std::to_chars and appended once (the albumin at coverage 0.999:
    // 947,005 rows, 62 MB).
    HighResOutcome StreamFineCsv(std::span<const ElementCount> counts, int z,
                                 const IsotopeTable& table) {
        const double shift = m_fShift;
        const auto mzOf = [z, shift](double mass) {
            return (z == 0 ? mass : MassToCharge(mass, z)) + shift;
        };
        std::vector<char> rows;  // rows built in place, appended to the output 64 KB at a time
        size_t used = 0;
        // the leading fields, zero-padded to 16-byte pieces (copied without a call per row)
        std::vector<char> lead((m_strField.size() / 16 + 1) * 16, '\0');
        std::copy(m_strField.begin(), m_strField.end(), lead.begin());
        const FineSink write = [&](std::span<const FinePeak> peaks) {
            const size_t longest = lead.size() + 2 * 32 + 2 + m_fine.MaxCompositionLength() + 1;
            if (rows.size() < std::max<size_t>(1 << 16, 2 * longest))
                rows.resize(std::max<size_t>(1 << 16, 2 * longest));
            for (const FinePeak& p : peaks) {
                if (used + longest > rows.size()) {
                    m_strOut.append(rows.data(), used);
                    used = 0;
                    m_flush();
                }
                char* at = rows.data() + used;
                for (size_t done = 0; done < m_strField.size(); done += 16)
                    std::memcpy(at + done, lead.data() + done, 16);
                at += m_strField.size();
                at = std::to_chars(at, at + 32, mzOf(p.mass)).ptr;
                *at++ = ',';
                at = std::to_chars(at, at + 32, p.probability).ptr;
                *at++ = ',';
                at = m_fine.WriteCompositionOf(p.code, at);
                *at++ = '\n';
                used = static_cast<size_t>(at - rows.data());
            }
            return true;
        };
        const HighResOutcome outcome = StreamFineStructure(
            counts, m_request.limit, m_fine, write, m_strError, {}, FineOrder::ByMass, table);
        m_strOut.append(rows.data(), used);
        return outcome;
    }

    void WriteFine(const std::string& formula, const Ion* ion, int z) {
        const auto peaks = m_fine.Peaks();
        const double shift = m_fShift;
        const auto mzOf = [z, shift](double mass) {
            return (z == 0 ? mass : MassToCharge(mass, z)) + shift;
        };
        if (m_bMarks) m_marks = MarkFineStructure(m_fine);
        if (m_format == OutputFormat::Csv) {  // with --mark-peaks: the list whole, then marked
            for (size_t i = 0; i < peaks.size(); ++i) {
                m_strOut += m_strField;
                AppendShortest(m_strOut, mzOf(peaks[i].mass));
                m_strOut += ',';
                AppendShortest(m_strOut, peaks[i].probability);
                m_strOut += ',';
                m_fine.AppendComposition(i, m_strOut);
                m_strOut += ',';
                AppendCsvField(m_strOut, PeakMarkText(m_marks, static_cast<std::ptrdiff_t>(i)));
                m_strOut += '\n';
                if ((i & 0x3FFF) == 0x3FFF) m_flush();
            }
            return;
        }
        if (m_format == OutputFormat::Json) {
            JsonHead(formula, ion);
            m_strOut += ",\"limit\":{\"";
            m_strOut += m_request.limit.kind == FineLimitKind::Coverage ? "coverage" : "threshold";
            m_strOut += "\":";
            AppendJsonNumber(m_strOut, m_request.limit.value);
            m_strOut += "},\"total_probability\":";
            AppendJsonNumber(m_strOut, m_fine.TotalProbability());
            m_strOut += ",\"isotopologues\":[";
            const char* massKey = ion ? "{\"mz\":" : "{\"mass\":";
            for (size_t i = 0; i < peaks.size(); ++i) {
                if (i > 0) m_strOut += ',';
                m_strOut += massKey;
                AppendJsonNumber(m_strOut, mzOf(peaks[i].mass));
                m_strOut += ",\"probability\":";
                AppendJsonNumber(m_strOut, peaks[i].probability);
                m_strOut += ",\"composition\":\"";
                m_fine.AppendComposition(i, m_strOut);  // digits, letters and blanks only
                m_strOut += '"';
                AppendJsonMark(static_cast<std::ptrdiff_t>(i));
                m_strOut += '}';
                if ((i & 0x3FFF) == 0x3FFF) m_flush();
            }
            m_strOut += "]}\n";
        } else {
            const bool table = m_format == OutputFormat::Table;
            if (!table) {
                Title("Fine structure of ", formula, ion);
                m_strOut += "Isotopologues: ";
                m_strOut += std::to_string(peaks.size());
                m_strOut += ", total probability ";
                AppendGeneral(m_strOut, m_fine.TotalProbability(), 10);
                m_strOut += m_request.limit.kind == FineLimitKind::Coverage ? " (coverage "
                                                                            : " (threshold ";
                AppendGeneral(m_strOut, m_request.limit.value, 10);
                m_strOut += ")\n";
            }
            const char* massTitle = ion || z != 0 ? "m/z" : "Mass";
            if (table) {
                MoleculeLines();
                m_strOut += massTitle;
                m_strOut += m_bMarks ? "\tProbability\tComposition\tPeak\n"
                                     : "\tProbability\tComposition\n";
            } else {
                m_strOut += ion || z != 0 ? "         m/z" : "   Mass (Da)";
                m_strOut += m_bMarks ? "       Probability  Composition  [Peak]\n"
                                     : "       Probability  Composition\n";
            }
            for (size_t i = 0; i < peaks.size(); ++i) {
                const size_t start = m_strOut.size();
                AppendFixed(m_strOut, mzOf(peaks[i].mass), 6);
                if (table) {
                    m_strOut += '\t';
                } else {
                    PadLeft(m_strOut, start, 12);
                }
                const size_t probabilityStart = m_strOut.size();
                AppendGeneral(m_strOut, peaks[i].probability, 6);
                if (table) {
                    m_strOut += '\t';
                } else {
                    PadLeft(m_strOut, probabilityStart, 18);
                    m_strOut += "  ";
                }
                m_fine.AppendComposition(i, m_strOut);
                AppendTextMark(table, static_cast<std::ptrdiff_t>(i));
                m_strOut += '\n';
                if ((i & 0x3FFF) == 0x3FFF) m_flush();
            }
            if (!table) m_strOut += '\n';
        }
    }

    // The table's Peak column; in the report the marks in brackets after the composition
    // ("  [monoisotopic, most abundant]"), nothing for a peak without one.
    void AppendTextMark(bool table, std::ptrdiff_t index) {
        if (!m_bMarks) return;
        const std::string text = PeakMarkText(m_marks, index);
        if (table) {
            m_strOut += '\t';
            m_strOut += text;
        } else if (!text.empty()) {
            m_strOut += "  [";
            m_strOut += text;
            m_strOut += ']';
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
        const bool profile = m_request.kind == HighResRequest::Kind::Profile;
        if (m_format == OutputFormat::Csv) {
            if (profile) {
                for (size_t i = 0; i < m_pattern.profileMz.size(); ++i) {
                    m_strOut += m_strField;
                    AppendShortest(m_strOut, m_pattern.profileMz[i]);
                    m_strOut += ',';
                    AppendShortest(m_strOut, m_pattern.profileIntensity[i]);
                    m_strOut += '\n';
                    if ((i & 0x3FFF) == 0x3FFF) m_flush();
                }
            } else {
                std::string parts;
                for (size_t i = 0; i < m_pattern.centroids.size(); ++i) {
                    const Centroid& c = m_pattern.centroids[i];
                    m_strOut += m_strField;
                    AppendShortest(m_strOut, c.mz);
                    m_strOut += ',';
                    AppendShortest(m_strOut, c.intensity);
                    m_strOut += ',';
                    parts.clear();
                    AppendParts(parts, c);
                    AppendCsvField(m_strOut, parts);
                    if (m_bMarks) {
                        m_strOut += ',';
                        AppendCsvField(m_strOut,
                                       PeakMarkText(m_marks, static_cast<std::ptrdiff_t>(i)));
                    }
                    m_strOut += '\n';
                }
            }
            return;
        }
        if (m_format == OutputFormat::Json) {
            JsonHead(formula, ion);
            m_strOut += ",\"resolution\":{\"r\":";
            AppendJsonNumber(m_strOut, m_request.power.r);
            m_strOut += ",\"reference_mz\":";
            AppendJsonNumber(m_strOut, m_request.power.referenceMz);
            m_strOut += ",\"instrument\":\"";
            m_strOut += InstrumentId(m_request.power.instrument);
            m_strOut += "\"},\"method\":\"";
            m_strOut += m_pattern.method == ProfileMethod::Binned ? "binned" : "isotopologues";
            m_strOut += "\",\"centroids\":[";
            const char* massKey = ion || z != 0 ? "{\"mz\":" : "{\"mass\":";
            for (size_t i = 0; i < m_pattern.centroids.size(); ++i) {
                const Centroid& c = m_pattern.centroids[i];
                if (i > 0) m_strOut += ',';
                m_strOut += massKey;
                AppendJsonNumber(m_strOut, c.mz);
                m_strOut += ",\"intensity\":";
                AppendJsonNumber(m_strOut, c.intensity);
                m_strOut += ",\"parts\":[";
                for (size_t j = 0; j < c.parts.size(); ++j) {
                    if (j > 0) m_strOut += ',';
                    m_strOut += "{\"composition\":";
                    AppendJsonString(m_strOut, c.parts[j].composition);
                    m_strOut += ",\"share\":";
                    AppendJsonNumber(m_strOut, c.parts[j].share);
                    m_strOut += '}';
                }
                m_strOut += ']';
                AppendJsonMark(static_cast<std::ptrdiff_t>(i));
                m_strOut += '}';
            }
            m_strOut += ']';
            if (profile) {
                m_strOut += ",\"profile\":[";
                for (size_t i = 0; i < m_pattern.profileMz.size(); ++i) {
                    if (i > 0) m_strOut += ',';
                    m_strOut += '[';
                    AppendJsonNumber(m_strOut, m_pattern.profileMz[i]);
                    m_strOut += ',';
                    AppendJsonNumber(m_strOut, m_pattern.profileIntensity[i]);
                    m_strOut += ']';
                }
                m_strOut += ']';
            }
            m_strOut += "}\n";
            return;
        }
        const bool table = m_format == OutputFormat::Table;
        const char* massTitle = ion || z != 0 ? "m/z" : "Mass";
        if (table) MoleculeLines();
        if (!table) {
            Title(profile ? "Profile of " : "Centroids of ", formula, ion);
            m_strOut += "Resolving power: ";
            AppendGeneral(m_strOut, m_request.power.r, 10);
            if (m_request.power.instrument != Instrument::Tof) {
                m_strOut += " at m/z ";
                AppendGeneral(m_strOut, m_request.power.referenceMz, 10);
            }
            m_strOut += " (";
            m_strOut += InstrumentId(m_request.power.instrument);
            m_strOut += "), FWHM ";
            AppendGeneral(m_strOut,
                          m_request.power.FwhmAt(
                              m_pattern.centroids.empty() ? 0 : m_pattern.centroids.front().mz),
                          4);
            m_strOut += " at the first peak\n";
        }
        if (profile) {
            m_strOut += table ? std::string(massTitle) + "\tIntensity\n"
                              : std::string(ion || z != 0 ? "         m/z" : "   Mass (Da)") +
                                    "   Intensity (%)\n";
            for (size_t i = 0; i < m_pattern.profileMz.size(); ++i) {
                const size_t start = m_strOut.size();
                AppendFixed(m_strOut, m_pattern.profileMz[i], 6);
                if (table)
                    m_strOut += '\t';
                else
                    PadLeft(m_strOut, start, 12);
                const size_t second = m_strOut.size();
                AppendFixed(m_strOut, m_pattern.profileIntensity[i], 6);
                if (!table) PadLeft(m_strOut, second, 16);
                m_strOut += '\n';
                if ((i & 0x3FFF) == 0x3FFF) m_flush();
            }
        } else {
            m_strOut += table ? std::string(massTitle) + "\tIntensity\tComposition"
                              : std::string(ion || z != 0 ? "          m/z" : "    Mass (Da)") +
                                    "  Intensity (%)  Composition";
            if (m_bMarks) m_strOut += table ? "\tPeak" : "  [Peak]";
            m_strOut += '\n';
            for (size_t i = 0; i < m_pattern.centroids.size(); ++i) {
                const Centroid& c = m_pattern.centroids[i];
                const size_t start = m_strOut.size();
                AppendFixed(m_strOut, c.mz, 6);
                if (table)
                    m_strOut += '\t';
                else
                    PadLeft(m_strOut, start, 13);
                const size_t second = m_strOut.size();
                AppendFixed(m_strOut, c.intensity, 4);
                if (table)
                    m_strOut += '\t';
                else {
                    PadLeft(m_strOut, second, 15);
                    m_strOut += "  ";
                }
                AppendParts(m_strOut, c);
                AppendTextMark(table, static_cast<std::ptrdiff_t>(i));
                m_strOut += '\n';
            }
        }
        if (!table) m_strOut += '\n';
    }

    HighResRequest m_request;
    double m_fMinIntensity;  // --min-intensity; negative: every centroid
    bool m_bStrict;          // --strict
    OutputFormat m_format;
    std::string& m_strOut;
    std::ostream& m_err;
    StderrMessageBoxes m_messages;
    std::function<void()> m_flush;
    bool m_bIons;
    ChargeState m_nCharge;
    bool m_bQuiet;
    bool m_bHeaderDone = false;
    bool m_bMarks;
    const MoleculeOptions& m_molecule;
    MoleculeText m_text;
    LabelledFormula m_labelled;  // the molecule's labels, when the run has any
    double m_fShift = 0;         // a sequence's mass delta on the output's axis
    PeakMarks m_marks;

    Formula m_formula;  // the formula last read
    FineStructure m_fine;
    HighResPattern m_pattern;
    std::string m_strField;  // the leading csv fields of a formula
    std::string m_strError;
};

bool HighResWriter::Write(const std::string& formula, const Ion* ion) {
    m_messages.Begin(Subject(formula, ion));
    const auto fail = [&] {
        if (m_format == OutputFormat::Json) JsonError(formula, ion);
        return false;
    };
    // A sequence has no lenient reading to refuse: what does not read fails anyway.
    std::string refusal;
    if (m_bStrict && !m_molecule.bSequence && StrictRefuses(formula, m_err, refusal)) {
        if (m_format == OutputFormat::Json) JsonError(formula, ion, refusal);
        return false;
    }
    if (!m_text.Read(formula, m_messages)) return fail();
    const std::string& typed = m_text.Formula();
    int z = m_nCharge;
    if (ion) {
        std::string composition;
        std::string error;
        std::vector<std::string> dropped;
        if (!IonComposition(*ion, typed, composition, error, &dropped)) {
            m_messages.Show(error, kIonErrorCaption, platform::MessageIcon::Exclamation);
            return fail();
        }
        if (!Parse(composition)) return fail();
        z = ion->charge;
        if (!m_bQuiet) ShowNotes(m_err, formula, MoleculeNotes(m_text, formula, dropped));
    } else if (!Parse(typed)) {
        return fail();
    } else if (!m_bQuiet) {
        ShowNotes(m_err, formula, MoleculeNotes(m_text, formula, m_formula.Dropped()));
    }
    std::span<const ElementCount> counts = m_formula.Counts();
    const IsotopeTable* table = &IsotopeTable::BuiltIn();
    if (m_molecule.Labelled()) {
        std::string error;
        if (!LabelMolecule(m_molecule, typed, ion, counts, m_labelled, error)) {
            m_messages.Show(error, kLabelErrorCaption, platform::MessageIcon::Exclamation);
            return fail();
        }
        counts = m_labelled.Counts();
        table = &m_labelled.Table();
    }
    m_fShift = m_text.MassDeltaOn(ion);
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
        AppendCsvField(m_strField, m_labelled.Description());
        m_strField += ',';
    }
    const bool fine = m_request.kind == HighResRequest::Kind::Fine;
    const bool streamed = fine && m_format == OutputFormat::Csv && !m_bMarks;
    HighResOutcome outcome;
    if (streamed) {
        outcome = StreamFineCsv(counts, z, *table);  // refusals come before the first row
    } else if (fine) {
        outcome = ComputeFineStructure(counts, m_request.limit, m_fine, m_strError, {}, *table);
    } else {
        outcome =
            ComputeHighResPattern(counts, z, m_request.power, m_pattern, m_strError, {}, *table);
        if (outcome == HighResOutcome::Done) {
            if (m_bMarks) {
                m_marks = MarkCentroids(m_pattern.centroids, counts, z, m_request.power, *table);
            }
            if (m_fShift != 0) {
                for (Centroid& c : m_pattern.centroids) c.mz += m_fShift;
                for (double& mz : m_pattern.profileMz) mz += m_fShift;
            }
        }
    }
    if (outcome != HighResOutcome::Done) {
        m_messages.Show(m_strError, "Formula Error", platform::MessageIcon::Exclamation);
        return fail();
    }
    if (streamed) return true;
    if (fine) {
        WriteFine(formula, ion, z);
        m_fine = FineStructure{};  // a long list is not kept past its output
    } else {
        // --min-intensity: the centroids below it are not shown (intensities in % of the
        // tallest, which stays).
        // The marks were placed on every centroid (a hidden one may be nearest an anchor):
        // they follow the centroids kept, and a hidden centroid's mark is not shown.
        if (m_fMinIntensity >= 0 && m_request.kind == HighResRequest::Kind::Centroids) {
            std::vector<std::ptrdiff_t> kept(m_pattern.centroids.size(), -1);
            std::ptrdiff_t next = 0;
            for (size_t i = 0; i < kept.size(); ++i) {
                if (m_pattern.centroids[i].intensity >= m_fMinIntensity) kept[i] = next++;
            }
            for (std::ptrdiff_t* mark :
                 {&m_marks.lightest, &m_marks.monoisotopic, &m_marks.mostAbundant}) {
                if (*mark >= 0) *mark = kept[static_cast<size_t>(*mark)];
            }
            std::erase_if(m_pattern.centroids,
                          [&](const Centroid& c) { return c.intensity < m_fMinIntensity; });
        }
        WritePattern(formula, ion, z);
    }
    return true;
}

}  // namespace

Outcome RunHighRes(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    if (options.format == OutputFormat::Summary) return RunSummary(options, in, out, err);
    return RunTextOutput(
        options, in, out, err,
        [&](std::string& text, std::ostream& messages, const std::function<void()>& flush) {
            return std::make_unique<HighResWriter>(options, text, messages, flush);
        });
}

}  // namespace quarvex::cli
