// SPDX-License-Identifier: MIT
// The isotope convolution transcribed step by step, with the backward linear search for the
// merge partner: the reference that the production generator must match bit for bit.
#pragma once

#include <span>

#include "engine/isotope_pattern.h"

namespace quarvex::testing {

// Same contract as ConvolveIsotopes (without progress reports). Sets every entry of both
// lists to mass 0, intensity 1 first.
ConvolutionResult LiteralConvolveIsotopes(std::span<const ElementCount> counts, float limit,
                                          IsotopePeak* const lists[2]);

}  // namespace quarvex::testing
