// SPDX-License-Identifier: MIT
#include "engine/resolving_power.h"

#include <charconv>
#include <cmath>

namespace quarvex {

std::string_view InstrumentId(Instrument instrument) {
    switch (instrument) {
        case Instrument::Orbitrap:
            return "orbitrap";
        case Instrument::FtIcr:
            return "fticr";
        case Instrument::Tof:
            break;
    }
    return "tof";
}

std::string_view InstrumentDisplayName(Instrument instrument) {
    switch (instrument) {
        case Instrument::Orbitrap:
            return "Orbitrap";
        case Instrument::FtIcr:
            return "FT-ICR";
        case Instrument::Tof:
            break;
    }
    return "TOF";
}

bool InstrumentFromId(std::string_view id, Instrument& instrument) {
    for (const Instrument candidate : kInstruments) {
        if (id == InstrumentId(candidate)) {
            instrument = candidate;
            return true;
        }
    }
    return false;
}

std::string InstrumentIdList() {
    std::string text;
    constexpr std::size_t n = std::size(kInstruments);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) text += i + 1 == n ? " or " : ", ";
        text += InstrumentId(kInstruments[i]);
    }
    return text;
}

double DefaultReferenceMz(Instrument instrument) {
    return instrument == Instrument::FtIcr ? 400 : 200;
}

double DefaultPpm(Instrument instrument) {
    switch (instrument) {
        case Instrument::Orbitrap:
            return 3;
        case Instrument::FtIcr:
            return 1;
        case Instrument::Tof:
            break;
    }
    return 5;
}

double ResolvingPower::FwhmAt(double mz) const {
    if (!(r > 0)) return 0;
    const double m = std::fabs(mz);
    switch (instrument) {
        case Instrument::Tof:
            return m / r;
        case Instrument::Orbitrap:
            return m * std::sqrt(m / referenceMz) / r;
        case Instrument::FtIcr:
            return m * (m / referenceMz) / r;
    }
    return m / r;
}

ResolvingPower DefaultResolvingPower(std::optional<Instrument> fileClass) {
    ResolvingPower power;
    power.r = kUnstatedResolvingPower;
    if (!fileClass) return power;
    power.instrument = *fileClass;
    power.referenceMz = DefaultReferenceMz(*fileClass);
    switch (*fileClass) {
        case Instrument::Tof:
            power.r = 20000;
            break;
        case Instrument::Orbitrap:
            power.r = 60000;
            break;
        case Instrument::FtIcr:
            power.r = 100000;
            break;
    }
    return power;
}

bool ParseResolvingPower(std::string_view text, std::string_view instrument, ResolvingPower& out,
                         std::string& error) {
    ResolvingPower power;
    if (!instrument.empty() && !InstrumentFromId(instrument, power.instrument)) {
        error = "unknown instrument model \"" + std::string(instrument) + "\": use " +
                InstrumentIdList();
        return false;
    }
    power.referenceMz = DefaultReferenceMz(power.instrument);
    const auto readNumber = [](std::string_view s, double& value) {
        if (s.empty() || s.front() == '+' || (s.front() == '-' && s.size() == 1)) return false;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
    };
    const size_t at = text.find('@');
    const std::string_view rText = text.substr(0, at);
    if (!readNumber(rText, power.r) || !(power.r > 0) || power.r > kMaxResolvingPower) {
        error =
            "the resolving power must be a number above 0 and at most 1e8 (R or R@M0, e.g. "
            "60000 or 500000@200), not \"" +
            std::string(text) + "\"";
        return false;
    }
    if (at != std::string_view::npos) {
        double m0 = 0;
        if (!readNumber(text.substr(at + 1), m0) || !(m0 > 0) || m0 > 1e8) {
            error = "the reference m/z after @ must be a number above 0 and at most 1e8, not \"" +
                    std::string(text) + "\"";
            return false;
        }
        power.referenceMz = m0;
    }
    out = power;
    return true;
}

}  // namespace quarvex
