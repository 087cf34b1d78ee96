// SPDX-License-Identifier: MIT
#include "engine/sequence.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/tables.h"
#include "engine/terms.h"

namespace quarvex {

namespace {

// Unimod's compositions and masses (PSI-MS names). The compositions are what the program adds;
// the masses are listed for the documentation and checked against the compositions by a test.
constexpr SequenceModification kModifications[] = {
    {"Acetyl", 1, "C2H2O", 42.010565, 42.0367, "", nullptr},
    {"Amidated", 2, "HNO-1", -0.984016, -0.9848, "C-term", "Amidation"},
    {"Carbamidomethyl", 4, "C2H3NO", 57.021464, 57.0513, "", nullptr},
    {"Carbamyl", 5, "CHNO", 43.005814, 43.0247, "", nullptr},
    {"Deamidated", 7, "H-1N-1O", 0.984016, 0.9848, "", "Deamidation"},
    {"Phospho", 21, "HO3P", 79.966331, 79.9799, "", nullptr},
    {"Glu->pyro-Glu", 27, "H-2O-1", -18.010565, -18.0153, "N-term:E", nullptr},
    {"Gln->pyro-Glu", 28, "H-3N-1", -17.026549, -17.0305, "N-term:Q", nullptr},
    {"Methyl", 34, "CH2", 14.01565, 14.0266, "", nullptr},
    {"Oxidation", 35, "O", 15.994915, 15.9994, "", nullptr},
    {"Dimethyl", 36, "C2H4", 28.0313, 28.0532, "", nullptr},
    {"Trimethyl", 37, "C3H6", 42.04695, 42.0797, "", nullptr},
    {"Dehydro", 374, "H-1", -1.007825, -1.0079, "", nullptr},
    {"Dioxidation", 425, "O2", 31.989829, 31.9988, "", nullptr},
};

// Residues as they sit in a chain. Amino acids less one water; J (I or L) has their common
// composition; U selenocysteine, O pyrrolysine.
constexpr std::pair<char, const char*> kAminoAcids[] = {
    {'A', "C3H5NO"},   {'C', "C3H5NOS"},    {'D', "C4H5NO3"}, {'E', "C5H7NO3"},
    {'F', "C9H9NO"},   {'G', "C2H3NO"},     {'H', "C6H7N3O"}, {'I', "C6H11NO"},
    {'J', "C6H11NO"},  {'K', "C6H12N2O"},   {'L', "C6H11NO"}, {'M', "C5H9NOS"},
    {'N', "C4H6N2O2"}, {'O', "C12H19N3O2"}, {'P', "C5H7NO"},  {'Q', "C5H8N2O2"},
    {'R', "C6H12N4O"}, {'S', "C3H5NO2"},    {'T', "C4H7NO2"}, {'U', "C3H5NOSe"},
    {'V', "C5H9NO"},   {'W', "C11H10N2O"},  {'Y', "C9H9NO2"},
};
// Nucleoside 5'-monophosphates less one water: the unit -[O-P(O)(OH)-O-sugar(base)]-.
constexpr std::pair<char, const char*> kDeoxyNucleotides[] = {
    {'A', "C10H12N5O5P"}, {'C', "C9H12N3O6P"}, {'G', "C10H12N5O6P"}, {'T', "C10H13N2O7P"}};
constexpr std::pair<char, const char*> kRiboNucleotides[] = {
    {'A', "C10H12N5O6P"}, {'C', "C9H12N3O7P"}, {'G', "C10H12N5O7P"}, {'U', "C9H11N2O8P"}};

// Bounds that keep every sum far inside 64 bits: a formula count, a mass, an occurrence count
// and the running count of one element.
constexpr std::int64_t kMaxFormulaCount = 9'999'999;
constexpr double kMaxModificationMass = 1e6;  // Da
constexpr std::int64_t kMaxOccurrences = 100'000;
constexpr std::int64_t kMaxRunningCount = std::int64_t{1} << 50;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLower(a[i]) != ToLower(b[i])) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A text as quoted in a message: at most 60 characters, control bytes as '?'.
std::string Quoted(std::string_view text) {
    std::string shown = "\"";
    for (size_t i = 0; i < text.size() && i < 60; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (text.size() > 60) shown += "...";
    return shown + "\"";
}

// A character as named in a message: 'x', or its byte value when it is not printable ASCII.
std::string CharName(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) return std::string("'") + c + "'";
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + kHex[u >> 4] + kHex[u & 15];
}

// A modification read from its text: atoms by element number (counts may be negative) and a
// mass, or nothing (INFO: only).
struct ModDelta {
    std::vector<std::pair<int, std::int64_t>> atoms;
    double mass = 0;
    bool bMass = false;
    bool bNone = false;
    const SequenceModification* entry = nullptr;  // the table row of a named modification

