// SPDX-License-Identifier: MIT
// Every formula of a candidate space whose ion lies within a tolerance of a measured m/z:
// C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3 with an integer RDBE of at least 0, as the
// evaluation of the score and its benchmark use it. Masses: each element's most abundant
// isotope (the program's monoisotopic masses); H is solved from the rest of the mass, since
// one H (1.008 Da) is far wider than any ppm window below m/z 10,000.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/ion.h"
#include "engine/isotope_pattern.h"
#include "engine/tables.h"

namespace quarvex::bench {

struct CandidateFormula {
    std::string text;                  // "C8H10N4O2"
    std::vector<ElementCount> counts;  // of the ion's composition (the formula + the adduct)
    double ppm = 0;                    // (ion m/z - measured) / measured * 1e6
};

// Formulas M whose [M + adduct H]^z ion lies within `ppm` of `measuredMz`: z = +1 adds one H,
// z = -1 takes one away (the [M+H]+ and [M-H]- ions).
inline std::vector<CandidateFormula> EnumerateCandidates(double measuredMz, double ppm,
                                                         int charge) {
    const auto mass = [](const char* symbol) {
        return ElementAt(FindElement(symbol)).mostAbundantMass;
    };
    const double mC = mass("C"), mH = mass("H"), mN = mass("N"), mO = mass("O"), mP = mass("P"),
                 mS = mass("S"), mCl = mass("Cl"), mBr = mass("Br");
    const int hydrogens = charge > 0 ? 1 : -1;  // the adduct
    // The neutral M's mass for the measured ion.
    const double target = measuredMz + charge * kElectronMass - hydrogens * mH;
    const double window = measuredMz * ppm * 1e-6;
    std::vector<CandidateFormula> out;
    for (int cl = 0; cl <= 4; ++cl)
        for (int br = 0; br <= 3; ++br)
            for (int s = 0; s <= 4; ++s)
                for (int p = 0; p <= 3; ++p)
                    for (int n = 0; n <= 10; ++n)
                        for (int o = 0; o <= 20; ++o) {
                            const double partial =
                                cl * mCl + br * mBr + s * mS + p * mP + n * mN + o * mO;
                            if (partial > target + 1) break;
                            for (int c = 0; c <= 60; ++c) {
                                const double rest = target - partial - c * mC;
                                if (rest < -1) break;
                                const long h = std::lround(rest / mH);
                                if (h < 0 || h > 120 || h + hydrogens < 0) continue;
                                const double m = partial + c * mC + static_cast<double>(h) * mH;
                                if (std::abs(m - target) > window) continue;
                                // RDBE = 1 + C - (H + Cl + Br)/2 + (N + P)/2: whole and >= 0.
                                const long twice = 2 + 2 * c - (h + cl + br) + n + p;
                                if (twice < 0 || twice % 2 != 0) continue;
                                CandidateFormula f;
                                const struct {
                                    const char* symbol;
                                    long count;
                                } parts[] = {{"C", c}, {"H", h}, {"Br", br}, {"Cl", cl},
                                             {"N", n}, {"O", o}, {"P", p},   {"S", s}};
                                for (const auto& part : parts) {
                                    if (part.count == 0) continue;
                                    f.text += part.symbol;
                                    if (part.count > 1) f.text += std::to_string(part.count);
                                    const long ionCount =
                                        part.count + (part.symbol[0] == 'H' && part.symbol[1] == 0
                                                          ? hydrogens
                                                          : 0);
                                    f.counts.push_back({FindElement(part.symbol),
                                                        static_cast<std::int32_t>(ionCount)});
                                }
                                if (h == 0 && hydrogens > 0)
                                    f.counts.push_back({FindElement("H"), 1});
                                const double ionMz = MassToCharge(m + hydrogens * mH, charge);
                                f.ppm = (ionMz - measuredMz) / measuredMz * 1e6;
                                out.push_back(std::move(f));
                            }
                        }
    return out;
}

}  // namespace quarvex::bench
