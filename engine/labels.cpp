// SPDX-License-Identifier: MIT
#include "engine/labels.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/formula.h"
#include "engine/numbers.h"

namespace quarvex {

namespace {

constexpr double kPercentTolerance = 1e-6;  // of sums that must come to 100 %

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits at commas; calls `item` with each trimmed item; false (with a message) for an empty
// item between commas. Blank text has no items.
template <typename Item>
bool ForEachItem(std::string_view text, std::string_view what, std::string& error, Item item) {
    if (Trimmed(text).empty()) return true;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const std::string_view piece = Trimmed(
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (piece.empty()) {
            error =
                "an empty " + std::string(what) + " between commas in '" + std::string(text) + "'";
            return false;
        }
        if (!item(piece)) return false;
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// Leading digits of `text` from `at` as a number (at most 9 digits read); false when none.
bool Digits(std::string_view text, size_t& at, std::int64_t& value) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (at - start < 9) value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at - start > 9) value = std::int64_t{1} << 40;  // too large for anything
    return at > start;
}

// "13C" at the start of `text`: mass number and element. False when it is not that.
bool IsotopeAt(std::string_view text, size_t& at, int& massNumber, int& element,
               std::string& problem) {
    std::int64_t number = 0;
    if (!Digits(text, at, number)) {
        problem = "it must start with the mass number (13C, not C13)";
        return false;
    }
    if (number < 1 || number > 999) {
        problem = "the mass number must lie from 1 to 999";
        return false;
    }
    massNumber = static_cast<int>(number);
    const size_t start = at;
    if (at < text.size() && text[at] >= 'A' && text[at] <= 'Z') ++at;
    if (at > start && at < text.size() && text[at] >= 'a' && text[at] <= 'z') ++at;
    if (at == start) {
        problem = "an element symbol must follow the mass number (13C)";
        return false;
    }
    element = FindElement(text.substr(start, at - start));
    if (element == 0) {
        problem = "'" + std::string(text.substr(start, at - start)) + "' is no element symbol";
        return false;
    }
    return true;
}

std::string Percent(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr) + " %";
}

// "C6H12O6" from counts (zero counts left out).
std::string CountsText(std::span<const ElementCount> counts) {
    std::string text;
    for (const ElementCount& c : counts) {
        if (c.count <= 0 || c.element < 1 || c.element > kElementCount) continue;
        text += ElementAt(c.element).symbol;
        if (c.count != 1) text += std::to_string(c.count);
    }
    return text;
}

// The listed isotope of mass number `massNumber`, or -1.
int IsotopeIndex(std::span<const IsotopeEntry> listed, int massNumber) {
    for (size_t i = 0; i < listed.size(); ++i) {
        if (std::lround(listed[i].mass) == massNumber) return static_cast<int>(i);
    }
    return -1;
}

// "C has the isotopes 12C and 13C".
std::string IsotopesOf(int element, std::span<const IsotopeEntry> listed) {
    std::string text = std::string(ElementAt(element).symbol) +
                       (listed.size() == 1 ? " has the one isotope " : " has the isotopes ");
    for (size_t i = 0; i < listed.size(); ++i) {
        if (i > 0) text += i + 1 == listed.size() ? " and " : ", ";
        text += IsotopeName(element, static_cast<int>(std::lround(listed[i].mass)));
    }
    return text;
}

std::string LabelText(const IsotopeLabel& label) {
    std::string text = label.bUniform ? "U-" : "";
    text += IsotopeName(label.element, label.massNumber);
    if (label.count > 1 || (label.bUniform && label.count == 1))
        text += std::to_string(label.count);
    return text;
}

std::string EnrichmentText(const IsotopeEnrichment& enrichment) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, enrichment.percent).ptr;
    return IsotopeName(enrichment.element, enrichment.massNumber) + "=" + std::string(text, end);
}

}  // namespace

std::string IsotopeName(int element, int massNumber) {
    return std::to_string(massNumber) + ElementAt(element).symbol;
}

