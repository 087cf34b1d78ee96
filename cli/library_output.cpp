// SPDX-License-Identifier: MIT
#include "cli/library_output.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/headless_dialog.h"
#include "cli/molecule.h"
#include "cli/output.h"
#include "engine/centroids.h"
#include "engine/formula.h"
#include "engine/numbers.h"
#include "engine/peak_identity.h"
#include "engine/unit_pattern.h"

namespace quarvex::cli {

namespace {

// A row of the compound list may be long (a protein sequence), but not without end.
constexpr size_t kMaxLineBytes = 1 << 20;

// Reads one line (without its '\n') into `line`, keeping at most kMaxLineBytes + 1 bytes of
// it: a longer line is read to its end but not held (`line` then says it is too long). False
// at the end of the input with nothing read.
bool ReadLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    while (true) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n') return true;
        if (line.size() <= kMaxLineBytes) line += static_cast<char>(c);
    }
}

// Splits one csv line (RFC 4180 quoting, no line breaks inside a field). False for a quote
// that is not closed or text after a closing quote.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    size_t i = 0;
    while (true) {
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (true) {
                if (i >= line.size()) return false;
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < line.size() && line[i] != ',') return false;
        } else {
            const size_t comma = line.find(',', i);
            field.assign(line.substr(
                i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
            i = comma == std::string_view::npos ? line.size() : comma;
        }
        // Blanks around an unquoted value are not part of it.
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!field.empty() && blank(field.back())) field.pop_back();
        const auto first = std::find_if_not(field.begin(), field.end(), blank);
        field.erase(field.begin(), first);
        fields.push_back(field);
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The columns the header names; -1 where there is none.
struct Columns {
    int name = -1;      // name, compound, id
    int formula = -1;   // formula
    int sequence = -1;  // sequence, peptide
    int kind = -1;      // type, kind: formula, peptide, dna or rna for the row
    int ions = -1;      // ion, ions, adduct, adducts, precursor_type
};

std::string ReadHeader(const std::vector<std::string>& fields, Columns& columns) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string name = Lower(fields[i]);
        int* column = nullptr;
        if (name == "name" || name == "compound" || name == "id") column = &columns.name;
        if (name == "formula") column = &columns.formula;
        if (name == "sequence" || name == "peptide") column = &columns.sequence;
        if (name == "type" || name == "kind") column = &columns.kind;
        if (name == "ion" || name == "ions" || name == "adduct" || name == "adducts" ||
            name == "precursor_type") {
            column = &columns.ions;
        }
        if (column == nullptr) continue;  // other columns are the user's own
        if (*column >= 0) return "the header names the column \"" + fields[i] + "\" twice";
        *column = static_cast<int>(i);
    }
    if (columns.formula < 0 && columns.sequence < 0) {
        return "the header names no formula or sequence column (accepted: name, formula, "
               "sequence, type, ion)";
    }
    return {};
}

// One compound as one ion, calculated: its peaks and precursor m/z.
struct LibraryEntry {
    std::string name;
    std::string formula;  // the molecule's formula: as given, or the sequence's Hill formula
    std::string ion;      // "[M+H]+"; "" for the neutral molecule
    int z = 0;
    double precursor = 0;  // the monoisotopic m/z (Da for the neutral molecule)
    std::vector<std::pair<double, double>> peaks;  // m/z, intensity in % of the tallest
    // The intensities are single precision (unit patterns): written as floats, "60.177017".
    bool bSingle = false;
};

void AppendIntensity(std::string& out, const LibraryEntry& entry, double intensity) {
    if (entry.bSingle) {
        AppendShortest(out, static_cast<float>(intensity));
    } else {
        AppendShortest(out, intensity);
    }
}

class LibraryWriter {
  public:
    LibraryWriter(const CliOptions& options, std::string& out)
        : m_options(options),
          m_molecule(options.molecule),
          m_out(out),
          m_fLimit(ReadIntensityLimit(options.limit.c_str())) {
        if (m_molecule.Labelled())
            m_calculator.SetIsotopes(m_molecule.isotopes, m_molecule.labelling);
        if (m_options.format == OutputFormat::Csv) {
            m_out += "name,formula,ion,precursor_mz,mz,intensity\n";
        }
    }