    void Clear() {
        atoms.clear();
        mass = 0;
        bMass = false;
        bNone = false;
        entry = nullptr;
    }
    void AddAtoms(int element, std::int64_t count) {
        for (auto& [e, n] : atoms) {
            if (e == element) {
                n += count;
                return;
            }
        }
        atoms.emplace_back(element, count);
    }
};

// What went wrong in a modification's text; the caller puts where it is between the two.
struct Problem {
    std::string what;
    std::string hint;
};

bool Refuse(Problem& problem, std::string what, std::string hint = {}) {
    problem.what = std::move(what);
    problem.hint = std::move(hint);
    return false;
}

// A ProForma formula: elements with optional signed counts, blanks between them:
// "C2H3NO", "H-1 N-1 O", "C12 H20 O2". Unimod's "H(-1)" form is read as well.
bool ReadFormulaDelta(std::string_view text, ModDelta& out, Problem& problem) {
    size_t pos = 0;
    bool any = false;
    const auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '[') {
            return Refuse(problem, "isotopes in a formula (as [13C2]) are not supported",
                          ": the element table holds natural abundances (D is deuterium)");
        }
        if (c == ':') {
            return Refuse(problem, "a charged formula (:z+1) is not supported",
                          ": give the ion separately, as [M+H]+");
        }
        if (!IsUpper(c)) {
            return Refuse(problem, "unexpected " + CharName(c) + " in the formula " + Quoted(text));
        }
        const size_t start = pos++;
        if (pos < text.size() && IsLower(text[pos])) ++pos;
        const std::string_view symbol = text.substr(start, pos - start);
        const int element = FindElement(symbol);
        if (element == 0) {
            return Refuse(problem,
                          "unknown element " + Quoted(symbol) + " in the formula " + Quoted(text));
        }
        skipBlanks();
        const bool bParenthesis = pos < text.size() && text[pos] == '(';
        if (bParenthesis) ++pos;
        std::int64_t sign = 1;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
            sign = text[pos] == '-' ? -1 : 1;
            ++pos;
        }
        std::int64_t count = 0;
        bool digits = false;
        while (pos < text.size() && IsDigit(text[pos])) {
            digits = true;
            count = count * 10 + (text[pos] - '0');
            if (count > kMaxFormulaCount) {
                return Refuse(problem, "count too large in the formula " + Quoted(text),
                              " (at most 9999999 a term)");
            }
            ++pos;
        }
        if (bParenthesis) {
            if (!digits || pos >= text.size() || text[pos] != ')') {
                return Refuse(problem,
                              "a count in parentheses needs digits and ')' in the "
                              "formula " +
                                  Quoted(text));
            }
            ++pos;
        } else if (!digits && sign == -1) {
            return Refuse(problem, "a '-' needs a count after it in the formula " + Quoted(text));
        }
        out.AddAtoms(element, sign * (digits ? count : 1));
        any = true;
        skipBlanks();
    }
    if (!any) return Refuse(problem, "the formula names no element");
    return true;
}

// A signed mass, "+15.9949" or "-17.0265": sign, digits, an optional point and digits.
bool ReadMass(std::string_view text, ModDelta& out, Problem& problem) {
    const std::string_view original = text;
    const bool bNegative = text.front() == '-';
    text.remove_prefix(1);
    size_t pos = 0;
    size_t digits = 0;
    while (pos < text.size() && IsDigit(text[pos])) ++pos, ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsDigit(text[pos])) ++pos, ++digits;
    }
    if (digits == 0 || pos != text.size()) {
        return Refuse(problem, "bad mass " + Quoted(original),
                      " (write a signed number in Da, as +15.9949)");
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || !(value <= kMaxModificationMass)) {
        return Refuse(problem, "mass " + Quoted(original) + " out of range",
                      " (at most 1000000 Da)");
    }
    out.mass = bNegative ? -value : value;
    out.bMass = true;
    return true;
}

std::string KnownNames() {
    std::string names = " (known: ";
    for (const SequenceModification& m : kModifications) {
        if (&m != &kModifications[0]) names += ", ";
        names += m.name;
    }
    return names + "; or Formula:..., a signed mass, UNIMOD:n)";
}

const SequenceModification* FindModification(std::string_view name) {
    for (const SequenceModification& m : kModifications) {
        if (EqualsIgnoringCase(name, m.name) || (m.alias && EqualsIgnoringCase(name, m.alias))) {
            return &m;
        }
    }
    return nullptr;
}

bool UseEntry(const SequenceModification* entry, ModDelta& out, Problem& problem) {
    out.entry = entry;
    return ReadFormulaDelta(entry->composition, out, problem);
}

