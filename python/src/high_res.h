// SPDX-License-Identifier: MIT
// High resolution from Python: fine_structure(), centroids(), profile() and their batches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common.h"
#include "engine/centroids.h"
#include "engine/fine_structure.h"
#include "engine/resolving_power.h"

namespace quarvex::python {

// Reads `given` (as the user gave it) as quarvex-cli's high-resolution outputs read it: the
// molecule, or the ion's composition (z the ion's charge), refused when it has 50 counts or
// more. False with subject.error set.
bool ReadSubject(std::string_view given, const Ion* ion, ChargeState charge, Subject& subject,
                 std::vector<ElementCount>& counts);

// quarvex.FineStructure
struct FineResult : Subject {
    FineLimit limit;
    double totalProbability = 0;
    LargeDoubles mz;  // by mass; Da for a neutral molecule
    LargeDoubles probability;
    bool bCompositions = false;
    std::size_t width = 1;  // characters per composition
    // UCS-4, `width` per isotopologue, zero-padded
    std::vector<std::uint32_t, LargeBufferAllocator<std::uint32_t>> compositions;
};

// quarvex.Centroids and quarvex.Profile
struct HighResResult : Subject {
    ResolvingPower power;
    std::vector<double> centroidMz;
    std::vector<double> centroidIntensity;  // % of the tallest centroid
    std::vector<std::vector<CentroidPart>> parts;
    std::vector<double> profileMz;  // empty for centroids()
    std::vector<double> profileIntensity;
    ProfileMethod method = ProfileMethod::Isotopologues;
};

// quarvex.Profile: the same result, shown as its sampled curve.
struct ProfileResult : HighResResult {};

bool CalculateFine(std::string_view given, const Ion* ion, ChargeState charge,
                   const FineLimit& limit, bool compositions, FineResult& result,
                   Interrupts& interrupts);
bool CalculateHighRes(std::string_view given, const Ion* ion, ChargeState charge,
                      const ResolvingPower& power, bool profile, HighResResult& result,
                      Interrupts& interrupts);

// "13C2 (71%); 13C 15N (18%)": a centroid's parts as quarvex-cli's csv writes them.
std::string PartsText(const std::vector<CentroidPart>& parts);

// The resolving power from resolution= ("60000@200", 60000) and instrument= ("tof",
// "orbitrap", "fticr"; None: tof).
ResolvingPower ReadResolvingPower(py::handle resolution, py::handle instrument);

}  // namespace quarvex::python
