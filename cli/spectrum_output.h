// SPDX-License-Identifier: MIT
// quarvex-cli --list-spectra and --show-spectrum: the spectra of a measured file and their peaks.
#pragma once

#include <iosfwd>

#include "cli/options.h"
#include "cli/quarvex_cli.h"

namespace quarvex::cli {

// --list-spectra FILE (options.spectrumFile): one row per spectrum -- index, id, scan, MS
// level, polarity, retention time, peaks, base peak m/z and intensity -- as table (the
// default), csv or json, written as the file is read. A MassBank record or peak list is one
// row. OutputFailed when the file cannot be read (the rows before an mzML fault are kept) or
// the output not written; CalculationFailed when a spectrum's peaks could not be read (its
// row says why).
Outcome RunListSpectra(const CliOptions& options, std::istream& in, std::ostream& out,
                       std::ostream& err);

// --show-spectrum FILE [--spectrum ...|--rt ...]: the chosen spectrum's measured peaks,
// centroided when it is a profile: m/z, intensity and % of the tallest, as table (the
// default), csv or json.
Outcome RunShowSpectrum(const CliOptions& options, std::istream& in, std::ostream& out,
                        std::ostream& err);

}  // namespace quarvex::cli