// One alternative of a modification's text, without its brackets.
bool ReadSingleModification(std::string_view text, ModDelta& out, Problem& problem) {
    if (text.empty()) return Refuse(problem, "empty modification []");
    if (text.find('#') != std::string_view::npos) {
        return Refuse(problem, "labels such as #XL1 or #g1 are not supported",
                      " (cross-links and ambiguous sites)");
    }
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view prefix = text.substr(0, colon);
        const std::string_view rest = Trim(text.substr(colon + 1));
        if (EqualsIgnoringCase(prefix, "Formula")) return ReadFormulaDelta(rest, out, problem);
        if (EqualsIgnoringCase(prefix, "Glycan")) {
            return Refuse(problem, "glycan compositions (Glycan:...) are not supported",
                          ": write the formula, as Formula:C6H10O5 for one hexose");
        }
        if (EqualsIgnoringCase(prefix, "UNIMOD")) {
            std::int64_t accession = 0;
            bool digits = !rest.empty();
            for (const char c : rest) {
                if (!IsDigit(c) || accession > 1'000'000) {
                    digits = false;
                    break;
                }
                accession = accession * 10 + (c - '0');
            }
            for (const SequenceModification& m : kModifications) {
                if (digits && m.unimod == accession) return UseEntry(&m, out, problem);
            }
            std::string known = " (known:";
            for (const SequenceModification& m : kModifications) {
                known += " UNIMOD:" + std::to_string(m.unimod) + " " + m.name + ",";
            }
            known.back() = ')';
            return Refuse(problem, "unknown Unimod accession " + Quoted(text), known);
        }
        const bool bMassPrefix =
            EqualsIgnoringCase(prefix, "Obs") || EqualsIgnoringCase(prefix, "U") ||
            EqualsIgnoringCase(prefix, "M") || EqualsIgnoringCase(prefix, "R") ||
            EqualsIgnoringCase(prefix, "X") || EqualsIgnoringCase(prefix, "G");
        if (bMassPrefix && !rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            return ReadMass(rest, out, problem);
        }
        if (EqualsIgnoringCase(prefix, "U")) {
            if (const SequenceModification* entry = FindModification(rest)) {
                return UseEntry(entry, out, problem);
            }
            return Refuse(problem, "unknown modification " + Quoted(text), KnownNames());
        }
        if (EqualsIgnoringCase(prefix, "MOD") || EqualsIgnoringCase(prefix, "RESID") ||
            EqualsIgnoringCase(prefix, "XLMOD") || EqualsIgnoringCase(prefix, "GNO")) {
            return Refuse(problem, "accession " + Quoted(text) + " is not supported",
                          ": use a Unimod name or accession, a formula or a mass");
        }
    }
    if (text.front() == '+' || text.front() == '-') return ReadMass(text, out, problem);
    if (IsDigit(text.front())) {
        return Refuse(problem, "a mass needs its sign: " + Quoted(text),
                      " (write [+" + std::string(text.substr(0, 20)) + "] for a mass delta)");
    }
    if (const SequenceModification* entry = FindModification(text)) {
        return UseEntry(entry, out, problem);
    }
    return Refuse(problem, "unknown modification " + Quoted(text), KnownNames());
}

// A modification's whole text between its brackets: alternatives separated by '|' at the
// outer level, of which the first that is not INFO: is used.
bool ReadModification(std::string_view text, ModDelta& out, Problem& problem) {
    out.Clear();
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '|';
        if (c == '[' || c == '(') ++depth;
        if ((c == ']' || c == ')') && depth > 0) --depth;
        if (c != '|' || (depth > 0 && i < text.size())) continue;
        const std::string_view alternative = Trim(text.substr(start, i - start));
        start = i + 1;
        if (alternative.size() >= 5 && EqualsIgnoringCase(alternative.substr(0, 5), "INFO:")) {
            continue;
        }
        return ReadSingleModification(alternative, out, problem);
    }
    out.bNone = true;
    return true;
}

struct UnitTable {
    std::array<std::vector<std::pair<int, std::int64_t>>, 26> units;  // empty: none
};

struct Tables {
    UnitTable peptide;
    UnitTable dna;
    UnitTable rna;
    std::vector<int> alphabetical;  // element numbers by symbol
    int carbon = 0;
    int hydrogen = 0;
    int oxygen = 0;
    int phosphorus = 0;
};

template <size_t N>
void FillUnits(UnitTable& table, const std::pair<char, const char*> (&rows)[N]) {
    for (const auto& [letter, formula] : rows) {
        ModDelta delta;
        Problem problem;
        ReadFormulaDelta(formula, delta, problem);
        table.units[static_cast<size_t>(letter - 'A')] = std::move(delta.atoms);
    }
}

const Tables& GetTables() {
    static const Tables tables = [] {
        Tables t;
        FillUnits(t.peptide, kAminoAcids);
        FillUnits(t.dna, kDeoxyNucleotides);
        FillUnits(t.rna, kRiboNucleotides);
        for (int e = 1; e <= kElementCount; ++e) t.alphabetical.push_back(e);
        std::stable_sort(t.alphabetical.begin(), t.alphabetical.end(), [](int a, int b) {
            return std::strcmp(ElementAt(a).symbol, ElementAt(b).symbol) < 0;
        });
        t.carbon = FindElement("C");
        t.hydrogen = FindElement("H");
        t.oxygen = FindElement("O");
        t.phosphorus = FindElement("P");
        return t;
    }();
    return tables;
}

