// SPDX-License-Identifier: MIT
#include "engine/isotope_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace quarvex {

namespace {

constexpr int kMaxIsotopes = 10;         // of one element, as the built-in table's Sn
constexpr double kSumTolerance = 0.005;  // an element's abundances sum to 1 within this

// The most abundant isotope's mass (the lighter one of a tie) and the average mass of
// `isotopes` (by mass, some abundance above 0).
void Summarise(std::span<const IsotopeEntry> isotopes, double& mostAbundant, float& average) {
    double sum = 0;
    double moment = 0;
    float best = -1;
    for (const IsotopeEntry& isotope : isotopes) {
        sum += isotope.abundance;
        moment += static_cast<double>(isotope.abundance) * isotope.mass;
        if (isotope.abundance > best) {
            best = isotope.abundance;
            mostAbundant = isotope.mass;
        }
    }
    average = static_cast<float>(moment / sum);
}

bool SameIsotopes(std::span<const IsotopeEntry> a, std::span<const IsotopeEntry> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const IsotopeEntry& x, const IsotopeEntry& y) {
                          return x.mass == y.mass && x.abundance == y.abundance;
                      });
}

std::string LineText(size_t line) { return "line " + std::to_string(line) + ": "; }

// The fields of one line (comment removed), split at blanks, tabs and commas.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t i = 0;
    const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && separator(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !separator(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
}

template <typename Number>
bool ReadWhole(std::string_view text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string Shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Shortest(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

const IsotopeTable& IsotopeTable::BuiltIn() {
    static const IsotopeTable table;
    return table;
}

std::span<const IsotopeEntry> IsotopeTable::Listed(int element) const {
    if (!m_pOwn)
        return {ElementAt(element).isotopes, static_cast<size_t>(ElementAt(element).isotopeCount)};
    const auto e = static_cast<size_t>(element - 1);
    return std::span<const IsotopeEntry>(m_pOwn->listed)
        .subspan(m_pOwn->firstListed[e], m_pOwn->firstListed[e + 1] - m_pOwn->firstListed[e]);
}

std::vector<int> IsotopeTable::Replaced() const {
    std::vector<int> elements;
    if (!m_pOwn) return elements;
    for (int e = 1; e <= kElementCount; ++e) {
        if (m_pOwn->replaced[static_cast<size_t>(e - 1)]) elements.push_back(e);
    }
    return elements;
}

void IsotopeTable::Link(Own& own) {
    for (size_t i = 0; i < own.rows.size(); ++i)
        own.rows[i].isotopes = own.isotopes.data() + own.firstIsotope[i];
}

IsotopeTable::Own& IsotopeTable::Change() {
    if (!m_pOwn) {
        auto own = std::make_shared<Own>();
        const auto elements = Elements();
        own->rows.assign(elements.begin(), elements.end());
        own->isotopes.assign(kIsotopeTable, kIsotopeTable + kIsotopeCount);
        own->listed = own->isotopes;
        std::uint32_t first = 0;
        for (const ElementEntry& row : elements) {
            own->firstIsotope.push_back(first);
            own->firstListed.push_back(first);
            first += static_cast<std::uint32_t>(row.isotopeCount);
        }
        own->firstListed.push_back(first);
        own->replaced.assign(kElementCount, false);
        Link(*own);
        m_pOwn = std::move(own);
    } else if (m_pOwn.use_count() > 1) {
        m_pOwn = std::make_shared<Own>(*m_pOwn);
        Link(*m_pOwn);
    }
    return *m_pOwn;
}

int IsotopeTable::AddRow(int element, std::span<const IsotopeEntry> isotopes) {
    Own& own = Change();
    ElementEntry row = own.rows[static_cast<size_t>(element - 1)];
    const auto first = static_cast<std::uint32_t>(own.isotopes.size());
    for (const IsotopeEntry& isotope : isotopes) {
        if (isotope.abundance > 0) own.isotopes.push_back(isotope);
    }
    const std::span<const IsotopeEntry> kept(own.isotopes.data() + first,
                                             own.isotopes.size() - first);
    row.isotopeCount = static_cast<std::int32_t>(kept.size());
    Summarise(kept, row.mostAbundantMass, row.averageMass);
    own.rows.push_back(row);
    own.firstIsotope.push_back(first);
    own.added.push_back(element);
    Link(own);
    return static_cast<int>(own.rows.size());
}

bool IsotopeTable::Read(std::string_view text, std::string& error) {
    struct Line {
        int element;
        int massNumber;
        IsotopeEntry isotope;
        size_t line;
    };
    std::vector<Line> rows;
    std::vector<std::string_view> fields;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        SplitFields(line, fields);
        if (fields.empty()) continue;
        const std::string where = LineText(lineNumber);
        if (fields.size() != 4) {
            error = where + "four fields are needed (element, mass number, mass, abundance), not " +
                    std::to_string(fields.size());
            return false;
        }
        Line row{FindElement(fields[0]), 0, {}, lineNumber};
        if (row.element == 0) {
            error = where + "'" + std::string(fields[0]) +
                    "' is no element symbol (a table changes the isotopes of the 95 elements, it "
                    "adds no element)";
            return false;
        }
        const std::string symbol(fields[0]);
        if (!ReadWhole(fields[1], row.massNumber) || row.massNumber < 1 || row.massNumber > 999) {
            error = where + "the mass number of " + symbol +
                    " must be a whole number from 1 to 999, not '" + std::string(fields[1]) + "'";
            return false;
        }
        const std::string isotopeName = std::to_string(row.massNumber) + symbol;
        if (!ReadWhole(fields[2], row.isotope.mass) || !std::isfinite(row.isotope.mass) ||
            !(row.isotope.mass > 0) || std::fabs(row.isotope.mass - row.massNumber) >= 0.5) {
            error = where + "the mass of " + isotopeName +
                    " must be a number in Da within 0.5 of " + std::to_string(row.massNumber) +
                    ", not '" + std::string(fields[2]) + "'";
            return false;
        }
        if (!ReadWhole(fields[3], row.isotope.abundance) || !(row.isotope.abundance >= 0) ||
            row.isotope.abundance > 1) {
            error = where + "the abundance of " + isotopeName +
                    " must be a fraction from 0 to 1, not '" + std::string(fields[3]) + "'";
            return false;
        }
        for (const Line& other : rows) {
            if (other.element == row.element && other.massNumber == row.massNumber) {
                error = where + isotopeName + " is given twice (also on line " +
                        std::to_string(other.line) + ")";
                return false;
            }
        }
        rows.push_back(row);
    }
    if (rows.empty()) {
        error = "no isotope rows: one isotope a line, element, mass number, mass and abundance";
        return false;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Line& a, const Line& b) {
        if (a.element != b.element) return a.element < b.element;
        return a.isotope.mass < b.isotope.mass;
    });
    // Each element's rows, checked before anything changes.
    std::vector<std::pair<size_t, size_t>> runs;  // [begin, end) in rows
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        double sum = 0;
        while (j < rows.size() && rows[j].element == rows[i].element)
            sum += rows[j++].isotope.abundance;
        const char* symbol = ElementAt(rows[i].element).symbol;
        if (j - i > static_cast<size_t>(kMaxIsotopes)) {
            error =
                std::string(symbol) + ": more than " + std::to_string(kMaxIsotopes) + " isotopes";
            return false;
        }
        if (std::fabs(sum - 1) > kSumTolerance) {
            error = std::string(symbol) + ": the abundances sum to " + Shortest(sum) +
                    "; they are fractions of 1 and must sum to 1 (0.9893, not 98.93)";
            return false;
        }
        std::vector<IsotopeEntry> listed;
        for (size_t x = i; x < j; ++x) listed.push_back(rows[x].isotope);
        // rows identical to the element's own change nothing
        if (!SameIsotopes(listed, Listed(rows[i].element))) runs.emplace_back(i, j);
        i = j;
    }
    if (runs.empty()) return true;
    Own& own = Change();
    for (const auto& [begin, end] : runs) {
        const int element = rows[begin].element;
        std::vector<IsotopeEntry> listed;
        for (size_t i = begin; i < end; ++i) listed.push_back(rows[i].isotope);
        // The element's run in `listed` and in `isotopes` is replaced: rebuild both arrays.
        const auto e = static_cast<size_t>(element - 1);
        std::vector<IsotopeEntry> allListed;
        std::vector<std::uint32_t> firstListed;
        for (size_t x = 0; x < static_cast<size_t>(kElementCount); ++x) {
            firstListed.push_back(static_cast<std::uint32_t>(allListed.size()));
            if (x == e) {
                allListed.insert(allListed.end(), listed.begin(), listed.end());
            } else {
                allListed.insert(allListed.end(), own.listed.begin() + own.firstListed[x],
                                 own.listed.begin() + own.firstListed[x + 1]);
            }
        }
        firstListed.push_back(static_cast<std::uint32_t>(allListed.size()));
        own.listed = std::move(allListed);
        own.firstListed = std::move(firstListed);

        const auto first = static_cast<std::uint32_t>(own.isotopes.size());
        for (const IsotopeEntry& isotope : listed) {
            if (isotope.abundance > 0) own.isotopes.push_back(isotope);
        }
        ElementEntry& row = own.rows[e];
        row.isotopeCount = static_cast<std::int32_t>(own.isotopes.size() - first);
        own.firstIsotope[e] = first;
        Summarise(
            std::span<const IsotopeEntry>(own.isotopes.data() + first, own.isotopes.size() - first),
            row.mostAbundantMass, row.averageMass);
        own.replaced[e] = true;
        Link(own);
    }
    return true;
}

std::string IsotopeTableText(const IsotopeTable& table) {
    std::string text =
        "# Quarvex isotope table: one isotope a line.\n"
        "# element  mass number  exact mass (Da)  abundance (fraction of 1)\n"
        "# The rows of an element replace all of its isotopes; '#' starts a comment.\n";
    for (int e = 1; e <= kElementCount; ++e) {
        const char* symbol = ElementAt(e).symbol;
        for (const IsotopeEntry& isotope : table.Listed(e)) {
            char line[96];
            const std::string mass = Shortest(isotope.mass);
            const std::string abundance = Shortest(isotope.abundance);
            std::snprintf(line, sizeof line, "%-2s  %3ld  %-14s  %s\n", symbol,
                          std::lround(isotope.mass), mass.c_str(), abundance.c_str());
            text += line;
        }
    }
    return text;
}

}  // namespace quarvex
