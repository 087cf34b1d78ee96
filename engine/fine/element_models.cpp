// SPDX-License-Identifier: MIT
#include "engine/fine/element_models.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/tables.h"

namespace quarvex::fine {

bool BuildModels(std::span<const ElementCount> counts, std::vector<ElementModel>& models,
                 std::string& error, const IsotopeTable& table) {
    // (the models of a structure used again are refilled, not replaced: no allocations)
    size_t used = 0;
    std::int64_t total = 0;
    for (const ElementCount& c : counts) {
        if (c.element < 1 || c.element > table.Count() || c.count < 0) {
            models.resize(used);
            error = "Bad element count";
            return false;
        }
        if (c.count == 0) continue;
        total += c.count;
        const auto end = models.begin() + static_cast<std::ptrdiff_t>(used);
        auto same = std::find_if(models.begin(), end,
                                 [&](const ElementModel& m) { return m.element == c.element; });
        if (same != end) {
            same->atoms += c.count;
            continue;
        }
        if (used == models.size()) models.emplace_back();
        ElementModel& model = models[used++];
        model.element = c.element;
        model.atoms = c.count;
        model.mass.clear();
        model.logp.clear();
        model.p.clear();
        model.massNumber.clear();
        model.major = 0;
        model.mode.clear();
        model.modeLogp = 0;
        const ElementEntry& entry = table.Row(c.element);
        model.symbol = entry.symbol;
        model.bBracketed = table.IsAdded(c.element);
        double sum = 0;
        for (int i = 0; i < entry.isotopeCount; ++i)
            sum += static_cast<double>(entry.isotopes[i].abundance);
        float best = -1;
        for (int i = 0; i < entry.isotopeCount; ++i) {
            const IsotopeEntry& iso = entry.isotopes[i];
            if (!(iso.abundance > 0)) continue;
            const double p = static_cast<double>(iso.abundance) / sum;
            if (iso.abundance > best) {
                best = iso.abundance;
                model.major = static_cast<int>(model.mass.size());
            }
            model.mass.push_back(iso.mass);
            model.p.push_back(p);
            model.logp.push_back(std::log(p));
            model.massNumber.push_back(static_cast<int>(std::lround(iso.mass)));
        }
        if (model.mass.empty()) {
            models.resize(used);
            error = std::string("No isotope of ") + entry.symbol + " occurs in nature";
            return false;
        }
    }
    models.resize(used);
    if (total == 0) {
        error = "The formula has no atoms";
        return false;
    }
    if (total > kMaxTotalAtoms) {
        error = "Formula too large";
        return false;
    }
    return true;
}

std::vector<std::int32_t> ModeConfig(const ElementModel& e) {
    const size_t k = e.mass.size();
    std::vector<std::int32_t> c(k);
    std::int64_t placed = 0;
    std::vector<std::pair<double, size_t>> fractions;
    for (size_t i = 0; i < k; ++i) {
        const double expected = static_cast<double>(e.atoms) * e.p[i];
        c[i] = static_cast<std::int32_t>(std::floor(expected));
        placed += c[i];
        fractions.emplace_back(expected - std::floor(expected), i);
    }
    std::sort(fractions.begin(), fractions.end(), std::greater<>());
    for (size_t j = 0; placed < e.atoms; ++j, ++placed) ++c[fractions[j % k].second];
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t i = 0; i < k; ++i) {
            for (size_t j = 0; j < k; ++j) {
                if (i == j || c[i] == 0) continue;
                // moving one atom from isotope i to j multiplies the probability by
                // c_i / (c_j + 1) * p_j / p_i
                const double gain = std::log(static_cast<double>(c[i])) -
                                    std::log(static_cast<double>(c[j]) + 1.0) + e.logp[j] -
                                    e.logp[i];
                if (gain > 1e-12) {
                    --c[i];
                    ++c[j];
                    moved = true;
                }
            }
        }
    }
    return c;
}

std::string ConfigText(const ElementModel& e, const std::int32_t* c) {
    // at most 10 isotopes of at most 16 characters each ("124Sn10000000 ") and the brackets
    char text[176];
    char* at = text;
    const auto write = [&](size_t i) {
        if (at != text && at[-1] != '[') *at++ = ' ';
        at = std::to_chars(at, text + sizeof text, e.massNumber[i]).ptr;
        for (const char* s = e.symbol; *s != '\0'; ++s) *at++ = *s;
        if (c[i] > 1) at = std::to_chars(at, text + sizeof text, c[i]).ptr;
    };
    if (e.bBracketed) {
        *at++ = '[';
        const auto major = static_cast<size_t>(e.major);
        if (c[major] > 0) write(major);
        for (size_t i = 0; i < e.mass.size(); ++i) {
            if (i != major && c[i] > 0) write(i);
        }
        *at++ = ']';
        return std::string(text, at);
    }
    for (size_t i = 0; i < e.mass.size(); ++i) {
        if (static_cast<int>(i) == e.major || c[i] == 0) continue;
        write(i);
    }
    return std::string(text, at);
}

}  // namespace quarvex::fine
