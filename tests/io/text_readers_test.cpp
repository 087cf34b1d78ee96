// SPDX-License-Identifier: MIT
// Text peak lists and MassBank records: what is read, and what is refused with which message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "io/massbank.h"
#include "io/measured_file.h"
#include "io/peak_list_text.h"

namespace quarvex::io {
namespace {

using Peaks = std::vector<std::pair<double, double>>;

Peaks AsPairs(const MeasuredSpectrum& s) {
    Peaks out;
    for (const MeasuredPeak& p : s.peaks) out.emplace_back(p.mz, p.intensity);
    return out;
}

struct TextCase {
    const char* name;
    const char* text;
    Peaks peaks;        // expected, by m/z; empty when an error is expected
    const char* error;  // expected message, "" when the text reads
};

const TextCase kPeakListCases[] = {
    {"csv_with_header",
     "m/z,intensity\n195.0877,1000\n196.0911,99.5\n",
     {{195.0877, 1000}, {196.0911, 99.5}},
     ""},
    {"tabs_crlf_extra_columns",
     "Mass\tIntensity\tCharge\r\n196.0911\t99\t1\r\n195.0877\t1000\t1\r\n",
     {{195.0877, 1000}, {196.0911, 99}},
     ""},
    {"blanks_and_comments",
     "# centroids\n  195.0877   1e3  \n\n// note\n196.0911 99\n",
     {{195.0877, 1000}, {196.0911, 99}},
     ""},
    {"european_semicolons",
     "m/z;Intensität\n195,0877;1234\n196,0911;123,5\n",
     {{195.0877, 1234}, {196.0911, 123.5}},
     ""},
    {"european_tabs", "195,0877\t1234\n", {{195.0877, 1234}}, ""},
    {"decimal_comma_blank_separated",
     "195,0877 1234\n196,0911 12,5\n",
     {{195.0877, 1234}, {196.0911, 12.5}},
     ""},
    {"comma_separated_with_points_elsewhere",
     "195,1000\n195.5,20\n",
     {{195, 1000}, {195.5, 20}},
     ""},
    {"ambiguous_comma",
     "195,0877,1234\n",
     {},
     "peaks.txt: line 1: \"195,0877,1234\": the comma may be a decimal comma or a column "
     "separator; write decimal points, or separate the columns with a semicolon, a tab or blanks"},
    {"ambiguous_two_parts",
     "Mass,Int\n195,0877\n",
     {},
     "peaks.txt: line 2: \"195,0877\": the comma may be a decimal comma or a column separator; "
     "write decimal points, or separate the columns with a semicolon, a tab or blanks"},
    {"one_column",
     "195.0877\n",
     {},
     "peaks.txt: line 1: \"195.0877\" has one column; a peak needs m/z and intensity"},
    {"non_numeric_intensity",
     "195.0877,1000\n196.09,lots\n",
     {},
     "peaks.txt: line 2: intensity \"lots\" is not a number"},
    {"negative_intensity",
     "195.0877 -3\n",
     {},
     "peaks.txt: line 1: intensity -3 is negative or not finite"},
    {"negative_mz", "-195.0877 3\n", {}, "peaks.txt: line 1: m/z -195.0877 is not a positive m/z"},
    {"overflowing_mz", "1e400 3\n", {}, "peaks.txt: line 1: m/z \"1e400\" is not a number"},
    {"empty_column_between_semicolons",
     "195.08;;1234\n",
     {},
     "peaks.txt: line 1: intensity \"\" is not a number"},
    {"no_peaks", "just a header\n\n", {}, "peaks.txt: no peaks (lines of m/z and intensity)"},
    {"binary_garbage", "\x01\x02\xff", {}, "peaks.txt: no peaks (lines of m/z and intensity)"},
};

TEST(PeakListText, ReadsOrRefusesWithItsMessage) {
    for (const TextCase& c : kPeakListCases) {
        SCOPED_TRACE(c.name);
        MeasuredSpectrum spectrum;
        std::string error;
        const bool ok = ReadPeakListText(c.text, "peaks.txt", spectrum, error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(AsPairs(spectrum), c.peaks);
        if (!ok) {
            EXPECT_EQ(error, c.error);
        }
    }
}

constexpr const char* kCaffeineRecord =
    "ACCESSION: MSBNK-TEST-000001\n"
    "RECORD_TITLE: Caffeine; LC-ESI-QTOF; MS\n"
    "CH$FORMULA: C8H10N4O2\n"
    "AC$MASS_SPECTROMETRY: MS_TYPE MS\n"
    "AC$MASS_SPECTROMETRY: ION_MODE POSITIVE\n"
    "MS$FOCUSED_ION: PRECURSOR_TYPE [M+H]+\n"
    "PK$NUM_PEAK: 2\n"
    "PK$PEAK: m/z int. rel.int.\n"
    "  196.0911 100000 99\n"
    "  195.0877 1000000 999\n"
    "//\n";

TEST(MassBank, ReadsPeaksAndHints) {
    MeasuredSpectrum spectrum;
    std::string error;
    ASSERT_TRUE(ReadMassBankRecord(kCaffeineRecord, "rec.txt", spectrum, error)) << error;
    EXPECT_EQ(AsPairs(spectrum), (Peaks{{195.0877, 1000000}, {196.0911, 100000}}));
    EXPECT_EQ(spectrum.formulaHint, "C8H10N4O2");
    EXPECT_EQ(spectrum.precursorTypeHint, "[M+H]+");
    EXPECT_EQ(spectrum.polarity, 1);
    EXPECT_TRUE(spectrum.notes.empty());
    // The same text pasted goes to the same reader.
    MeasuredSpectrum pasted;
    ASSERT_TRUE(ReadMeasuredText(kCaffeineRecord, "pasted text", pasted, error));
    EXPECT_EQ(AsPairs(pasted), AsPairs(spectrum));
}

TEST(MassBank, NotesFragmentSpectraAndRefusesBrokenRecords) {
    std::string ms2 = kCaffeineRecord;
    ms2.replace(ms2.find("MS_TYPE MS"), 10, "MS_TYPE MS2");
    MeasuredSpectrum spectrum;
    std::string error;
    ASSERT_TRUE(ReadMassBankRecord(ms2, "rec.txt", spectrum, error));
    EXPECT_EQ(
        spectrum.notes,
        std::vector<std::string>{
            "MS_TYPE is MS2: the peaks are fragments, not the isotope cluster of the molecule"});

    const struct {
        const char* name;
        std::string text;
        const char* error;
    } kBroken[] = {
        {"truncated",
         std::string(kCaffeineRecord).substr(0, std::string(kCaffeineRecord).find("  195")),
         "rec.txt: line 8: PK$NUM_PEAK says 2 peaks, PK$PEAK lists 1 (the record is truncated: "
         "no \"//\" line)"},
        {"no_peak_block", "ACCESSION: X\nCH$FORMULA: C6H6\n//\n",
         "rec.txt: no PK$PEAK block (not a MassBank record?)"},
        {"bad_peak", "ACCESSION: X\nPK$PEAK: m/z int. rel.int.\n  195.08 abc 999\n//\n",
         "rec.txt: line 3: peak \"195.08 abc 999\" is not m/z and intensity"},
        {"negative", "ACCESSION: X\nPK$PEAK: m/z int. rel.int.\n  195.08 -1 999\n//\n",
         "rec.txt: line 3: intensity -1 is negative or not finite"},
    };
    for (const auto& c : kBroken) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadMassBankRecord(c.text, "rec.txt", spectrum, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(spectrum.peaks.empty());
    }
}

}  // namespace
}  // namespace quarvex::io
