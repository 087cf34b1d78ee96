// SPDX-License-Identifier: MIT
// quarvex-cli --compare FILE: candidate formulas (or ions) ranked against a measured spectrum.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "cli/options.h"
#include "engine/ion.h"
#include "engine/resolving_power.h"
#include "io/measured_spectrum.h"

namespace quarvex::cli {

// Reads the measured spectrum (centroided when it is a profile), its notes to `err`. False
// with the message written to `err` (the file named). `points`, when given, receives the
// number of points read before centroiding.
bool ReadComparedSpectrum(const std::string& file, const ComparisonSetup& setup,
                          io::MeasuredSpectrum& spectrum, std::ostream& err,
                          std::size_t* points = nullptr);

// The ion when none is given: the record's precursor type, else [M+H]+ or [M-H]- by
// polarity; says which on `err`.
Ion DefaultComparedIon(const io::MeasuredSpectrum& spectrum, const std::string& file,
                       std::ostream& err);

// "R = 30,000, constant (the default; give the instrument's with --resolution)", "R = 60,000
// at m/z 200, falling as 1/sqrt(m/z) (Orbitrap)".
std::string ResolvingPowerText(const ResolvingPower& power, bool byDefault);

// --compare (options.compareFile, options.comparison): reads the spectrum, scores every
// formula x ion and writes the ranking (table, csv or json) to standard output or -o; with
// --plot the mirror plot of the best candidate (of each with --plot-all). OutputFailed when
// the file cannot be read or an output not written, CalculationFailed when a candidate
// fails (the others are still ranked).
Outcome RunCompare(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace quarvex::cli
