// SPDX-License-Identifier: MIT
#include "engine/fine/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/fine/special_functions.h"

namespace quarvex::fine {

namespace {

// A half holds at most this many joint compositions (40 bytes each).
constexpr size_t kMaxHalf = 8'000'000;

}  // namespace

HighResOutcome PlanFine(std::span<const ElementCount> counts, const FineLimit& limit, size_t cap,
                        const WorkProgress& progress, FinePlan& plan, std::string& error,
                        const IsotopeTable& table) {
    plan.scratch.progress = &progress;
    plan.scratch.cancelled = false;
    const bool coverage = limit.kind == FineLimitKind::Coverage;
    if (coverage ? !(limit.value > 0 && limit.value < 1) : !(limit.value > 0 && limit.value <= 1)) {
        error = coverage ? "The coverage must lie between 0 and 1"
                         : "The threshold must lie above 0 and at most 1";
        return HighResOutcome::BadInput;
    }
    if (!BuildModels(counts, plan.models, error, table)) return HighResOutcome::BadInput;
    const std::vector<ElementModel>& models = plan.models;
    int dims = 0;
    double logRootDet = 0;
    GaussianShape(models, dims, logRootDet);
    const double targetDelta = DeltaForLimit(dims, limit);
    const double estimate = EstimateCount(dims, logRootDet, targetDelta);
    if (estimate > static_cast<double>(cap)) {
        error = "About " + std::to_string(static_cast<long long>(estimate)) +
                " isotopologues; at most " + std::to_string(kMaxIsotopologues) +
                " fit in memory: lower the coverage or raise the threshold";
        return HighResOutcome::TooMany;
    }
    // The best isotopologue's log-probability: the modes' sum (each mode found once here).
    double best = 0;
    for (ElementModel& e : plan.models) {
        e.mode = ModeConfig(e);
        e.modeLogp = ConfigLogp(e, e.mode.data(), std::lgamma(static_cast<double>(e.atoms) + 1.0));
        best += e.modeLogp;
    }
    const auto tooMany = [&] {
        error = "More than " + std::to_string(kMaxIsotopologues) +
                " isotopologues; lower the coverage or raise the threshold";
        return HighResOutcome::TooMany;
    };
    // Both halves listed down to `threshold`.
    const auto build = [&](double threshold) {
        if (!BuildMarginals(models, threshold, plan.marginals, plan.scratch, error)) return false;
        std::vector<const Marginal*> one;
        std::vector<const Marginal*> two;
        SplitHalves(plan.marginals, one, two);
        double bestOne = 0;
        double bestTwo = 0;
        for (const Marginal* m : one) bestOne += m->logp[0];
        for (const Marginal* m : two) bestTwo += m->logp[0];
        if (!BuildHalf(one, threshold - bestTwo, kMaxHalf, plan.first) ||
            !BuildHalf(two, threshold - bestOne, kMaxHalf, plan.second)) {
            error = "Too many isotope compositions: lower the coverage or raise the threshold";
            return false;
        }
        // the shorter half outermost in the passes over pairs
        if (plan.first.items.size() > plan.second.items.size()) std::swap(plan.first, plan.second);
        return true;
    };

    if (!coverage) {
        const double threshold = best + std::log(limit.value) - 1e-12;
        if (!build(threshold))
            return plan.scratch.cancelled ? HighResOutcome::Cancelled : HighResOutcome::TooMany;
        const Tally all = TallyAbove(plan.first, plan.second, threshold);
        plan.cut = Cut{threshold, ~std::uint64_t{0}, all.count, all.sum};
    } else {
        // A first guess from the Gaussian approximation, a little generous; widened until the
        // pairs reach the coverage (small molecules are far from Gaussian).
        double delta = std::max(0.5, targetDelta * 1.02 + 0.1);
        std::uint64_t lastCount = 0;
        int unchanged = 0;
        for (int pass = 0;; ++pass) {
            const double threshold = best - delta;
            if (!build(threshold))
                return plan.scratch.cancelled ? HighResOutcome::Cancelled : HighResOutcome::TooMany;
            const Tally all = TallyAbove(plan.first, plan.second, threshold);
            if (all.sum >= limit.value) {
                plan.cut =
                    CutForCoverage(plan.first, plan.second, threshold, best + 1, limit.value);
                break;
            }
            unchanged = all.count == lastCount ? unchanged + 1 : 0;
            lastCount = all.count;
            if (unchanged >= 3 ||
                pass > 40) {  // everything there is (rounding leaves the sum short)
                plan.cut = Cut{threshold, ~std::uint64_t{0}, all.count, all.sum};
                break;
            }
            if (all.count > cap) return tooMany();
            delta = delta * 1.5 + 1;
        }
    }
    if (plan.cut.count > cap) return tooMany();
    return HighResOutcome::Done;
}

}  // namespace quarvex::fine
