// SPDX-License-Identifier: MIT
#include "engine/centroids.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>

#include "engine/fine/builder.h"
#include "engine/fine/element_models.h"
#include "engine/fine/special_functions.h"
#include "engine/fine_structure.h"
#include "engine/profile.h"

namespace quarvex {

using fine::Builder;
using fine::BuildModels;
using fine::ElementModel;
using fine::EstimateCount;
using fine::GaussianShape;
using profile::Binned;
using profile::Component;
using profile::kSigmaPerFwhm;
using profile::Stretch;
using profile::ToMz;

namespace {

constexpr double kPointsPerFwhm = 10;
constexpr double kFineThreshold = 1e-7;  // isotopologues summed into a profile
constexpr double kPartsThreshold =
    1e-3;  // isotopologues named in the centroids of a binned profile
constexpr double kMaxProfileIsotopologues = 2e6;
constexpr double kMaxFineBins = 2e5;            // bins of sigma / 2 over the whole pattern
constexpr double kMaxPartsIsotopologues = 2e4;  // beyond, no isotopologue makes 1 % of a centroid

// Maps m/z to the centroid whose stretch of curve it falls in (between the valleys).
size_t RegionOf(const std::vector<double>& valleys, double mz) {
    return static_cast<size_t>(std::upper_bound(valleys.begin(), valleys.end(), mz) -
                               valleys.begin());
}

void NameParts(const FineStructure& fine, int charge, const std::vector<double>& valleys,
               const std::vector<double>& areas, std::vector<Centroid>& centroids) {
    const auto peaks = fine.Peaks();
    std::vector<std::vector<std::pair<double, size_t>>> members(centroids.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        const size_t region = RegionOf(valleys, ToMz(peaks[i].mass, charge));
        if (region < members.size()) members[region].emplace_back(peaks[i].probability, i);
    }
    for (size_t c = 0; c < centroids.size(); ++c) {
        auto& list = members[c];
        const size_t keep = std::min<size_t>(list.size(), 5);
        std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(keep),
                          list.end(), std::greater<>());
        double covered = 0;
        for (size_t j = 0; j < keep && areas[c] > 0; ++j) {
            const double share = list[j].first / areas[c];
            if (share < 0.01 || covered >= 0.9) break;
            covered += share;
            centroids[c].parts.push_back(
                CentroidPart{fine.Composition(list[j].second), std::min(share, 1.0)});
        }
    }
}

}  // namespace

