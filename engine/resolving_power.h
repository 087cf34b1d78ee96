// SPDX-License-Identifier: MIT
// Resolving power: the instrument models, their names and defaults, and "R[@M0]" as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvex {

// How R changes with m/z: TOF constant; Orbitrap R0 sqrt(m0/m); FT-ICR R0 m0/m.
enum class Instrument { Tof, Orbitrap, FtIcr };
inline constexpr Instrument kInstruments[] = {Instrument::Tof, Instrument::Orbitrap,
                                              Instrument::FtIcr};

// The instrument's id, "tof", "orbitrap" or "fticr": what quarvex-cli's --instrument takes,
// the workbench's settings store, and every output writes (json, csv, the command line's
// texts).
std::string_view InstrumentId(Instrument instrument);
// The name in prose, "TOF", "Orbitrap" or "FT-ICR": the workbench's titles and labels.
std::string_view InstrumentDisplayName(Instrument instrument);
// The instrument whose id is `id` (exactly, lower case); false for any other text.
bool InstrumentFromId(std::string_view id, Instrument& instrument);
// The ids for a message: "tof, orbitrap or fticr".
std::string InstrumentIdList();

// The m/z at which R is given when the text names none (m0): 200 for an Orbitrap, 400 for an
// FT-ICR; 200 for a TOF, where it changes nothing (R is the same at every m/z).
double DefaultReferenceMz(Instrument instrument);

// The m/z tolerance of an instrument's usual calibration, ppm: TOF 5, Orbitrap 3, FT-ICR 1.
double DefaultPpm(Instrument instrument);

struct ResolvingPower {
    double r = 0;              // R at referenceMz; 0 = unit resolution (no profile)
    double referenceMz = 200;  // m0, m/z: DefaultReferenceMz of the instrument unless given
    Instrument instrument = Instrument::Tof;
    // The peak width (full width at half maximum) at `mz`, in m/z: mz / R(mz). At R = 60,000
    // @ 200 on an Orbitrap: 0.00333 at m/z 200, 0.00943 at m/z 400 (R there 42,426).
    double FwhmAt(double mz) const;
};
inline constexpr double kMaxResolvingPower = 1e8;

// The resolving power of a comparison whose user gave none (no --resolution): the typical R of
// the instrument class that the measured file names (io::MeasuredSpectrum::instrumentClass),
// else R = 30,000 with a TOF's constant model, as before any file is read.
//   TOF       R = 20,000, constant (a QTOF or GC-TOF of the last decade)
//   Orbitrap  R = 60,000 at m/z 200 (42,426 at m/z 400: FWHM 0.00943)
//   FT-ICR    R = 100,000 at m/z 400 (200,000 at m/z 200)
// The error model and the m/z tolerance follow the class too (ModelFor, DefaultPpm).
inline constexpr double kUnstatedResolvingPower = 30000;
ResolvingPower DefaultResolvingPower(std::optional<Instrument> fileClass);

// "60000", "500000@200" (R, or R at m/z m0) with the instrument's id ("" = tof). False with a
// message naming the problem for zero, negative, NaN, > 1e8, bad text, an unknown id.
bool ParseResolvingPower(std::string_view text, std::string_view instrument, ResolvingPower& out,
                         std::string& error);

}  // namespace quarvex