bool ParseLabels(std::string_view text, std::vector<IsotopeLabel>& labels, std::string& error) {
    return ForEachItem(text, "label", error, [&](std::string_view item) {
        IsotopeLabel label;
        size_t at = 0;
        if (item.starts_with("U-")) {
            label.bUniform = true;
            at = 2;
        }
        std::string problem;
        const auto fail = [&](const std::string& why) {
            error = "label '" + std::string(item) + "': " + why +
                    " (labels are written 13C6, 15N2, 18O, U-13C)";
            return false;
        };
        if (!IsotopeAt(item, at, label.massNumber, label.element, problem)) return fail(problem);
        std::int64_t count = label.bUniform ? 0 : 1;
        if (at < item.size()) {
            if (!Digits(item, at, count)) {
                return fail("a count or nothing must follow " +
                            IsotopeName(label.element, label.massNumber));
            }
            if (count == 0) return fail("a label of 0 atoms");
        }
        if (at != item.size())
            return fail("'" + std::string(item.substr(at)) + "' after the count");
        if (count > kMaxTotalAtoms)
            return fail("more than " + std::to_string(kMaxTotalAtoms) + " atoms");
        label.count = static_cast<std::int32_t>(count);
        labels.push_back(label);
        return true;
    });
}

bool ParseEnrichments(std::string_view text, std::vector<IsotopeEnrichment>& enrichments,
                      std::string& error) {
    return ForEachItem(text, "enrichment", error, [&](std::string_view item) {
        const auto fail = [&](const std::string& why) {
            error = "enrichment '" + std::string(item) + "': " + why +
                    " (enrichments are written 13C=99, in atom %)";
            return false;
        };
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos) return fail("no '=' before the atom %");
        const std::string_view name = Trimmed(item.substr(0, equals));
        IsotopeEnrichment enrichment;
        size_t at = 0;
        std::string problem;
        if (!IsotopeAt(name, at, enrichment.massNumber, enrichment.element, problem))
            return fail(problem);
        if (at != name.size()) return fail("an isotope without a count must come before '='");
        std::string_view value = Trimmed(item.substr(equals + 1));
        if (value.ends_with('%')) value = Trimmed(value.substr(0, value.size() - 1));
        double percent = 0;
        const auto read = std::from_chars(value.data(), value.data() + value.size(), percent);
        if (value.empty() || read.ec != std::errc() || read.ptr != value.data() + value.size())
            return fail("the atom % must be a number");
        if (!(percent >= 0 && percent <= 100)) return fail("the atom % must lie from 0 to 100");
        enrichment.percent = percent;
        enrichments.push_back(enrichment);
        return true;
    });
}

bool ParseLabelling(std::string_view text, Labelling& labelling, std::string& error) {
    Labelling read;
    const bool ok = ForEachItem(text, "item", error, [&](std::string_view item) {
        return item.find('=') == std::string_view::npos
                   ? ParseLabels(item, read.labels, error)
                   : ParseEnrichments(item, read.enrichments, error);
    });
    if (ok) labelling = std::move(read);
    return ok;
}

std::string LabellingText(const Labelling& labelling) {
    std::string text;
    for (const IsotopeLabel& label : labelling.labels) {
        if (!text.empty()) text += ", ";
        text += LabelText(label);
    }
    for (const IsotopeEnrichment& enrichment : labelling.enrichments) {
        if (!text.empty()) text += ", ";
        text += EnrichmentText(enrichment);
    }
    return text;
}

bool LabelledFormula::Apply(const IsotopeTable& table, const Labelling& labelling,
                            std::span<const ElementCount> molecule, std::string& error) {
    return Build(table, labelling, molecule, molecule, 1, {}, {}, error);
}

bool LabelledFormula::ApplyToIon(const IsotopeTable& table, const Labelling& labelling,
                                 std::string_view molecule, const Ion& ion,
                                 std::span<const ElementCount> composition, std::string& error) {
    if (labelling.Empty()) return Build(table, labelling, composition, {}, 1, {}, {}, error);
    const Formula read(molecule);
    std::vector<ElementCount> lost;
    for (const IonTerm& term : ion.terms) {
        if (term.sign > 0) continue;
        const Formula loss(term.formula);
        for (const ElementCount& c : loss.Counts()) {
            lost.push_back({c.element, SaturatingMultiply(std::max(c.count, 0), term.count)});
        }
    }
    return Build(table, labelling, composition, read.Counts(), ion.multiplier, lost,
                 quarvex::IonText(ion), error);
}

