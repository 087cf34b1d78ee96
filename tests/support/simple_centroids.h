// SPDX-License-Identifier: MIT
// Test fixtures for the comparison: expected centroids of a flat formula at a resolving
// power, by brute-force fine structure (atom by atom, exact masses, weak isotopologues
// pruned) with isotopologues closer than half a peak width merged; and a measured spectrum
// simulated from them with seeded noise, m/z shifts and missing peaks.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/centroids.h"
#include "engine/isotope_pattern.h"
#include "engine/pattern_compare.h"
#include "engine/tables.h"

namespace quarvex::test {

struct Isotopologue {
    double mass = 0;
    double probability = 0;
};

// "C8H11N4O2" (element symbols with counts, nothing else) as element counts.
inline std::vector<ElementCount> FlatCounts(std::string_view formula) {
    std::vector<ElementCount> counts;
    std::size_t i = 0;
    while (i < formula.size()) {
        std::string symbol(1, formula[i++]);
        if (i < formula.size() && std::islower(static_cast<unsigned char>(formula[i]))) {
            symbol += formula[i++];
        }
        int count = 0;
        bool digits = false;
        while (i < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i]))) {
            count = count * 10 + (formula[i++] - '0');
            digits = true;
        }
        counts.push_back({FindElement(symbol), digits ? count : 1});
    }
    return counts;
}

inline std::vector<Isotopologue> FineStructure(std::string_view formula, double prune = 1e-8) {
    std::vector<Isotopologue> pattern = {{0, 1}};
    for (const ElementCount& c : FlatCounts(formula)) {
        const ElementEntry& element = ElementAt(c.element);
        for (int atom = 0; atom < c.count; ++atom) {
            std::vector<Isotopologue> next;
            for (const Isotopologue& p : pattern) {
                for (int k = 0; k < element.isotopeCount; ++k) {
                    const IsotopeEntry& isotope = element.isotopes[k];
                    if (isotope.abundance <= 0) continue;
                    next.push_back({p.mass + isotope.mass, p.probability * isotope.abundance});
                }
            }
            std::sort(next.begin(), next.end(),
                      [](const Isotopologue& a, const Isotopologue& b) { return a.mass < b.mass; });
            pattern.clear();
            double tallest = 0;
            for (const Isotopologue& p : next) {
                if (!pattern.empty() && p.mass - pattern.back().mass < 1e-7) {
                    pattern.back().probability += p.probability;
                } else {
                    pattern.push_back(p);
                }
            }
            for (const Isotopologue& p : pattern) tallest = std::max(tallest, p.probability);
            std::erase_if(pattern,
                          [&](const Isotopologue& p) { return p.probability < prune * tallest; });
        }
    }
    return pattern;
}

// Centroids at resolving power R (constant): neighbours closer than half the peak width
// (m/z / R / 2) merged at their weighted m/z; heights as summed probabilities, % of the
// tallest. charge: signed z, 0 for the neutral molecule.
inline std::vector<ExpectedPeak> SimpleCentroids(std::string_view formula, int charge,
                                                 double resolvingPower) {
    std::vector<ExpectedPeak> peaks;
    double weighted = 0, total = 0, last = -1;
    const auto flush = [&] {
        if (total > 0) peaks.push_back({weighted / total, total});
        weighted = total = 0;
    };
    for (const Isotopologue& p : FineStructure(formula)) {
        double mz = p.mass - charge * kElectronMass;
        if (charge != 0) mz /= std::abs(charge);
        if (last >= 0 && mz - last > mz / resolvingPower / 2) flush();
        weighted += mz * p.probability;
        total += p.probability;
        last = mz;
    }
    flush();
    double tallest = 0;
    for (const ExpectedPeak& p : peaks) tallest = std::max(tallest, p.intensity);
    for (ExpectedPeak& p : peaks) p.intensity = p.intensity / tallest * 100;
    std::erase_if(peaks, [](const ExpectedPeak& p) { return p.intensity < 0.01; });
    return peaks;
}

inline CandidatePattern Candidate(std::string_view formula, int charge, double resolvingPower) {
    CandidatePattern c;
    c.peaks = SimpleCentroids(formula, charge, resolvingPower);
    const std::vector<Isotopologue> fine = FineStructure(formula);
    c.monoisotopicMz = fine.front().mass - charge * kElectronMass;
    if (charge != 0) c.monoisotopicMz /= std::abs(charge);
    return c;
}

// The centroids the program simulates (the high-resolution engine) for a flat formula at
// constant R: what an instrument of that resolving power would show.
inline std::vector<ExpectedPeak> EngineCentroids(std::string_view formula, int charge,
                                                 double resolvingPower) {
    ResolvingPower power;
    power.r = resolvingPower;
    power.instrument = Instrument::Tof;
    HighResPattern pattern;
    std::string error;
    std::vector<ExpectedPeak> peaks;
    if (ComputeHighResPattern(FlatCounts(formula), charge, power, pattern, error) !=
        HighResOutcome::Done) {
        return peaks;
    }
    for (const Centroid& c : pattern.centroids) peaks.push_back({c.mz, c.intensity});
    return peaks;
}

struct NoiseModel {
    double shiftPpm = 0;        // calibration error, all peaks
    double jitterPpm = 0;       // sigma of a 100 % peak's m/z; grows as 1/sqrt(intensity)
    double intensityShare = 0;  // sigma of the relative intensity error
    double threshold = 0;       // %: peaks below it are not reported (a centroider's cut)
    int noisePeaks = 0;         // random peaks from 20 m/z below to 20 above the cluster
    double noiseLevel = 0;      // %: their typical height
    unsigned seed = 1;
};

// A measured centroid list from `truth` with the model's errors, sorted by m/z; intensities
// in counts (the tallest true peak = 1e6).
inline std::vector<MeasuredPeak> SimulateMeasured(const std::vector<ExpectedPeak>& truth,
                                                  const NoiseModel& model) {
    std::mt19937 random(model.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<MeasuredPeak> out;
    for (const ExpectedPeak& p : truth) {
        const double jitter = model.jitterPpm * std::sqrt(100.0 / std::max(p.intensity, 0.1));
        const double mz = p.mz * (1 + (model.shiftPpm + jitter * gauss(random)) * 1e-6);
        const double intensity =
            p.intensity * std::max(0.0, 1 + model.intensityShare * gauss(random));
        if (intensity < model.threshold) continue;
        out.push_back({mz, intensity * 1e4});
    }
    if (!truth.empty()) {
        const double low = truth.front().mz - 20, high = truth.back().mz + 20;
        for (int i = 0; i < model.noisePeaks; ++i) {
            const double height = model.noiseLevel * -std::log(std::max(uniform(random), 1e-12));
            if (height < model.threshold) continue;
            out.push_back({low + (high - low) * uniform(random), height * 1e4});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const MeasuredPeak& a, const MeasuredPeak& b) { return a.mz < b.mz; });
    return out;
}

}  // namespace quarvex::test
