// SPDX-License-Identifier: MIT
// The profile of a formula: its isotope distribution binned by exact convolution, and the sum
// of Gaussian peaks, one per bin or isotopologue, sampled on an even m/z grid.
// ComputeHighResPattern (engine/centroids.h) is the entry point; these are its stages.
#pragma once

#include <vector>

#include "engine/fine/element_models.h"
#include "engine/ion.h"
#include "engine/resolving_power.h"
#include "engine/work_progress.h"

namespace quarvex::profile {

inline constexpr double kSigmaPerFwhm = 0.42466090014400953;  // 1 / (2 sqrt(2 ln 2))

// m/z as MassToCharge for an ion of charge z; the mass itself for z = 0 (the neutral
// molecule, in Da).
inline double ToMz(double mass, int charge) {
    return charge == 0 ? mass : MassToCharge(mass, charge);
}

// A distribution over bins of width w (Da): each bin holds the probability, the mean mass
// (relative to an origin) and the variance of the isotopologues it stands for, so that the
// convolution keeps every bin's first two moments exact.
struct Bin {
    double p = 0;
    double mean = 0;
    double var = 0;
};
struct Binned {
    long long lo = 0;  // index of bins[0]; a bin's mean rounds to its index times w
    std::vector<Bin> bins;
};

// The whole formula binned at width w (Da), each element by repeated squaring of its atom's
// distribution; `origin` receives the mass that mean 0 stands for (the lightest isotopes').
// Bins below 1e-14 of the largest are dropped at every step. False when `progress` said stop.
bool BinFormula(const std::vector<fine::ElementModel>& models, double w, Binned& total,
                double& origin, const WorkProgress& progress);

// One Gaussian of the profile: a bin or an isotopologue at the ion's m/z.
struct Component {
    double mz = 0;
    double weight = 0;  // probability
    double varMz = 0;   // spread of the isotopologues it stands for, (m/z)^2
};

// The bins above `cut` times the largest as components at charge `charge` (0: the masses).
void BinsToComponents(const Binned& binned, double origin, int charge, std::vector<Component>& out,
                      double cut);

// One stretch of the sampled curve: grid points first..first+values.size()-1.
struct Stretch {
    long long first = 0;
    std::vector<double> values;
};

// Samples the sum of Gaussians (area = weight; sigma from the FWHM at the component's m/z and
// its own spread) on the grid x = x0 + k step, only within 5 sigmas of some component; the
// stretches of the curve are merged where the windows touch. Sorts `comps` by m/z; `sigmas`
// receives each one's sigma. Caffeine [M+H]+ at R = 60,000 (TOF): FWHM 0.00325 at m/z
// 195.0877, sigma 0.00138, the window 0.0138 wide.
void SampleProfile(std::vector<Component>& comps, const ResolvingPower& power, double x0,
                   double step, std::vector<Stretch>& stretches, std::vector<double>& sigmas);

}  // namespace quarvex::profile