enum class Location { Residue, NTerm, CTerm };

struct FixedSite {
    Location location = Location::Residue;
    int letter = -1;  // 0..25; for a terminus only when restricted to one residue, else -1
};

struct FixedModification {
    std::string text;  // as given, for messages
    ModDelta delta;
    std::vector<FixedSite> sites;
};

// Reads one sequence. Positions in messages count residues from 1, characters from 1.
class SequenceReader {
  public:
    SequenceReader(std::string_view text, const SequenceOptions& options, std::string& error)
        : m_text(text),
          m_options(options),
          m_error(error),
          m_tables(GetTables()),
          m_units(options.kind == SequenceKind::Peptide ? GetTables().peptide
                  : options.kind == SequenceKind::Dna   ? GetTables().dna
                                                        : GetTables().rna) {}

    bool Read(SequenceComposition& out);

  private:
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }
    bool FailAt(const Problem& problem, const std::string& where) {
        return Fail(problem.what + where + problem.hint);
    }
    std::string Character(size_t pos) const { return "character " + std::to_string(pos + 1); }
    std::string Position() const { return "position " + std::to_string(m_nResidues); }
    const char* NTermName() const {
        return m_options.kind == SequenceKind::Peptide ? "the N-terminus" : "the 5' end";
    }
    const char* CTermName() const {
        return m_options.kind == SequenceKind::Peptide ? "the C-terminus" : "the 3' end";
    }
    void SkipBlanks() {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos])) ++m_pos;
    }

    bool Add(const ModDelta& delta, std::int64_t times);
    bool ReadBracket(char open, char close, std::string_view& inside);
    bool ReadGlobal();
    bool ReadPrefix();
    bool ReadResidue(char c);
    // Reads the modification in brackets at m_pos; `where` makes the place for a message.
    template <typename Where>
    bool ReadModificationAt(ModDelta& delta, Where where);
    bool ReadCTerm();
    bool ReadFixed(std::string_view text, bool bGlobal);
    bool CheckPlace(const ModDelta& delta, Location location, int letter, const std::string& where);
    bool ApplyFixed();
    bool Finish(SequenceComposition& out);
    bool UnexpectedCharacter(char c);

    std::string_view m_text;
    const SequenceOptions& m_options;
    std::string& m_error;
    const Tables& m_tables;
    const UnitTable& m_units;
    size_t m_pos = 0;

    std::array<std::int64_t, kElementCount + 1> m_counts{};  // by element number
    double m_massDelta = 0;
    bool m_bMassDelta = false;
    std::array<std::int64_t, 26> m_residueCounts{};
    std::array<std::int64_t, 26> m_modifiedCounts{};  // residues with a written modification
    std::int32_t m_nResidues = 0;
    int m_firstLetter = -1;
    int m_lastLetter = -1;
    bool m_bLastModified = false;
    enum class Target { None, Residue, Range } m_target = Target::None;
    bool m_bInRange = false;
    size_t m_rangeOpen = 0;
    std::int32_t m_rangeFirst = 0;
    bool m_bNTermWritten = false;
    const SequenceModification* m_nTermEntry = nullptr;  // a written N-terminal one, to check
    bool m_bCTermWritten = false;
    std::vector<FixedModification> m_fixed;
    ModDelta m_delta;  // scratch, kept to spare allocations
};

bool SequenceReader::Add(const ModDelta& delta, std::int64_t times) {
    if (times == 0 || delta.bNone) return true;
    for (const auto& [element, count] : delta.atoms) {
        std::int64_t& total = m_counts[static_cast<size_t>(element)];
        total += count * times;
        if (total > kMaxRunningCount || total < -kMaxRunningCount) {
            return Fail(std::string("too many ") + ElementAt(element).symbol +
                        " atoms in the modifications");
        }
    }
    if (delta.bMass) {
        m_massDelta += delta.mass * static_cast<double>(times);
        m_bMassDelta = true;
    }
    return true;
}

// Finds the bracket closing the one at m_pos and moves past it. Brackets of the same kind may
// nest inside; inside '<' and '{' a name in square brackets is skipped whole, so that the '>'
// of "<[Gln->pyro-Glu]@N-term:Q>" does not close it.
bool SequenceReader::ReadBracket(char open, char close, std::string_view& inside) {
    const size_t start = m_pos;
    int depth = 0;
    int square = 0;
    for (size_t i = m_pos; i < m_text.size(); ++i) {
        if (open != '[') {
            if (m_text[i] == '[') ++square;
            if (m_text[i] == ']' && square > 0) --square;
            if (square > 0) continue;
        }
        if (m_text[i] == open) ++depth;
        if (m_text[i] == close && --depth == 0) {
            inside = m_text.substr(start + 1, i - start - 1);
            m_pos = i + 1;
            return true;
        }
    }
    return Fail(std::string("unbalanced '") + open + "' at " + Character(start) + ": no '" + close +
                "' closes it");
}