HighResOutcome ComputeHighResPattern(std::span<const ElementCount> counts, int charge,
                                     const ResolvingPower& power, HighResPattern& out,
                                     std::string& error, const WorkProgress& progress,
                                     const IsotopeTable& table) {
    out = HighResPattern{};
    if (!(power.r >= 0) || power.r > kMaxResolvingPower || !(power.referenceMz > 0)) {
        error = "the resolving power must be a number above 0 and at most 1e8";
        return HighResOutcome::BadInput;
    }
    std::vector<ElementModel> models;
    if (!BuildModels(counts, models, error, table)) return HighResOutcome::BadInput;
    const double z = charge == 0 ? 1.0 : std::abs(static_cast<double>(charge));
    int dims = 0;
    double logRootDet = 0;
    GaussianShape(models, dims, logRootDet);

    // Nominal bins first: at unit resolution they are the answer, and their spread tells
    // whether the instrument resolves the fine structure.
    Binned nominal;
    double origin = 0;
    if (!profile::BinFormula(models, 1.0, nominal, origin, progress))
        return HighResOutcome::Cancelled;
    std::vector<Component> comps;
    profile::BinsToComponents(nominal, origin, charge, comps, 1e-12);
    const auto cancelled = [&] {
        out = HighResPattern{};
        return HighResOutcome::Cancelled;
    };

    FineStructure fine;
    bool haveFine = false;
    // the isotopologues' share of the work: 0.5 to 0.7
    const WorkProgress fineProgress =
        progress ? WorkProgress([&](double f) { return progress(0.5 + 0.2 * f); }) : WorkProgress();
    const auto fineAt = [&](double threshold, double cap) {
        std::string ignored;
        const HighResOutcome outcome =
            Builder::Compute(counts, FineLimit{FineLimitKind::Threshold, threshold}, fine, ignored,
                             fineProgress, static_cast<size_t>(cap), table);
        haveFine = outcome == HighResOutcome::Done;
        return outcome;
    };

    if (power.r == 0) {
        double top = 0;
        for (const Component& c : comps) top = std::max(top, c.weight);
        std::vector<double> valleys;
        std::vector<double> areas;
        for (const Component& c : comps) {
            if (c.weight / top * 100 < kCentroidFloor) continue;
            if (!out.centroids.empty()) valleys.push_back(0.5 * (out.centroids.back().mz + c.mz));
            out.centroids.push_back(Centroid{c.mz, c.weight / top * 100, {}});
            areas.push_back(c.weight);
        }
        fineAt(kPartsThreshold, kMaxPartsIsotopologues);
        if (haveFine) NameParts(fine, charge, valleys, areas, out.centroids);
        out.method = ProfileMethod::Binned;
        return HighResOutcome::Done;
    }

    // Choose the method: binned when the instrument's peaks are much wider than the spread
    // of the isotopologues within a nominal mass, else the isotopologues themselves (when
    // there are not too many), else finer bins.
    // spread: the probability-weighted RMS of the isotopologues' m/z about their cluster's mean
    double weightSum = 0;
    double varSum = 0;
    for (const Component& c : comps) {
        weightSum += c.weight;
        varSum += c.weight * c.varMz;
    }
    const double spread = weightSum > 0 ? std::sqrt(varSum / weightSum) : 0;
    const double lowMz = comps.empty() ? 0 : comps.front().mz;
    const double sigmaLow = power.FwhmAt(lowMz) * kSigmaPerFwhm;  // m/z
    const double fineEstimate = EstimateCount(dims, logRootDet, -std::log(kFineThreshold));
    if (sigmaLow >= 3 * spread) {
        out.method = ProfileMethod::Binned;
        const double sigmaDa = sigmaLow * z;
        if (sigmaDa > 4) {
            // peaks many daltons wide: coarser bins keep the work small
            if (!profile::BinFormula(models, sigmaDa / 4, nominal, origin, progress))
                return cancelled();
            profile::BinsToComponents(nominal, origin, charge, comps, 1e-12);
        }
        if (fineAt(kPartsThreshold, kMaxPartsIsotopologues) == HighResOutcome::Cancelled)
            return cancelled();
    } else {
        if (fineEstimate <= kMaxProfileIsotopologues &&
            fineAt(kFineThreshold, kMaxProfileIsotopologues) == HighResOutcome::Cancelled) {
            return cancelled();
        }
        if (haveFine) {
            out.method = ProfileMethod::Isotopologues;
            comps.clear();
            comps.reserve(fine.Peaks().size());
            for (const Isotopologue& p : fine.Peaks())
                comps.push_back(Component{ToMz(p.mass, charge), p.probability, 0});
        } else {
            // too many isotopologues to sum one by one: bins of half a standard deviation
            out.method = ProfileMethod::Binned;
            const double spanDa = (comps.back().mz - comps.front().mz) * z + 1;
            if (spanDa / (sigmaLow * z / 2) > kMaxFineBins) {
                error =
                    "The resolving power is too high to model the profile of a molecule this large "
                    "(more than " +
                    std::to_string(static_cast<long>(kMaxFineBins)) + " bins): lower it";
                return HighResOutcome::TooMany;
            }
            if (!profile::BinFormula(models, sigmaLow * z / 2, nominal, origin, progress))
                return cancelled();
            profile::BinsToComponents(nominal, origin, charge, comps, 1e-12);
            if (fineAt(kPartsThreshold, kMaxPartsIsotopologues) == HighResOutcome::Cancelled)
                return cancelled();
        }
    }
    if (progress && !progress(0.7)) return cancelled();
    if (comps.empty()) return HighResOutcome::Done;

    double minMz = comps.front().mz;
    for (const Component& c : comps) minMz = std::min(minMz, c.mz);
    const double step = power.FwhmAt(minMz) / kPointsPerFwhm;
    double maxMz = minMz;
    for (const Component& c : comps) maxMz = std::max(maxMz, c.mz);
    if (!(step > 0) || !std::isfinite(power.FwhmAt(maxMz)) || power.FwhmAt(maxMz) > 1e9) {
        error = "The resolving power gives no usable peak width at this m/z";
        return HighResOutcome::BadInput;
    }
    const double x0 = minMz - 10 * power.FwhmAt(minMz);
    std::vector<Stretch> stretches;
    std::vector<double> sigmas;
    profile::SampleProfile(comps, power, x0, step, stretches, sigmas);

    // The curve, and its local maxima with the apex of a parabola through the logarithms.
    double topPoint = 0;
    size_t points = 0;
    for (const Stretch& s : stretches) {
        points += s.values.size();
        for (const double v : s.values) topPoint = std::max(topPoint, v);
    }
    if (!(topPoint > 0)) return HighResOutcome::Done;
    out.profileMz.reserve(points);
    out.profileIntensity.reserve(points);
    struct Apex {
        double mz, height;
    };
    std::vector<Apex> apexes;
    for (const Stretch& s : stretches) {
        const std::vector<double>& v = s.values;
        for (size_t k = 0; k < v.size(); ++k) {
            const double mz = x0 + static_cast<double>(s.first + static_cast<long long>(k)) * step;
            out.profileMz.push_back(mz);
            out.profileIntensity.push_back(v[k] / topPoint * 100);
            if (k == 0 || k + 1 == v.size()) continue;
            if (!(v[k] > v[k - 1] && v[k] >= v[k + 1]) || v[k] < topPoint * 1e-9) continue;
            double apexMz = mz;
            double height = v[k];
            if (v[k - 1] > 0 && v[k + 1] > 0) {
                const double a = std::log(v[k - 1]);
                const double b = std::log(v[k]);
                const double c = std::log(v[k + 1]);
                const double curvature = a - 2 * b + c;
                if (curvature < 0) {
                    const double delta = 0.5 * (a - c) / curvature;
                    apexMz = mz + delta * step;
                    height = std::exp(b - 0.25 * (a - c) * delta);
                }
            }
            apexes.push_back(Apex{apexMz, height});
        }
    }
    double topApex = 0;
    for (const Apex& a : apexes) topApex = std::max(topApex, a.height);
    for (const Apex& a : apexes) {
        if (a.height / topApex * 100 < kCentroidFloor) continue;
        out.centroids.push_back(Centroid{a.mz, a.height / topApex * 100, {}});
    }
    // Valleys between neighbouring centroids: the lowest sampled point between their apexes
    // (the middle of a gap between two stretches, where the curve is nil).
    std::vector<double> valleys;
    for (size_t c = 0; c + 1 < out.centroids.size(); ++c) {
        const auto& mzs = out.profileMz;
        size_t i = static_cast<size_t>(
            std::upper_bound(mzs.begin(), mzs.end(), out.centroids[c].mz) - mzs.begin());
        const size_t end = static_cast<size_t>(
            std::lower_bound(mzs.begin(), mzs.end(), out.centroids[c + 1].mz) - mzs.begin());
        double lowest = std::numeric_limits<double>::infinity();
        double valley = 0.5 * (out.centroids[c].mz + out.centroids[c + 1].mz);
        for (; i < end; ++i) {
            if (i > 0 && mzs[i] - mzs[i - 1] > 1.5 * step) {
                valley = 0.5 * (mzs[i - 1] + mzs[i]);
                break;
            }
            if (out.profileIntensity[i] < lowest) {
                lowest = out.profileIntensity[i];
                valley = mzs[i];
            }
        }
        valleys.push_back(valley);
    }
    std::vector<double> areas(out.centroids.size(), 0.0);
    for (const Component& comp : comps) {
        const size_t region = RegionOf(valleys, comp.mz);
        if (region < areas.size()) areas[region] += comp.weight;
    }
    if (haveFine) NameParts(fine, charge, valleys, areas, out.centroids);
    if (progress) progress(1.0);
    return HighResOutcome::Done;
}

}  // namespace quarvex
