// SPDX-License-Identifier: MIT
// quarvex-cli --compare FILE: candidate formulas (or ions) ranked against a measured spectrum.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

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

// The ion of a charged formula as a record writes it: [M]+ for "[C20H18NO4]+", [M]2- for
// "[C6H4O4]2-". False for a formula without a charge after its closing bracket.
bool ChargedFormulaIon(std::string_view formula, Ion& ion);

// The comparison's defaults that the file gives, when --resolution is not: the instrument
// class (--instrument, else the class the file names) with its typical resolving power
// (DefaultResolvingPower: TOF 20,000; Orbitrap 60,000 at m/z 200; FT-ICR 100,000 at m/z 400),
// error model and, without --ppm, m/z tolerance. A file that names no class, without
// --instrument, keeps R = 30,000, constant. setup.powerSource says where the R came from.
void ApplyFileDefaults(ComparisonSetup& setup, const io::MeasuredSpectrum& spectrum);

// "R = 30,000, constant (the default; give the instrument's with --resolution)", "R = 60,000
// at m/z 200, falling as 1/sqrt(m/z) (Orbitrap)", and with a `source` "R = 60,000 at m/z 200,
// falling as 1/sqrt(m/z) (Orbitrap), from the file's AC$INSTRUMENT_TYPE LC-ESI-ITFT (give
// the instrument's with --resolution)".
std::string ResolvingPowerText(const ResolvingPower& power, bool byDefault,
                               std::string_view source = {});

// --compare (options.compareFile, options.comparison): reads the spectrum, scores every
// formula x ion and writes the ranking (table, csv or json) to standard output or -o; with
// --plot the mirror plot of the best candidate (of each with --plot-all). OutputFailed when
// the file cannot be read or an output not written, CalculationFailed when a candidate
// fails (the others are still ranked).
Outcome RunCompare(const CliOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace quarvex::cli