    // Calculates `text` (a formula, or a sequence of `kind`) as `ion` (null: the molecule).
    bool Calculate(const std::string& text, const SequenceOptions* sequence, const Ion* ion,
                   LibraryEntry& entry, std::string& error) {
        std::string formula = text;
        double delta = 0;
        if (sequence) {
            SequenceComposition composition;
            if (!ParseSequence(text, *sequence, composition, error)) return false;
            formula = composition.formula;
            delta = composition.massDelta;
        }
        entry.formula = formula;
        entry.ion = ion ? IonText(*ion) : std::string();
        entry.z = ion ? ion->charge : 0;
        entry.peaks.clear();
        entry.bSingle = m_options.highRes.kind != HighResRequest::Kind::Centroids;
        const double shift = ion ? delta * ion->multiplier / std::abs(ion->charge) : delta;
        if (m_options.highRes.kind != HighResRequest::Kind::Centroids) {
            const bool ok = ion ? m_calculator.Calculate(formula, *ion, m_fLimit, m_result)
                                : m_calculator.Calculate(formula, m_fLimit, kNeutral, m_result);
            if (!ok) {
                error =
                    m_result.messages.empty() ? "not calculated" : m_result.messages.back().text;
                return false;
            }
            entry.precursor = m_result.weights.monoisotopic + shift;
            for (const UnitPeak& peak : m_result.peaks) {
                if (peak.intensity < m_options.minIntensity) continue;  // --min-intensity
                entry.peaks.emplace_back(peak.mass + shift, peak.intensity);
            }
            return true;
        }
        std::string composition = formula;
        if (ion && !IonComposition(*ion, formula, composition, error)) return false;
        m_formula.Read(composition);
        if (!m_formula.Ok()) {
            error = std::string(FormulaErrorText(m_formula.Error()));
            return false;
        }
        if (m_formula.TooLong()) {
            error = std::string(kFormulaTooLongText);
            return false;
        }
        std::span<const ElementCount> counts = m_formula.Counts();
        const IsotopeTable* table = &IsotopeTable::BuiltIn();
        if (m_molecule.Labelled()) {
            if (!LabelMolecule(m_molecule, formula, ion, counts, m_labelled, error)) return false;
            counts = m_labelled.Counts();
            table = &m_labelled.Table();
        }
        if (ComputeHighResPattern(counts, entry.z, m_options.highRes.power, m_pattern, error, {},
                                  *table) != HighResOutcome::Done) {
            return false;
        }
        entry.precursor = AnchorMasses(counts, entry.z, *table).monoisotopic + shift;
        for (const Centroid& c : m_pattern.centroids) {
            if (c.intensity < m_options.minIntensity) continue;  // --min-intensity
            entry.peaks.emplace_back(c.mz + shift, c.intensity);
        }
        return true;
    }

    void Write(const LibraryEntry& entry) {
        switch (m_options.format) {
            case OutputFormat::Mgf:
                WriteMgf(entry);
                break;
            case OutputFormat::Csv:
                WriteCsv(entry);
                break;
            default:
                WriteMsp(entry);
                break;
        }
    }

  private:
    // "2+", "1-" as MGF's CHARGE writes it.
    static std::string ChargeText(int z) {
        return std::to_string(std::abs(z)) + (z < 0 ? "-" : "+");
    }