template <typename Where>
bool SequenceReader::ReadModificationAt(ModDelta& delta, Where where) {
    std::string_view inside;
    if (!ReadBracket('[', ']', inside)) return false;
    Problem problem;
    if (!ReadModification(inside, delta, problem)) return FailAt(problem, where());
    return true;
}

// "<[Carbamidomethyl]@C>" as a fixed modification; "<13C>" and "<D>" are isotope labels.
bool SequenceReader::ReadGlobal() {
    const size_t start = m_pos;
    std::string_view inside;
    if (!ReadBracket('<', '>', inside)) return false;
    inside = Trim(inside);
    if (inside.empty() || inside.front() != '[') {
        return Fail("isotope labels (as <13C>) are not supported: " +
                    Quoted(m_text.substr(start, m_pos - start)) + " at " + Character(start));
    }
    return ReadFixed(inside, true);
}

// What may stand before the first residue: modifications of unknown position "[a]^2[b]?",
// labile ones "{a}", the N-terminal ones "[a]-".
bool SequenceReader::ReadPrefix() {
    std::vector<std::pair<ModDelta, std::int64_t>> pending;
    while (true) {
        SkipBlanks();
        if (m_pos >= m_text.size()) return true;
        if (m_text[m_pos] == '{') {
            std::string_view inside;
            if (!ReadBracket('{', '}', inside)) return false;
            Problem problem;
            if (!ReadModification(inside, m_delta, problem)) {
                return FailAt(problem, " (labile, in braces)");
            }
            if (!Add(m_delta, 1)) return false;
            continue;
        }
        if (m_text[m_pos] != '[') return true;
        pending.clear();
        bool bCounted = false;
        const size_t first = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] == '[') {
            ModDelta delta;
            if (!ReadModificationAt(delta, [] { return std::string(" before the first residue"); }))
                return false;
            std::int64_t times = 1;
            SkipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == '^') {
                const size_t caret = m_pos++;
                times = 0;
                bool digits = false;
                while (m_pos < m_text.size() && IsDigit(m_text[m_pos])) {
                    digits = true;
                    times = times * 10 + (m_text[m_pos++] - '0');
                    if (times > kMaxOccurrences) {
                        return Fail("occurrence count too large after '^' at " + Character(caret) +
                                    " (at most 100000)");
                    }
                }
                if (!digits) return Fail("'^' needs a count at " + Character(caret));
                bCounted = true;
            }
            pending.emplace_back(std::move(delta), times);
            SkipBlanks();
        }
        if (m_pos < m_text.size() && m_text[m_pos] == '?') {
            ++m_pos;
            for (const auto& [delta, times] : pending) {
                if (!Add(delta, times)) return false;
            }
            continue;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == '-' && !bCounted) {
            ++m_pos;
            for (const auto& [delta, times] : pending) {
                if (!delta.bNone) {
                    m_bNTermWritten = true;
                    if (delta.entry && delta.entry->place[0] != '\0') m_nTermEntry = delta.entry;
                    if (!CheckPlace(delta, Location::NTerm, -1, std::string(" on ") + NTermName()))
                        return false;
                }
                if (!Add(delta, times)) return false;
            }
            return true;
        }
        return Fail("a modification before the first residue (at " + Character(first) +
                    ") needs '-' after it for " + NTermName() +
                    ", as [Acetyl]-PEPTIDE, or '?' when its position is unknown, as "
                    "[Phospho]?PEPTIDE");
    }
}

bool SequenceReader::UnexpectedCharacter(char c) {
    const std::string at = " at " + Character(m_pos);
    switch (c) {
        case ']':
        case '}':
        case ')':
        case '>':
            return Fail(std::string("unbalanced '") + c + "'" + at + ": nothing opens it");
        case '{':
            return Fail("a labile modification {...} belongs before the first residue" + at);
        case '<':
            return Fail("a fixed modification <...> belongs at the start" + at);
        case '/':
            return Fail("charges and cross-linked chains (/, //) are not part of a sequence" + at +
                        ": give the ion separately, as [M+2H]2+");
        case '+':
            return Fail("'+' outside brackets joins several chains" + at +
                        ": give one sequence at a time");
        case '-':
            return Fail("unexpected '-'" + at +
                        " (a C-terminal modification is written PEPTIDE-[Amidated])");
        default:
            break;
    }
    if (IsDigit(c)) return Fail("digits are not part of a sequence: " + CharName(c) + at);
    return Fail("unexpected " + CharName(c) + at);
}

