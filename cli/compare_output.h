// SPDX-License-Identifier: MIT
// quarvex-cli --compare FILE: candidate formulas (or ions) ranked against a measured spectrum.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/render_module.h"
#include "engine/ion.h"
#include "engine/pattern_compare.h"
#include "engine/resolving_power.h"
#include "io/measured_file.h"
#include "io/measured_spectrum.h"

namespace CLI {
class App;
}

namespace quarvex::cli {

struct CompareOptions {
    std::string file;        // --compare FILE
    std::string spectrum;    // --spectrum index=N|scan=N|id=ID
    std::string rt;          // --rt FROM-TO (minutes)
    std::string resolution;  // --resolution R[@M0] (the high-resolution options' text)
    std::string instrument;  // --instrument tof|orbitrap|fticr
    std::string ppm;         // --ppm X
    std::string noise;       // --noise X (% of the cluster's tallest peak)
    std::string format = "table";
    std::string output;  // -o FILE
    std::vector<std::string> formulas;
    std::vector<Ion> ions;  // --ion
    // --plot FILE: the mirror plot of the best candidate (--plot-all: of each, by rank) in the
    // workbench's style; the ranking is still written to standard output or -o.
    std::string plot;
    bool bPlotAll = false;
    render::PageSetup plotSetup;  // checked by the caller (CheckPageSetup)
};

// The comparison's settings read from CompareOptions.
struct ComparisonSetup {
    io::SpectrumChoice choice;
    ResolvingPower power;
    bool bDefaultPower = true;
    CompareSettings compare;
    bool bDefaultPpm = true;
    Instrument ppmInstrument = Instrument::Tof;  // whose calibration accuracy is the default
};

// Checks --spectrum, --rt, --resolution, --instrument, --ppm and --noise. Empty when good,
// else the usage message naming the option.
std::string CheckCompareOptions(const CompareOptions& options, ComparisonSetup& setup);

// Reads the measured spectrum (centroided when it is a profile), its notes to `err`. False
// with the message written to `err` (the file named).
bool ReadComparedSpectrum(const std::string& file, const ComparisonSetup& setup,
                          io::MeasuredSpectrum& spectrum, std::ostream& err);

// The ion when none is given: the record's precursor type, else [M+H]+ or [M-H]- by
// polarity; says which on `err`.
Ion DefaultComparedIon(const io::MeasuredSpectrum& spectrum, const std::string& file,
                       std::ostream& err);

// "R = 30,000, constant (the default; ...)"
std::string ResolvingPowerText(const ResolvingPower& power, bool byDefault);

// Adds --compare, --spectrum, --rt, --noise and --plot-all to the parser, storing into
// `options`. --ppm is shared with --find, and --resolution and --instrument belong to the
// high-resolution options: the caller copies them into `options`.
void AddCompareOptions(CLI::App& app, CompareOptions& options);

// Reads the spectrum, scores every formula x ion and writes the ranking (table, csv or json).
// Returns the exit status: 0, 1 when the file cannot be read or a candidate fails, 2 for a
// bad option value (named in the message).
int RunCompare(const CompareOptions& options, std::istream& in, std::ostream& out,
               std::ostream& err);

}  // namespace quarvex::cli
