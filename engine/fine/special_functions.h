// SPDX-License-Identifier: MIT
// The special functions of the fine structure and the profiles: the log multinomial of one
// element's composition (lgamma) and the Gaussian bound on the number of isotopologues (the
// regularised incomplete gamma function and its inverse).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/fine/element_models.h"
#include "engine/fine_structure.h"

namespace quarvex::fine {

// The log-probability of the composition `c` (atoms per isotope, e.mass.size() of them):
// the log multinomial  logN - sum lgamma(c_i + 1) + sum c_i log p_i,  logN = lgamma(n + 1).
// One 13C among ten carbons: log(10 * 0.0107 * 0.9893^9) = -2.3317. Inline: the flood over
// an element's compositions calls it for each one.
inline double ConfigLogp(const ElementModel& e, const std::int32_t* c, double logN) {
    double l = logN;
    for (size_t i = 0; i < e.mass.size(); ++i) {
        l -= std::lgamma(static_cast<double>(c[i]) + 1.0);
        if (c[i] != 0) l += static_cast<double>(c[i]) * e.logp[i];
    }
    return l;
}

// Regularised upper incomplete gamma Q(a, x) = Gamma(a, x) / Gamma(a), a > 0: Q(1, x) =
// exp(-x), Q(1, 1) = 0.36788.
double UpperGammaQ(double a, double x);

// x with Q(a, x) = q, to 1e-3 (a bound, not a result).
double InverseUpperGammaQ(double a, double q);

// The Gaussian approximation of the formula's isotopologues: the degrees of freedom
// (isotopes less one, per element) and the log of the square root of the determinant of the
// covariance of the counts.
void GaussianShape(const std::vector<ElementModel>& models, int& dims, double& logRootDet);

// Lattice points inside the ellipsoid where the Gaussian's log-density is within `delta` of
// its peak: volume of the d-ball of radius sqrt(2 delta) times sqrt(det).
double EstimateCount(int dims, double logRootDet, double delta);

// How far below the best log-probability a limit reaches, in the Gaussian approximation:
// -log T for a threshold T; for a coverage P, the x with Q(dims / 2, x) = 1 - P (the
// log-density of a d-dimensional Gaussian falls by a chi-square / 2 of d degrees of freedom).
double DeltaForLimit(int dims, const FineLimit& limit);

}  // namespace quarvex::fine
