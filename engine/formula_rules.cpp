// SPDX-License-Identifier: MIT
#include "engine/formula_rules.h"

#include <array>
#include <cmath>

#include "engine/numbers.h"
#include "engine/tables.h"

namespace quarvex {

namespace {

struct Valence {
    const char* symbol;
    int valence;
};

// Main-group valences as formula generators use them (the lowest common one: S 2, P 3).
constexpr Valence kValences[] = {
    {"H", 1},  {"D", 1},  {"Li", 1}, {"B", 3},  {"C", 4},  {"N", 3},  {"O", 2},  {"F", 1},
    {"Na", 1}, {"Mg", 2}, {"Al", 3}, {"Si", 4}, {"P", 3},  {"S", 2},  {"Cl", 1}, {"K", 1},
    {"Ca", 2}, {"Ge", 4}, {"As", 3}, {"Se", 2}, {"Br", 1}, {"Sn", 4}, {"Te", 2}, {"I", 1},
};

std::array<int, kElementCount + 1> BuildValenceTable() {
    std::array<int, kElementCount + 1> table{};
    for (const Valence& entry : kValences) table[FindElement(entry.symbol)] = entry.valence;
    return table;
}

const std::array<int, kElementCount + 1>& ValenceTable() {
    static const std::array<int, kElementCount + 1> table = BuildValenceTable();
    return table;
}

struct RatioText {
    const char* symbol;
    double min;
    double max;
};

constexpr RatioText kRatios[] = {
    {"H", 0, 6}, {"N", 0, 4},  {"O", 0, 3},  {"P", 0, 2}, {"S", 0, 3},
    {"F", 0, 6}, {"Cl", 0, 4}, {"Br", 0, 4}, {"I", 0, 4}, {"Si", 0, 1},
};
constexpr int kRatioCount = static_cast<int>(std::size(kRatios));

std::array<ElementRatio, kRatioCount> BuildRatios() {
    std::array<ElementRatio, kRatioCount> ratios{};
    for (int i = 0; i < kRatioCount; ++i) {
        ratios[i] = ElementRatio{FindElement(kRatios[i].symbol), kRatios[i].min, kRatios[i].max};
    }
    return ratios;
}

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

int ElementValence(int element) {
    if (element < 1 || element > kElementCount) return 0;
    return ValenceTable()[element];
}

double Rdbe(std::span<const ElementCount> counts) {
    // Sum in integers (twice the RDBE), so that the integer test below is exact.
    long long twice = 2;
    for (const ElementCount& count : counts) {
        twice += static_cast<long long>(count.count) * (ElementValence(count.element) - 2);
    }
    return static_cast<double>(twice) / 2.0;
}

std::span<const ElementRatio> DefaultElementRatios() {
    static const std::array<ElementRatio, kRatioCount> ratios = BuildRatios();
    return ratios;
}

bool CheckFormulaRules(std::span<const ElementCount> counts, const FormulaRules& rules,
                       FormulaRule* failed) {
    const auto fail = [failed](FormulaRule rule) {
        if (failed) *failed = rule;
        return false;
    };
    long long valenceSum = 0;
    long long atoms = 0;
    long long oddAtoms = 0;
    int maxValence = 0;
    bool unknownValence = false;
    long long twiceRdbe = 2;
    const auto& valences = ValenceTable();
    for (const ElementCount& count : counts) {
        if (count.count == 0) continue;
        const int valence =
            count.element >= 1 && count.element <= kElementCount ? valences[count.element] : 0;
        if (valence == 0) unknownValence = true;
        valenceSum += static_cast<long long>(count.count) * valence;
        atoms += count.count;
        if (valence % 2 == 1) oddAtoms += count.count;
        if (valence > maxValence) maxValence = valence;
        twiceRdbe += static_cast<long long>(count.count) * (valence - 2);
    }
    const bool valenceRules = (rules.rules & (kRuleRdbe | kRuleLewis | kRuleSenior)) != 0;
    if (valenceRules && unknownValence) {
        return fail((rules.rules & kRuleRdbe)    ? kRuleRdbe
                    : (rules.rules & kRuleLewis) ? kRuleLewis
                                                 : kRuleSenior);
    }
    if (rules.rules & kRuleRdbe) {
        const double rdbe = static_cast<double>(twiceRdbe) / 2.0;
        if (twiceRdbe % 2 != 0 || rdbe < rules.rdbeMin || rdbe > rules.rdbeMax) {
            return fail(kRuleRdbe);
        }
    }
    const bool connected = valenceSum >= 2 * (atoms - 1);
    if (rules.rules & kRuleLewis) {
        if (valenceSum % 2 != 0 || !connected) return fail(kRuleLewis);
    }
    if (rules.rules & kRuleSenior) {
        const bool parity = valenceSum % 2 == 0 || oddAtoms % 2 == 0;
        if (!parity || valenceSum < 2LL * maxValence || !connected) return fail(kRuleSenior);
    }
    if (rules.rules & kRuleRatios) {
        static const int kCarbon = FindElement("C");
        static const std::array<int, kElementCount + 1> ratioOf = [] {
            std::array<int, kElementCount + 1> index{};
            index.fill(-1);
            const std::span<const ElementRatio> ratios = DefaultElementRatios();
            for (size_t i = 0; i < ratios.size(); ++i)
                index[ratios[i].element] = static_cast<int>(i);
            return index;
        }();
        long long carbon = 0;
        for (const ElementCount& count : counts) {
            if (count.element == kCarbon) carbon += count.count;
        }
        if (carbon > 0) {
            const std::span<const ElementRatio> ratios = DefaultElementRatios();
            for (const ElementCount& count : counts) {
                if (count.element < 1 || count.element > kElementCount) continue;
                const int r = ratioOf[count.element];
                if (r < 0) continue;
                const double value = static_cast<double>(count.count) / static_cast<double>(carbon);
                if (value < ratios[r].min || value > ratios[r].max) return fail(kRuleRatios);
            }
        }
    }
    return true;
}

const char* RuleName(FormulaRule rule) {
    switch (rule) {
        case kRuleRdbe:
            return "rdbe";
        case kRuleLewis:
            return "lewis";
        case kRuleSenior:
            return "senior";
        case kRuleRatios:
            return "ratios";
    }
    return "";
}

bool ParseRuleList(std::string_view text, unsigned& rules, std::string& error) {
    const std::string_view whole = Trimmed(text);
    if (EqualsIgnoringCase(whole, "all")) {
        rules = kAllFormulaRules;
        return true;
    }
    if (EqualsIgnoringCase(whole, "none")) {
        rules = 0;
        return true;
    }
    unsigned result = 0;
    std::string_view rest = whole;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view name = Trimmed(rest.substr(0, comma));
        bool known = false;
        for (const FormulaRule rule : {kRuleRdbe, kRuleLewis, kRuleSenior, kRuleRatios}) {
            if (EqualsIgnoringCase(name, RuleName(rule))) {
                result |= rule;
                known = true;
            }
        }
        if (!known) {
            return Fail(error, "unknown rule '" + std::string(name) +
                                   "' (all, none, or a list of rdbe, lewis, senior, ratios)");
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    rules = result;
    return true;
}

bool ParseRdbeRange(std::string_view input, double& min, double& max, std::string& error) {
    const std::string_view text = TrimBlanks(input);
    const std::string shown(text);
    std::string_view minText;
    std::string_view maxText;
    if (!SplitNumberRange(text, minText, maxText)) {
        return Fail(error, "'" + shown + "' is not MIN-MAX (for example 0-40)");
    }
    const auto read = [](std::string_view part, double& value) {
        return ReadDecimal(part, value) && std::fabs(value) <= 1000;
    };
    double low = 0;
    double high = 0;
    if (!read(minText, low) || !read(maxText, high)) {
        return Fail(error, "'" + shown + "' is not MIN-MAX with numbers from -1000 to 1000");
    }
    if (low > high) return Fail(error, "'" + shown + "' is empty: MIN is above MAX");
    min = low;
    max = high;
    return true;
}

}  // namespace quarvex