bool LabelledFormula::Build(const IsotopeTable& table, const Labelling& labelling,
                            std::span<const ElementCount> composition,
                            std::span<const ElementCount> molecule, std::int32_t multiplier,
                            std::span<const ElementCount> lost, std::string_view ionText,
                            std::string& error) {
    m_table.Reset(table);
    m_counts.assign(composition.begin(), composition.end());
    m_strDescription.clear();
    if (labelling.Empty()) return true;

    // Atoms per element: of the composition, of one molecule, lost by the ion; `share` is the
    // molecules' part of the composition, the atoms labels and enrichments act on.
    using Tally = std::array<std::int64_t, kElementCount + 1>;
    Tally inComposition{};
    Tally inMolecule{};
    Tally lostAtoms{};
    const auto tally = [](std::span<const ElementCount> counts, Tally& into) {
        for (const ElementCount& c : counts) {
            if (c.element >= 1 && c.element <= kElementCount && c.count > 0)
                into[static_cast<size_t>(c.element)] += c.count;
        }
    };
    tally(composition, inComposition);
    tally(molecule, inMolecule);
    tally(lost, lostAtoms);
    Tally share{};
    for (size_t e = 1; e <= static_cast<size_t>(kElementCount); ++e) {
        share[e] = std::clamp<std::int64_t>(multiplier * inMolecule[e] - lostAtoms[e], 0,
                                            inComposition[e]);
    }
    const auto moleculeText = [&] { return CountsText(molecule); };  // for the messages

    // The labels: one per element, an isotope the element has, atoms the molecule has.
    std::array<int, kElementCount + 1> labelOf{};  // label index + 1
    std::vector<std::int64_t>& positions = m_positions;
    positions.assign(labelling.labels.size(), 0);
    for (size_t i = 0; i < labelling.labels.size(); ++i) {
        const IsotopeLabel& label = labelling.labels[i];
        const auto name = [&] { return "label " + LabelText(label); };
        const auto e = static_cast<size_t>(label.element);
        const char* symbol = ElementAt(label.element).symbol;
        if (labelOf[e] != 0) {
            error = "two labels of " + std::string(symbol) + ": " +
                    LabelText(labelling.labels[static_cast<size_t>(labelOf[e] - 1)]) + " and " +
                    LabelText(label) + " (one label per element)";
            return false;
        }
        labelOf[e] = static_cast<int>(i) + 1;
        const std::span<const IsotopeEntry> listed = table.Listed(label.element);
        if (IsotopeIndex(listed, label.massNumber) < 0) {
            error = name() + ": " + IsotopesOf(label.element, listed);
            return false;
        }
        const std::int64_t has = inMolecule[e];
        if (has == 0) {
            error = name() + ": " + moleculeText() + " has no " + symbol;
            if (label.element == FindElement("H") &&
                inMolecule[static_cast<size_t>(FindElement("D"))] > 0)
                error += " (D is deuterium, an element of its own)";
            return false;
        }
        if (label.bUniform && label.count != 0 && label.count != has) {
            error = name() + ": uniformly labelled means every " + symbol + ", and " +
                    moleculeText() + " has " + std::to_string(has);
            return false;
        }
        const std::int64_t n = label.bUniform ? has : label.count;
        if (n > has) {
            error = name() + " asks for " + std::to_string(n) + " " + symbol + " atoms, but " +
                    moleculeText() + " has " + std::to_string(has);
            return false;
        }
        positions[i] = multiplier * n;
        if (positions[i] > share[e]) {
            error = name() + ": the ion " + std::string(ionText) + " keeps " +
                    std::to_string(share[e]) + " of its molecules' " + symbol +
                    " atoms, fewer than the " + std::to_string(positions[i]) + " labelled";
            return false;
        }
    }

    // The enrichments, one distribution per element over its listed isotopes.
    struct Distribution {
        int element = 0;
        std::vector<IsotopeEntry> isotopes;  // listed isotopes with their shares
        std::string text;                    // "80 % 18O + 10 % 17O"
    };
    std::vector<Distribution> distributions;
    for (const IsotopeEnrichment& first : labelling.enrichments) {
        const int element = first.element;
        if (std::any_of(distributions.begin(), distributions.end(),
                        [&](const Distribution& d) { return d.element == element; }))
            continue;
        const char* symbol = ElementAt(element).symbol;
        const std::span<const IsotopeEntry> listed = table.Listed(element);
        std::vector<double> shares(listed.size(), 0.0);
        std::vector<bool> named(listed.size(), false);
        double sum = 0;
        Distribution d{element, {}, {}};
        for (const IsotopeEnrichment& item : labelling.enrichments) {
            if (item.element != element) continue;
            const auto name = [&] { return "enrichment " + EnrichmentText(item); };
            const int at = IsotopeIndex(listed, item.massNumber);
            if (at < 0) {
                error = name() + ": " + IsotopesOf(element, listed);
                return false;
            }
            if (!(item.percent >= 0 && item.percent <= 100)) {
                error = name() + ": the atom % must lie from 0 to 100";
                return false;
            }
            if (named[static_cast<size_t>(at)]) {
                error = name() + ": " + IsotopeName(element, item.massNumber) + " is given twice";
                return false;
            }
            named[static_cast<size_t>(at)] = true;
            shares[static_cast<size_t>(at)] = item.percent / 100;
            sum += item.percent;
            if (!d.text.empty()) d.text += " + ";
            d.text += Percent(item.percent) + " " + IsotopeName(element, item.massNumber);
        }
        if (sum > 100 + kPercentTolerance) {
            error = "the enrichments of " + std::string(symbol) + " sum to " + Percent(sum) +
                    ", more than 100 %";
            return false;
        }
        const double rest = std::max(0.0, 100 - sum);
        double natural = 0;  // of the isotopes not named
        bool allNamed = true;
        for (size_t i = 0; i < listed.size(); ++i) {
            if (named[i]) continue;
            allNamed = false;
            natural += listed[i].abundance;
        }
        if (rest > kPercentTolerance) {
            if (allNamed) {
                error = "the enrichments of " + std::string(symbol) +
                        " name all its isotopes and sum to " + Percent(sum) + ", not 100 %";
                return false;
            }
            if (!(natural > 0)) {
                error = "the enrichments of " + std::string(symbol) + " leave " + Percent(rest) +
                        " to the other isotopes of " + symbol +
                        ", and none of them occurs in nature";
                return false;
            }
            for (size_t i = 0; i < listed.size(); ++i) {
                if (!named[i]) shares[i] = rest / 100 * listed[i].abundance / natural;
            }
        }
        const int label = labelOf[static_cast<size_t>(element)];
        if (label != 0) {
            const IsotopeLabel& l = labelling.labels[static_cast<size_t>(label - 1)];
            if (!named[static_cast<size_t>(IsotopeIndex(listed, l.massNumber))]) {
                error = "the enrichment of " + std::string(symbol) + " with the label " +
                        LabelText(l) + " is the labelled positions' purity: it must name " +
                        IsotopeName(element, l.massNumber) + " (" +
                        IsotopeName(element, l.massNumber) + "=99)";
                return false;
            }
        }
        for (size_t i = 0; i < listed.size(); ++i)
            d.isotopes.push_back({listed[i].mass, static_cast<float>(shares[i])});
        distributions.push_back(std::move(d));
    }
    const auto distributionOf = [&](int element) -> const Distribution* {
        for (const Distribution& d : distributions) {
            if (d.element == element) return &d;
        }
        return nullptr;
    };

    // The rows and their counts, labels first, then the enriched elements.
    std::vector<ElementCount>& counts = m_scratch;
    counts.clear();
    Tally taken{};
    for (size_t i = 0; i < labelling.labels.size(); ++i) {
        const IsotopeLabel& label = labelling.labels[i];
        const Distribution* purity = distributionOf(label.element);
        const std::span<const IsotopeEntry> listed = table.Listed(label.element);
        const IsotopeEntry pure{
            listed[static_cast<size_t>(IsotopeIndex(listed, label.massNumber))].mass, 1.0f};
        const int row = purity ? m_table.AddRow(label.element, purity->isotopes)
                               : m_table.AddRow(label.element, std::span(&pure, 1));
        counts.push_back({row, static_cast<std::int32_t>(positions[i])});
        taken[static_cast<size_t>(label.element)] = positions[i];
        if (!m_strDescription.empty()) m_strDescription += ", ";
        m_strDescription += LabelText(label);
        if (purity) m_strDescription += " (" + purity->text + ")";
    }
    for (const Distribution& d : distributions) {
        const auto e = static_cast<size_t>(d.element);
        if (labelOf[e] != 0) continue;
        if (!m_strDescription.empty()) m_strDescription += ", ";
        m_strDescription += d.text;
        if (share[e] == 0) continue;  // nothing of the element to enrich
        counts.push_back(
            {m_table.AddRow(d.element, d.isotopes), static_cast<std::int32_t>(share[e])});
        taken[e] = share[e];
    }
    for (const ElementCount& c : composition) {
        ElementCount left = c;
        if (c.element >= 1 && c.element <= kElementCount && c.count > 0) {
            std::int64_t& still = taken[static_cast<size_t>(c.element)];
            const std::int64_t take = std::min<std::int64_t>(still, c.count);
            still -= take;
            left.count -= static_cast<std::int32_t>(take);
            if (take > 0 && left.count == 0) continue;
        }
        counts.push_back(left);
    }
    m_counts.swap(counts);
    return true;
}

}  // namespace quarvex
