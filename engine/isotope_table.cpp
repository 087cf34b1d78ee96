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
    if (!m_pElements) {
        const ElementEntry& row = ElementAt(element);
        return {row.isotopes, static_cast<size_t>(row.isotopeCount)};
    }
    const auto e = static_cast<size_t>(element - 1);
    const std::vector<std::uint32_t>& first = m_pElements->firstListed;
    return std::span<const IsotopeEntry>(m_pElements->listed)
        .subspan(first[e], first[e + 1] - first[e]);
}

std::vector<int> IsotopeTable::Replaced() const {
    std::vector<int> elements;
    if (!m_pElements) return elements;
    for (int e = 1; e <= kElementCount; ++e) {
        if (m_pElements->replaced[static_cast<size_t>(e - 1)]) elements.push_back(e);
    }
    return elements;
}

int IsotopeTable::AddRow(int element, std::span<const IsotopeEntry> isotopes) {
    if (!m_pAdded) {
        m_pAdded = std::make_shared<Added>();
    } else if (m_pAdded.use_count() > 1) {
        m_pAdded = std::make_shared<Added>(*m_pAdded);
    }
    Added& added = *m_pAdded;
    ElementEntry row = Row(element);
    const auto first = static_cast<std::uint32_t>(added.isotopes.size());
    for (const IsotopeEntry& isotope : isotopes) {
        if (isotope.abundance > 0) added.isotopes.push_back(isotope);
    }
    const std::span<const IsotopeEntry> kept(added.isotopes.data() + first,
                                             added.isotopes.size() - first);
    row.isotopeCount = static_cast<std::int32_t>(kept.size());
    Summarise(kept, row.mostAbundantMass, row.averageMass);
    added.rows.push_back(row);
    added.first.push_back(first);
    added.element.push_back(element);
    for (size_t i = 0; i < added.rows.size(); ++i)
        added.rows[i].isotopes = added.isotopes.data() + added.first[i];
    return Count();
}

void IsotopeTable::Reset(const IsotopeTable& base) {
    m_pElements = base.m_pElements;
    if (base.m_pAdded && !base.m_pAdded->rows.empty()) {
        m_pAdded = base.m_pAdded;
    } else if (m_pAdded && m_pAdded.use_count() == 1) {
        m_pAdded->rows.clear();
        m_pAdded->isotopes.clear();
        m_pAdded->first.clear();
        m_pAdded->element.clear();
    } else {
        m_pAdded.reset();
    }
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
    // The new element rows: the current ones with the runs replaced.
    auto elements = std::make_shared<Elements95>();
    for (int e = 1; e <= kElementCount; ++e) {
        elements->firstListed.push_back(static_cast<std::uint32_t>(elements->listed.size()));
        const auto run = std::find_if(runs.begin(), runs.end(),
                                      [&](const auto& r) { return rows[r.first].element == e; });
        if (run != runs.end()) {
            for (size_t i = run->first; i < run->second; ++i)
                elements->listed.push_back(rows[i].isotope);
        } else {
            const std::span<const IsotopeEntry> listed = Listed(e);
            elements->listed.insert(elements->listed.end(), listed.begin(), listed.end());
        }
        elements->replaced.push_back(
            run != runs.end() ||
            (m_pElements && m_pElements->replaced[static_cast<size_t>(e - 1)]));
    }
    elements->firstListed.push_back(static_cast<std::uint32_t>(elements->listed.size()));
    std::vector<std::uint32_t> first;  // per element: its run in `isotopes`
    for (int e = 1; e <= kElementCount; ++e) {
        const auto x = static_cast<size_t>(e - 1);
        ElementEntry row = Row(e);
        first.push_back(static_cast<std::uint32_t>(elements->isotopes.size()));
        if (elements->replaced[x]) {
            for (std::uint32_t i = elements->firstListed[x]; i < elements->firstListed[x + 1];
                 ++i) {
                if (elements->listed[i].abundance > 0)
                    elements->isotopes.push_back(elements->listed[i]);
            }
            row.isotopeCount = static_cast<std::int32_t>(elements->isotopes.size() - first.back());
            Summarise(std::span<const IsotopeEntry>(elements->isotopes.data() + first.back(),
                                                    static_cast<size_t>(row.isotopeCount)),
                      row.mostAbundantMass, row.averageMass);
        } else {
            elements->isotopes.insert(elements->isotopes.end(), row.isotopes,
                                      row.isotopes + row.isotopeCount);
        }
        elements->rows.push_back(row);
    }
    for (size_t x = 0; x < elements->rows.size(); ++x)
        elements->rows[x].isotopes = elements->isotopes.data() + first[x];
    m_pElements = std::move(elements);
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
