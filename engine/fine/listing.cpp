// SPDX-License-Identifier: MIT
#include "engine/fine/listing.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>

namespace quarvex::fine {

bool ListPairs(const Half& a, const Half& b, const Cut& cut, FineOrder order, Listing& work,
               std::vector<Isotopologue>* peaks, std::vector<std::uint64_t>* codes,
               const FineSink& sink, const std::function<bool(std::uint64_t)>& progress) {
    const std::int64_t firstNominal =
        std::int64_t{a.groups.front().nominal} + b.groups.front().nominal;
    const std::int64_t lastNominal =
        std::int64_t{a.groups.back().nominal} + b.groups.back().nominal;
    const size_t nominals = static_cast<size_t>(lastNominal - firstNominal) + 1;
    // the lightest mass any pair of nominal mass >= k can have
    std::vector<double> lightestFrom(nominals + 1, std::numeric_limits<double>::infinity());
    for (const Half::Group& ga : a.groups) {
        for (const Half::Group& gb : b.groups) {
            const size_t k =
                static_cast<size_t>(std::int64_t{ga.nominal} + gb.nominal - firstNominal);
            lightestFrom[k] = std::min(lightestFrom[k], ga.minMass + gb.minMass);
        }
    }
    for (size_t k = nominals; k-- > 0;)
        lightestFrom[k] = std::min(lightestFrom[k], lightestFrom[k + 1]);

    std::vector<FinePeak>& made = work.made;
    std::vector<FinePeak>& held = work.held;  // the overlap case only
    const auto deliver = [&](const FinePeak* first, size_t n) {
        if (peaks == nullptr) return sink(std::span<const FinePeak>(first, n));
        for (size_t i = 0; i < n; ++i) {
            peaks->push_back(Isotopologue{first[i].mass, first[i].probability});
            codes->push_back(first[i].code);
        }
        return true;
    };
    std::uint64_t listed = 0;
    for (size_t k = 0; k < nominals; ++k) {
        made.clear();
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        const std::int64_t nominal = firstNominal + static_cast<std::int64_t>(k);
        for (const Half::Group& ga : a.groups) {
            const Half::Group* gb = b.GroupOf(nominal - ga.nominal);
            if (gb == nullptr) continue;
            const Joint* ys = b.items.data() + gb->begin;
            const size_t ny = gb->end - gb->begin;
            for (std::uint32_t i = ga.begin; i < ga.end; ++i) {
                const Joint& x = a.items[i];
                if (x.lp + ys[0].lp < cut.lp) break;
                if (made.capacity() < made.size() + ny)
                    made.reserve(std::max(made.size() + ny, 2 * made.capacity()));
                for (size_t j = 0; j < ny; ++j) {
                    const Joint& y = ys[j];
                    const double lp = x.lp + y.lp;
                    if (lp < cut.lp) break;
                    const std::uint64_t code = x.code | y.code;
                    if (lp == cut.lp && code > cut.code) continue;
                    const double mass = x.mass + y.mass;
                    low = std::min(low, mass);
                    high = std::max(high, mass);
                    made.push_back(FinePeak{mass, x.prob * y.prob, code});
                }
            }
        }
        const size_t n = made.size();
        listed += n;
        if (order == FineOrder::AsFound) {
            if (n > 0 && !deliver(made.data(), n)) return false;
        } else if (n > 0 || !held.empty()) {
            if (n > 0) OrderByMass(made, work.order, low, high);
            const double lighterLater = lightestFrom[k + 1];
            if (held.empty() && (n == 0 || high < lighterLater)) {
                if (n > 0 && !deliver(made.data(), n)) return false;
            } else {
                // merge with what is held back; give what no later nominal mass can undercut
                held.insert(held.end(), made.begin(), made.end());
                std::stable_sort(held.begin(), held.end(), LighterPeak);
                const auto ready = static_cast<size_t>(
                    std::partition_point(held.begin(), held.end(),
                                         [&](const FinePeak& p) { return p.mass < lighterLater; }) -
                    held.begin());
                if (ready > 0 && !deliver(held.data(), ready)) return false;
                held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(ready));
            }
        }
        if (progress && !progress(listed)) return false;
    }
    return true;
}

}  // namespace quarvex::fine