bool SequenceReader::ReadResidue(char c) {
    const bool bPeptide = m_options.kind == SequenceKind::Peptide;
    // The messages name the residue's position; the text is made only when one is needed.
    const auto position = [this] { return "position " + std::to_string(m_nResidues + 1); };
    if (IsLower(c)) {
        if (bPeptide) {
            return Fail(std::string("lowercase '") + c + "' at " + position() +
                        ": one-letter codes are capitals (three-letter residues such as Gly "
                        "belong in a formula: HGlyGlyOH)");
        }
        c = static_cast<char>(c - 'a' + 'A');
    }
    const int letter = c - 'A';
    if (m_units.units[static_cast<size_t>(letter)].empty()) {
        const std::string at = " at " + position();
        const std::string name = std::string("'") + c + "'";
        if (bPeptide) {
            if (c == 'B')
                return Fail("ambiguous residue 'B'" + at + " (Asx, D or N): write D or N");
            if (c == 'Z')
                return Fail("ambiguous residue 'Z'" + at + " (Glx, E or Q): write E or Q");
            return Fail("unknown residue 'X'" + at +
                        " (X stands for any amino acid: it has no composition)");
        }
        const bool bDna = m_options.kind == SequenceKind::Dna;
        if (bDna && c == 'U') {
            return Fail("'U'" + at +
                        " is a ribonucleotide: write T for DNA, or read the "
                        "sequence as RNA");
        }
        if (!bDna && c == 'T') {
            return Fail("'T'" + at +
                        " is a deoxyribonucleotide: write U for RNA, or read the "
                        "sequence as DNA");
        }
        if (std::strchr("RYSWKMBDHVN", c)) {
            return Fail("ambiguous base " + name + at +
                        (bDna ? ": write A, C, G or T" : ": write A, C, G or U"));
        }
        return Fail("unknown base " + name + at +
                    (bDna ? " (DNA has A, C, G and T)" : " (RNA has A, C, G and U)"));
    }
    if (static_cast<std::size_t>(m_nResidues) >= kMaxSequenceResidues) {
        return Fail("sequence too long: more than 100000 residues");
    }
    ++m_nResidues;
    ++m_residueCounts[static_cast<size_t>(letter)];
    if (m_firstLetter < 0) m_firstLetter = letter;
    m_lastLetter = letter;
    m_bLastModified = false;
    m_target = Target::Residue;
    ++m_pos;
    return true;
}

// A named modification with a fixed place: "C-term" (Amidated) or "N-term:Q" (pyro-Glu, on
// the N-terminus or its residue, which must be Q). `letter` is the residue it sits on, or -1.
bool SequenceReader::CheckPlace(const ModDelta& delta, Location location, int letter,
                                const std::string& where) {
    if (!delta.entry || delta.entry->place[0] == '\0') return true;
    const std::string_view place = delta.entry->place;
    const std::string name = delta.entry->name;
    if (place == "C-term") {
        if (location == Location::CTerm) return true;
        return Fail(name + " sits on " + CTermName() + " (PEPTIDE-[" + name + "]), not" + where);
    }
    // "N-term:Q": the N-terminus, or the first residue, being Q.
    const int wanted = place.back() - 'A';
    const std::string needs = name + " sits on an N-terminal " + place.back();
    if (location == Location::CTerm) return Fail(needs + ", not" + where);
    if (location == Location::Residue && m_nResidues != 1) {
        return Fail(needs + ", not on " + Position());
    }
    if (letter >= 0 && letter != wanted) {
        return Fail(needs + ": " + Position() + " is " + static_cast<char>('A' + letter));
    }
    return true;
}

bool SequenceReader::ReadCTerm() {
    const size_t dash = m_pos++;
    SkipBlanks();
    if (m_pos >= m_text.size() || m_text[m_pos] != '[') {
        return Fail("unexpected '-' at " + Character(dash) +
                    " (a C-terminal modification is written PEPTIDE-[Amidated])");
    }
    const std::string where = std::string(" on ") + CTermName();
    for (int n = 0; n < 2 && m_pos < m_text.size() && m_text[m_pos] == '['; ++n) {
        if (!ReadModificationAt(m_delta, [&] { return where; })) return false;
        if (!m_delta.bNone) {
            m_bCTermWritten = true;
            if (!CheckPlace(m_delta, Location::CTerm, m_lastLetter, where)) return false;
        }
        if (!Add(m_delta, 1)) return false;
        SkipBlanks();
    }
    if (m_pos < m_text.size()) {
        return Fail("text after the C-terminal modification at " + Character(m_pos));
    }
    return true;
}