    // NIST MSP, as MS-DIAL, MZmine and NIST MS Search read it: the fields, "Num Peaks: N",
    // then a peak a line ("m/z intensity"), and a blank line between records.
    void WriteMsp(const LibraryEntry& entry) {
        m_out += "Name: ";
        m_out += entry.name;
        m_out += "\nFormula: ";
        m_out += entry.formula;
        if (!entry.ion.empty()) {
            m_out += "\nPrecursor_type: ";
            m_out += entry.ion;
            m_out += "\nIon_mode: ";
            m_out += entry.z > 0 ? 'P' : 'N';
            m_out += "\nCharge: ";
            m_out += std::to_string(entry.z);
        }
        m_out += "\nPrecursorMZ: ";
        AppendShortest(m_out, entry.precursor);
        m_out += "\nComments: \"isotope pattern";
        if (m_options.highRes.kind == HighResRequest::Kind::Centroids) {
            m_out += ", centroids at R = ";
            AppendShortest(m_out, m_options.highRes.power.r);
        }
        m_out += "\"\nNum Peaks: ";
        m_out += std::to_string(entry.peaks.size());
        m_out += '\n';
        for (const auto& [mz, intensity] : entry.peaks) {
            AppendShortest(m_out, mz);
            m_out += ' ';
            AppendIntensity(m_out, entry, intensity);
            m_out += '\n';
        }
        m_out += '\n';
    }

    // Mascot generic format: BEGIN IONS, the keys, a peak a line, END IONS.
    void WriteMgf(const LibraryEntry& entry) {
        m_out += "BEGIN IONS\nTITLE=";
        m_out += entry.name;
        if (!entry.ion.empty()) {
            m_out += ' ';
            m_out += entry.ion;
        }
        m_out += "\nPEPMASS=";
        AppendShortest(m_out, entry.precursor);
        if (entry.z != 0) {
            m_out += "\nCHARGE=";
            m_out += ChargeText(entry.z);
        }
        m_out += "\nNAME=";
        m_out += entry.name;
        m_out += "\nFORMULA=";
        m_out += entry.formula;
        if (!entry.ion.empty()) {
            m_out += "\nADDUCT=";
            m_out += entry.ion;
        }
        m_out += '\n';
        for (const auto& [mz, intensity] : entry.peaks) {
            AppendShortest(m_out, mz);
            m_out += ' ';
            AppendIntensity(m_out, entry, intensity);
            m_out += '\n';
        }
        m_out += "END IONS\n\n";
    }

    void WriteCsv(const LibraryEntry& entry) {
        m_field.clear();
        AppendCsvField(m_field, entry.name);
        m_field += ',';
        AppendCsvField(m_field, entry.formula);
        m_field += ',';
        AppendCsvField(m_field, entry.ion);
        m_field += ',';
        AppendShortest(m_field, entry.precursor);
        m_field += ',';
        for (const auto& [mz, intensity] : entry.peaks) {
            m_out += m_field;
            AppendShortest(m_out, mz);
            m_out += ',';
            AppendIntensity(m_out, entry, intensity);
            m_out += '\n';
        }
    }

    const CliOptions& m_options;
    const MoleculeOptions& m_molecule;
    std::string& m_out;
    float m_fLimit;
    UnitCalculator m_calculator;
    UnitResult m_result;
    Formula m_formula;
    LabelledFormula m_labelled;
    HighResPattern m_pattern;
    std::string m_field;
};

// A row's name or text for the output: one line, no control characters (an MSP field ends
// at the line).
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

