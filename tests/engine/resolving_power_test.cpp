// SPDX-License-Identifier: MIT
// Resolving power: "R[@M0]" as typed, the peak width of each instrument model, and the
// instruments' ids, names and defaults.
#include "engine/resolving_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace quarvex {
namespace {

struct BadInput {
    const char* text;
    const char* instrument;
};

TEST(ResolvingPower, ParsesAndRejects) {
    ResolvingPower power;
    std::string error;
    ASSERT_TRUE(ParseResolvingPower("60000", "", power, error));
    EXPECT_EQ(power.instrument, Instrument::Tof);
    EXPECT_DOUBLE_EQ(power.FwhmAt(600), 0.01);
    ASSERT_TRUE(ParseResolvingPower("500000@200", "orbitrap", power, error));
    EXPECT_DOUBLE_EQ(power.FwhmAt(200), 200 / 500000.0);
    EXPECT_DOUBLE_EQ(power.FwhmAt(800), 800 / 250000.0);  // R falls as 1/sqrt(m)
    ASSERT_TRUE(ParseResolvingPower("1e6", "fticr", power, error));
    EXPECT_DOUBLE_EQ(power.referenceMz, 400);
    EXPECT_DOUBLE_EQ(power.FwhmAt(800), 800 / 500000.0);  // R falls as 1/m
    const BadInput bad[] = {{"0", ""},
                            {"-5", ""},
                            {"nan", ""},
                            {"inf", ""},
                            {"1.5e8", ""},
                            {"", ""},
                            {"60k", ""},
                            {"60000@", "orbitrap"},
                            {"6e4@0", "orbitrap"},
                            {"6e4@-1", "fticr"},
                            {"60000", "quadrupole"},
                            {"+5", ""}};
    for (const BadInput& b : bad) {
        EXPECT_FALSE(ParseResolvingPower(b.text, b.instrument, power, error))
            << b.text << " " << b.instrument;
        EXPECT_FALSE(error.empty());
    }
}

// The instruments' ids are what files and settings hold: each reads back as itself, and
// nothing else (a display name, another case) reads as an instrument. A resolving power typed
// without "@M0" is at the instrument's default reference.
TEST(ResolvingPower, InstrumentIdsNamesAndDefaults) {
    struct Case {
        Instrument instrument;
        const char* id;
        const char* displayName;
        double referenceMz;
        double ppm;
    };
    const Case cases[] = {{Instrument::Tof, "tof", "TOF", 200, 5},
                          {Instrument::Orbitrap, "orbitrap", "Orbitrap", 200, 3},
                          {Instrument::FtIcr, "fticr", "FT-ICR", 400, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(InstrumentId(c.instrument), c.id);
        EXPECT_EQ(InstrumentDisplayName(c.instrument), c.displayName);
        Instrument read = c.instrument == Instrument::Tof ? Instrument::FtIcr : Instrument::Tof;
        ASSERT_TRUE(InstrumentFromId(c.id, read));
        EXPECT_EQ(read, c.instrument);
        EXPECT_FALSE(InstrumentFromId(c.displayName, read));
        EXPECT_EQ(DefaultReferenceMz(c.instrument), c.referenceMz);
        EXPECT_EQ(DefaultPpm(c.instrument), c.ppm);
        ResolvingPower power;
        std::string error;
        ASSERT_TRUE(ParseResolvingPower("60000", c.id, power, error)) << error;
        EXPECT_EQ(power.instrument, c.instrument);
        EXPECT_EQ(power.referenceMz, c.referenceMz);
    }
    Instrument read = Instrument::Orbitrap;
    for (const char* other : {"", "TOF", "FTICR", "ft-icr", "orbitrap ", "quadrupole"})
        EXPECT_FALSE(InstrumentFromId(other, read)) << other;
    EXPECT_EQ(read, Instrument::Orbitrap);
    EXPECT_EQ(InstrumentIdList(), "tof, orbitrap or fticr");
    ResolvingPower power;
    std::string error;
    EXPECT_FALSE(ParseResolvingPower("60000", "Orbitrap", power, error));
    EXPECT_EQ(error, "unknown instrument model \"Orbitrap\": use tof, orbitrap or fticr");
}

// A file's instrument class gives the comparison its typical resolving power when none is
// typed; no class gives R = 30,000 constant, as before a file is read. Checked by what the
// user sees: the peak width at m/z 200 and 400.
TEST(ResolvingPower, DefaultsFromTheFilesInstrumentClass) {
    struct Case {
        const char* name;
        std::optional<Instrument> fileClass;
        Instrument model;
        double r, referenceMz;
        double fwhm200, fwhm400;
    };
    const Case cases[] = {
        {"none", std::nullopt, Instrument::Tof, 30000, 200, 200 / 30000.0, 400 / 30000.0},
        {"tof", Instrument::Tof, Instrument::Tof, 20000, 200, 0.01, 0.02},
        // 60,000 at 200: 42,426 at 400, FWHM 0.00943.
        {"orbitrap", Instrument::Orbitrap, Instrument::Orbitrap, 60000, 200, 200 / 60000.0,
         400 * std::sqrt(2.0) / 60000},
        // 100,000 at 400: 200,000 at 200.
        {"fticr", Instrument::FtIcr, Instrument::FtIcr, 100000, 400, 0.001, 0.004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResolvingPower power = DefaultResolvingPower(c.fileClass);
        EXPECT_EQ(power.instrument, c.model);
        EXPECT_EQ(power.r, c.r);
        EXPECT_EQ(power.referenceMz, c.referenceMz);
        EXPECT_NEAR(power.FwhmAt(200), c.fwhm200, 1e-12);
        EXPECT_NEAR(power.FwhmAt(400), c.fwhm400, 1e-12);
    }
    EXPECT_NEAR(DefaultResolvingPower(Instrument::Orbitrap).FwhmAt(400), 0.00943, 5e-6);
}

}  // namespace
}  // namespace quarvex