// "MODIFICATION@LOCATION[,LOCATION...]", the modification optionally in brackets.
bool SequenceReader::ReadFixed(std::string_view text, bool bGlobal) {
    FixedModification fixed;
    fixed.text = std::string(bGlobal ? "<" : "") + std::string(text) + (bGlobal ? ">" : "");
    const std::string where = " in the fixed modification " + Quoted(fixed.text);
    const size_t at = text.rfind('@');
    if (at == std::string_view::npos) {
        return Fail("missing '@' and where it sits" + where + " (as Carbamidomethyl@C)");
    }
    std::string_view modification = Trim(text.substr(0, at));
    if (modification.size() >= 2 && modification.front() == '[' && modification.back() == ']') {
        modification = modification.substr(1, modification.size() - 2);
    }
    Problem problem;
    if (!ReadModification(modification, fixed.delta, problem)) return FailAt(problem, where);
    std::string_view locations = text.substr(at + 1);
    while (true) {
        const size_t comma = locations.find(',');
        const std::string_view location = Trim(locations.substr(0, comma));
        FixedSite site;
        std::string_view residue = location;
        if (location.size() >= 6 && (EqualsIgnoringCase(location.substr(0, 6), "N-term") ||
                                     EqualsIgnoringCase(location.substr(0, 6), "C-term"))) {
            site.location = ToLower(location[0]) == 'n' ? Location::NTerm : Location::CTerm;
            residue = location.substr(6);
            if (!residue.empty() && residue.front() != ':') {
                return Fail("unknown place " + Quoted(location) + where +
                            " (a residue letter, N-term, C-term or N-term:Q)");
            }
            if (!residue.empty()) residue.remove_prefix(1);
        }
        if (site.location == Location::Residue || !residue.empty()) {
            if (residue.size() != 1 || !IsUpper(residue[0]) ||
                m_units.units[static_cast<size_t>(residue[0] - 'A')].empty()) {
                return Fail("unknown place " + Quoted(location) + where +
                            " (a residue letter, N-term, C-term or N-term:Q)");
            }
            site.letter = residue[0] - 'A';
        }
        if (fixed.delta.entry && fixed.delta.entry->place[0] != '\0') {
            const std::string_view place = fixed.delta.entry->place;
            const bool bFits = place == "C-term"
                                   ? site.location == Location::CTerm
                                   : site.location == Location::NTerm &&
                                         (site.letter < 0 || site.letter == place.back() - 'A');
            if (!bFits) {
                return Fail(std::string(fixed.delta.entry->name) + " cannot sit on " +
                            Quoted(location) + where + " (it sits on " +
                            (place == "C-term" ? std::string("C-term")
                                               : "N-term:" + std::string(1, place.back())) +
                            ")");
            }
        }
        fixed.sites.push_back(site);
        if (comma == std::string_view::npos) break;
        locations.remove_prefix(comma + 1);
    }
    m_fixed.push_back(std::move(fixed));
    return true;
}

bool SequenceReader::ApplyFixed() {
    for (const FixedModification& fixed : m_fixed) {
        for (const FixedSite& site : fixed.sites) {
            std::int64_t times = 0;
            if (site.location == Location::Residue) {
                const size_t letter = static_cast<size_t>(site.letter);
                times = m_residueCounts[letter] - m_modifiedCounts[letter];
            } else {
                const bool bN = site.location == Location::NTerm;
                const int letter = bN ? m_firstLetter : m_lastLetter;
                int wanted = site.letter;
                if (fixed.delta.entry && bN && fixed.delta.entry->place[0] != '\0') {
                    wanted =
                        fixed.delta.entry->place[std::strlen(fixed.delta.entry->place) - 1] - 'A';
                }
                const bool bWritten = bN ? m_bNTermWritten : m_bCTermWritten;
                times = !bWritten && (wanted < 0 || wanted == letter) ? 1 : 0;
            }
            if (!Add(fixed.delta, times)) return false;
        }
    }
    return true;
}

bool SequenceReader::Finish(SequenceComposition& out) {
    const Tables& t = m_tables;
    for (size_t letter = 0; letter < 26; ++letter) {
        if (m_residueCounts[letter] == 0) continue;
        for (const auto& [element, count] : m_units.units[letter]) {
            m_counts[static_cast<size_t>(element)] += count * m_residueCounts[letter];
        }
    }
    // The ends: H- and -OH of a peptide; H2O for a nucleic acid's chain of units, each of
    // which brings its 5'-phosphate: a 5'-OH takes HPO3 away, a 3'-phosphate adds one.
    m_counts[static_cast<size_t>(t.hydrogen)] += 2;
    m_counts[static_cast<size_t>(t.oxygen)] += 1;
    if (m_options.kind != SequenceKind::Peptide) {
        const int phosphates = (m_options.fivePrime == NucleicEnd::Phosphate ? 0 : -1) +
                               (m_options.threePrime == NucleicEnd::Phosphate ? 1 : 0);
        m_counts[static_cast<size_t>(t.hydrogen)] += phosphates;
        m_counts[static_cast<size_t>(t.phosphorus)] += phosphates;
        m_counts[static_cast<size_t>(t.oxygen)] += 3 * phosphates;
    }

    std::int64_t total = 0;
    for (int e = 1; e <= kElementCount; ++e) {
        const std::int64_t count = m_counts[static_cast<size_t>(e)];
        if (count < 0) {
            return Fail(std::string("the modifications take away more ") + ElementAt(e).symbol +
                        " than the sequence has (" + std::to_string(-count) + " too many)");
        }
        if (count > std::numeric_limits<std::int32_t>::max()) {
            return Fail(std::string("too many ") + ElementAt(e).symbol + " atoms");
        }
        total += count;
    }
    if (total == 0) return Fail("the modifications leave no atoms");

    SequenceComposition result;
    const auto append = [&](int e) {
        const std::int64_t count = m_counts[static_cast<size_t>(e)];
        if (count == 0) return;
        result.counts.push_back(ElementCount{e, static_cast<std::int32_t>(count)});
        result.formula += ElementAt(e).symbol;
        if (count != 1) result.formula += std::to_string(count);
    };
    const bool bCarbon = m_counts[static_cast<size_t>(t.carbon)] > 0;
    if (bCarbon) {
        append(t.carbon);
        append(t.hydrogen);
    }
    for (const int e : t.alphabetical) {
        if (!bCarbon || (e != t.carbon && e != t.hydrogen)) append(e);
    }
    result.massDelta = m_massDelta;
    result.bMassDelta = m_bMassDelta;
    result.residues = m_nResidues;
    out = std::move(result);
    return true;
}