// The ions of a row: its cell, ';' or ',' between them; else --ion; else the molecule.
bool RowIons(const std::string& cell, const std::vector<Ion>& given, std::vector<Ion>& ions,
             std::string& error) {
    ions.clear();
    if (cell.empty()) {
        ions = given;
        return true;
    }
    std::string_view rest = cell;
    while (true) {
        const size_t cut = rest.find_first_of(";,");
        std::string_view piece = rest.substr(0, cut);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (!piece.empty()) {
            Ion ion;
            if (!ParseIon(piece, ion, error)) {
                error = "ion \"" + std::string(piece) + "\": " + error;
                return false;
            }
            ions.push_back(std::move(ion));
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    return true;
}

}  // namespace

Outcome RunLibrary(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    std::ifstream fileStream;
    std::istream* input = &in;
    if (options.libraryFile != "-") {
        fileStream.open(options.libraryFile, std::ios::binary);
        if (!fileStream) {
            err << options.libraryFile << ": cannot be read\n";
            return Outcome::CalculationFailed;
        }
        input = &fileStream;
    }
    const std::string& path = options.libraryFile;
    OutputSink sink(out, options.output);
    if (!sink.Open(err)) return Outcome::OutputFailed;
    LibraryWriter writer(options, sink.Buffer());
    bool allDone = true;
    const auto fail = [&](long long line, const std::string& message) {
        err << path << ':' << line << ": " << message << '\n';
        allDone = false;
    };
    std::string line;
    std::vector<std::string> fields;
    Columns columns;
    bool header = false;
    long long number = 0;
    std::vector<Ion> ions;
    LibraryEntry entry;
    std::string error;
    while (ReadLine(*input, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a UTF-8 BOM
        if (line.size() > kMaxLineBytes) {
            fail(number, "the line is longer than 1 MB");
            continue;
        }
        if (line.find_first_not_of(" \t,") == std::string::npos) continue;  // blank
        if (!SplitCsvLine(line, fields)) {
            fail(number, "a quoted field is not closed, or text follows its closing quote");
            continue;
        }
        if (!header) {
            header = true;
            if (const std::string problem = ReadHeader(fields, columns); !problem.empty()) {
                fail(number, problem);
                break;
            }
            continue;
        }
        const auto cell = [&](int column) {
            return column >= 0 && static_cast<size_t>(column) < fields.size()
                       ? fields[static_cast<size_t>(column)]
                       : std::string();
        };
        // The row's molecule: the sequence column, else the formula; the type column (or
        // --peptide, --dna, --rna) says what a sequence is.
        std::string text = cell(columns.sequence);
        bool isSequence = !text.empty() || options.molecule.bSequence;
        if (text.empty()) text = cell(columns.formula);
        SequenceOptions sequence = options.molecule.sequence;
        const std::string kind = Lower(cell(columns.kind));
        if (kind == "formula") {
            isSequence = false;
        } else if (kind == "peptide" || kind == "protein") {
            isSequence = true;
            sequence.kind = SequenceKind::Peptide;
        } else if (kind == "dna" || kind == "rna") {
            isSequence = true;
            sequence.kind = kind == "dna" ? SequenceKind::Dna : SequenceKind::Rna;
        } else if (!kind.empty()) {
            fail(number, "type \"" + cell(columns.kind) + "\" is not formula, peptide, dna or rna");
            continue;
        }
        if (text.empty()) {
            fail(number, "no formula or sequence");
            continue;
        }
        if (!isSequence && text.size() > 1024) {
            fail(number, "the formula is longer than 1024 characters");
            continue;
        }
        if (!RowIons(cell(columns.ions), options.ions, ions, error)) {
            fail(number, error);
            continue;
        }
        // A formula's notes (a dropped symbol, digits joined into one count) under its line;
        // --strict makes such a row fail.
        if (!isSequence) {
            const std::vector<std::string> notes = FormulaNotes(text, {});
            if (options.bStrict && !notes.empty()) {
                for (const std::string& note : notes) fail(number, note + " (--strict)");
                continue;
            }
            if (!options.bQuiet) {
                for (const std::string& note : notes) {
                    err << path << ':' << number << ": note: " << note << '\n';
                }
            }
        }
        entry.name = OneLine(cell(columns.name).empty() ? text : cell(columns.name));
        const size_t count = std::max<size_t>(ions.size(), 1);
        for (size_t i = 0; i < count; ++i) {
            const Ion* ion = ions.empty() ? nullptr : &ions[i];
            if (!writer.Calculate(text, isSequence ? &sequence : nullptr, ion, entry, error)) {
                fail(number, (ion ? IonText(*ion) + ": " : std::string()) + error);
                continue;
            }
            writer.Write(entry);
            sink.FlushIfFull();
        }
    }
    if (input->bad()) {
        err << path << ": cannot be read\n";
        allDone = false;
    }
    if (!header && allDone) {
        err << path << ": no header line (name, formula or sequence, ion)\n";
        allDone = false;
    }
    if (!sink.Finish(err)) return Outcome::OutputFailed;
    return allDone ? Outcome::Success : Outcome::CalculationFailed;
}

}  // namespace quarvex::cli