bool SequenceReader::Read(SequenceComposition& out) {
    if (m_text.size() > kMaxSequenceText) {
        return Fail("sequence text too long: more than 16 MiB");
    }
    for (const std::string& fixed : m_options.fixedModifications) {
        if (!ReadFixed(fixed, false)) return false;
    }
    SkipBlanks();
    while (m_pos < m_text.size() && m_text[m_pos] == '<') {
        if (!ReadGlobal()) return false;
        SkipBlanks();
    }
    if (!ReadPrefix()) return false;
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (IsBlank(c)) {
            ++m_pos;
        } else if (IsUpper(c) || IsLower(c)) {
            if (!ReadResidue(c)) return false;
        } else if (c == '[') {
            if (m_target == Target::None) {
                return Fail("a modification at " + Character(m_pos) + " has no residue before it");
            }
            if (m_target == Target::Range) {
                const auto where = [this] {
                    return " on the range of positions " + std::to_string(m_rangeFirst) + " to " +
                           std::to_string(m_nResidues);
                };
                if (!ReadModificationAt(m_delta, where) || !Add(m_delta, 1)) return false;
                continue;
            }
            const auto where = [this] { return " at " + Position(); };
            if (!ReadModificationAt(m_delta, where)) return false;
            if (!m_delta.bNone) {
                if (m_delta.entry && m_delta.entry->place[0] != '\0' &&
                    !CheckPlace(m_delta, Location::Residue, m_lastLetter, where())) {
                    return false;
                }
                if (!m_bLastModified) ++m_modifiedCounts[static_cast<size_t>(m_lastLetter)];
                m_bLastModified = true;
            }
            if (!Add(m_delta, 1)) return false;
        } else if (c == '(') {
            if (m_bInRange) return Fail("'(' inside a range at " + Character(m_pos));
            m_bInRange = true;
            m_rangeOpen = m_pos++;
            if (m_pos < m_text.size() && m_text[m_pos] == '?') ++m_pos;
            m_rangeFirst = m_nResidues + 1;
            m_target = Target::None;
        } else if (c == ')' && m_bInRange) {
            if (m_nResidues < m_rangeFirst) {
                return Fail("empty range '()' at " + Character(m_rangeOpen));
            }
            m_bInRange = false;
            m_target = Target::Range;
            ++m_pos;
        } else if (c == '-' && !m_bInRange && m_nResidues > 0) {
            if (!ReadCTerm()) return false;
        } else {
            return UnexpectedCharacter(c);
        }
    }
    if (m_bInRange) {
        return Fail("unbalanced '(' at " + Character(m_rangeOpen) + ": no ')' closes it");
    }
    if (m_nResidues == 0) return Fail("no residues: the sequence is empty");
    if (m_nTermEntry) {
        // A written N-terminal pyro-Glu needs the residue it is made from.
        const int wanted = m_nTermEntry->place[std::strlen(m_nTermEntry->place) - 1] - 'A';
        if (m_firstLetter != wanted) {
            return Fail(std::string(m_nTermEntry->name) + " sits on an N-terminal " +
                        static_cast<char>('A' + wanted) + ": the sequence starts with " +
                        static_cast<char>('A' + m_firstLetter));
        }
    }
    if (!ApplyFixed()) return false;
    return Finish(out);
}

}  // namespace

bool ParseSequence(std::string_view text, const SequenceOptions& options, SequenceComposition& out,
                   std::string& error) {
    SequenceReader reader(text, options, error);
    return reader.Read(out);
}

std::span<const SequenceModification> SequenceModifications() { return kModifications; }

void ComputeSequenceWeights(const SequenceComposition& composition, WeightFigures& figures) {
    TermList terms;
    terms.BuildTerms(composition.formula);
    ComputeWeightFigures(terms, kNeutral, figures);
    figures.monoisotopic += composition.massDelta;
    figures.average += composition.massDelta;
}

void ShiftPeakMasses(std::span<UnitPeak> peaks, double massDelta) {
    if (massDelta == 0) return;
    for (UnitPeak& peak : peaks) peak.mass += massDelta;
}

}  // namespace quarvex
