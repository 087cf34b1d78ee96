// SPDX-License-Identifier: MIT
// mzML written by the tests: every encoding reads back the same values, every way of choosing
// a spectrum finds the right one, and broken files are refused with a message naming the
// file and the spectrum or line.
#include "io/mzml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "io/centroid.h"
#include "io/measured_file.h"
#include "io/mzml/binary_array.h"
#include "tests/support/mzml_writer.h"

namespace quarvex::io {
namespace {

using test::MzmlSpectrumData;
using test::MzmlText;
using test::MzmlWriteOptions;

// Four spectra: two functions that both number their scans from 1, and an MS2.
std::vector<MzmlSpectrumData> TwoFunctionRun() {
    return {
        {"function=1 process=0 scan=1", 1, 1, false, 1.00, {195.0877, 196.0911}, {1000, 99}},
        {"function=1 process=0 scan=2", 1, -1, false, 1.10, {193.0731}, {500}},
        {"function=2 process=0 scan=1", 2, 1, false, 1.20, {138.0662}, {70}},
        {"function=1 process=0 scan=3", 1, 1, false, 1.30, {195.0878, 197.0920}, {3000, 10}},
    };
}

SpectrumChoice Choice(const char* text) {
    SpectrumChoice choice;
    std::string error;
    if (text[0] == 'r') {
        EXPECT_TRUE(ParseRtRange(text + 3, choice, error)) << error;  // "rt=FROM-TO"
    } else {
        EXPECT_TRUE(ParseSpectrumChoice(text, choice, error)) << error;
    }
    return choice;
}

TEST(Mzml, EveryEncodingReadsTheSameValues) {
    const struct {
        const char* name;
        MzmlWriteOptions options;
    } kEncodings[] = {
        {"indexed_64_32_plain", {true, false, 64, 32, false}},
        {"indexed_64_64_zlib", {true, true, 64, 64, false}},
        {"stream_32_32_zlib", {false, true, 32, 32, false}},
        {"stream_64_32_plain_seconds", {false, false, 64, 32, true}},
    };
    for (const auto& e : kEncodings) {
        SCOPED_TRACE(e.name);
        const std::string text = MzmlText(TwoFunctionRun(), e.options);
        MeasuredSpectrum s;
        std::string error;
        ASSERT_TRUE(ReadMzmlBytes(text, "run.mzML", Choice("index=3"), s, error)) << error;
        ASSERT_EQ(s.peaks.size(), 2u);
        const double mz0 = e.options.mzBits == 64 ? 195.0878 : double(float(195.0878));
        EXPECT_EQ(s.peaks[0].mz, mz0);
        EXPECT_EQ(s.peaks[0].intensity, 3000);
        EXPECT_EQ(s.peaks[1].intensity, 10);
        EXPECT_EQ(s.description, "spectrum index=3 (id \"function=1 process=0 scan=3\")");
        EXPECT_EQ(s.polarity, 1);
        EXPECT_FALSE(s.bProfile);
    }
}

TEST(Mzml, ChoosesBySelection) {
    const struct {
        const char* name;
        const char* choice;
        bool indexed;
        double firstMz;
        const char* description;
        std::vector<std::string> notes;
    } kCases[] = {
        {"index",
         "index=1",
         true,
         193.0731,
         "spectrum index=1 (id \"function=1 process=0 scan=2\")",
         {}},
        {"id",
         "id=function=2 process=0 scan=1",
         true,
         138.0662,
         "spectrum index=2 (id \"function=2 process=0 scan=1\")",
         {"the spectrum is MS2: its peaks are fragments, not the isotope cluster of the molecule"}},
        {"repeated_scan_indexed",
         "scan=1",
         true,
         195.0877,
         "spectrum index=0 (id \"function=1 process=0 scan=1\")",
         {"2 spectra have scan=1 (scan numbers repeat across functions); taken: the first, id "
          "\"function=1 process=0 scan=1\""}},
        {"scan_streamed",
         "scan=3",
         false,
         195.0878,
         "spectrum index=3 (id \"function=1 process=0 scan=3\")",
         {"taken: the first spectrum with scan=3 (spectrum index=3 (id \"function=1 process=0 "
          "scan=3\")); the file has no index, later ones were not searched"}},
        {"rt_sum_positive",
         "rt=0.95-1.35",
         true,
         195.087775,
         "sum of 2 MS1 spectra (positive) from 1 to 1.3 min",
         {"left out 1 MS1 spectra of the other polarity"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MzmlWriteOptions options;
        options.bIndexed = c.indexed;
        const std::string text = MzmlText(TwoFunctionRun(), options);
        MeasuredSpectrum s;
        std::string error;
        ASSERT_TRUE(ReadMzmlBytes(text, "run.mzML", Choice(c.choice), s, error)) << error;
        ASSERT_FALSE(s.peaks.empty());
        EXPECT_NEAR(s.peaks[0].mz, c.firstMz, 1e-9);
        EXPECT_EQ(s.description, c.description);
        EXPECT_EQ(s.notes, c.notes);
    }
}

TEST(Mzml, SummedSpectraAddTheirIntensities) {
    MeasuredSpectrum s;
    std::string error;
    ASSERT_TRUE(
        ReadMzmlBytes(MzmlText(TwoFunctionRun()), "run.mzML", Choice("rt=0.95-1.35"), s, error));
    // 195.0877/1000 and 195.0878/3000 lie 0.5 ppm apart: one peak at the weighted m/z.
    ASSERT_EQ(s.peaks.size(), 3u);
    EXPECT_NEAR(s.peaks[0].mz, (195.0877 * 1000 + 195.0878 * 3000) / 4000, 1e-9);
    EXPECT_EQ(s.peaks[0].intensity, 4000);
    EXPECT_EQ(s.peaks[1].intensity, 99);
    EXPECT_EQ(s.peaks[2].intensity, 10);
}

TEST(Mzml, ProfileSpectrumComesBackAsItsPoints) {
    MzmlSpectrumData profile{"scan=1", 1, 1, true, 1.0, {99.99, 100.0, 100.01}, {50, 100, 50}};
    MeasuredSpectrum s;
    std::string error;
    ASSERT_TRUE(ReadMzmlBytes(MzmlText({profile}), "p.mzML", SpectrumChoice{}, s, error)) << error;
    EXPECT_TRUE(s.bProfile);
    EXPECT_EQ(s.peaks.size(), 3u);
}

// Replaces the first `from` in `text` by `to`.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Mzml, BrokenFilesAreRefusedWithAMessage) {
    MzmlWriteOptions stream;
    stream.bIndexed = false;
    const std::string indexed = MzmlText(TwoFunctionRun());
    const std::string plain = MzmlText(TwoFunctionRun(), stream);
    const struct {
        const char* name;
        std::string text;
        const char* choice;
        const char* error;
    } kCases[] = {
        {"several_spectra_no_choice", indexed, "",
         "run.mzML: the file holds 4 spectra: choose one with --spectrum index=N, scan=N or "
         "id=ID, or sum some with --rt FROM-TO"},
        {"several_spectra_streamed", plain, "",
         "run.mzML: line 26: the file holds more than one spectrum: choose one with --spectrum "
         "index=N, scan=N or id=ID, or sum some "
         "with --rt FROM-TO"},
        {"missing_scan", indexed, "scan=9",
         "run.mzML: no spectrum with scan=9 (the file holds 4 spectra)"},
        {"missing_index_streamed", plain, "index=7",
         "run.mzML: no spectrum with index=7 (the file holds 4 spectra)"},
        {"truncated", plain.substr(0, plain.size() / 2), "index=3",
         "run.mzML: line 41: not well-formed XML: unclosed token (the file is truncated?)"},
        {"absurd_length",
         Edited(plain, "defaultArrayLength=\"2\"", "defaultArrayLength=\"900000000\""), "index=0",
         "run.mzML: spectrum index=0 (id \"function=1 process=0 scan=1\"): defaultArrayLength "
         "900000000 is beyond 50,000,000 values"},
        {"length_disagrees", Edited(plain, "defaultArrayLength=\"2\"", "defaultArrayLength=\"3\""),
         "index=0",
         "run.mzML: spectrum index=0 (id \"function=1 process=0 scan=1\"): m/z array holds 2 "
         "values (16 bytes), the spectrum says 3"},
        {"numpress", Edited(plain, "MS:1000576", "MS:1002312"), "index=0",
         "run.mzML: spectrum index=0 (id \"function=1 process=0 scan=1\"): m/z array: MS-Numpress "
         "compression (MS:1002312) is not supported; convert the file without Numpress "
         "(msconvert: leave out --numpressLinear, --numpressPic and --numpressSlof)"},
        {"bad_base64", Edited(plain, "<binary>", "<binary>*"), "index=0",
         "run.mzML: spectrum index=0 (id \"function=1 process=0 scan=1\"): m/z array: the binary "
         "text is not base64"},
        {"not_mzml", "<?xml version=\"1.0\"?><html><body/></html>", "index=0",
         "run.mzML: line 1: not mzML: the first element is <html>"},
        {"rt_nothing", plain, "rt=5-6",
         "run.mzML: no MS1 spectrum with a scan start time from "
         "5.000000 to 6.000000 min"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MeasuredSpectrum s;
        std::string error;
        const SpectrumChoice choice = c.choice[0] ? Choice(c.choice) : SpectrumChoice{};
        EXPECT_FALSE(ReadMzmlBytes(c.text, "run.mzML", choice, s, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(s.peaks.empty());
    }
}

// Converters that wrap the base64 text: blanks and line ends inside it are not part of it.
TEST(Mzml, WrappedBinaryTextReadsAsUnwrapped) {
    MzmlWriteOptions zlib;
    zlib.bIndexed = false;
    zlib.bZlib = true;
    const std::string text = MzmlText(TwoFunctionRun(), zlib);
    const std::string wrapped = Edited(text, "<binary>eJ", "<binary>\n  e \r\n\tJ");
    MeasuredSpectrum plain, read;
    std::string error;
    ASSERT_TRUE(ReadMzmlBytes(text, "run.mzML", Choice("index=0"), plain, error)) << error;
    ASSERT_TRUE(ReadMzmlBytes(wrapped, "run.mzML", Choice("index=0"), read, error)) << error;
    ASSERT_EQ(read.peaks.size(), 2u);
    EXPECT_EQ(read.peaks[0].mz, plain.peaks[0].mz);
    EXPECT_EQ(read.peaks[1].mz, plain.peaks[1].mz);
}

TEST(Mzml, NegativeIntensityAndBrokenZlibAreRefused) {
    MzmlWriteOptions zlib;
    zlib.bIndexed = false;
    zlib.bZlib = true;
    std::vector<MzmlSpectrumData> run = {{"scan=1", 1, 1, false, 1, {100, 101}, {5, -1}}};
    MeasuredSpectrum s;
    std::string error;
    EXPECT_FALSE(ReadMzmlBytes(MzmlText(run, zlib), "n.mzML", SpectrumChoice{}, s, error));
    EXPECT_EQ(error,
              "n.mzML: spectrum index=0 (id \"scan=1\"): intensity value 1 is negative or "
              "not finite");
    run[0].intensity = {5, 6};
    std::string text = MzmlText(run, zlib);
    text = Edited(text, "<binary>eJ", "<binary>eK");  // zlib header damaged
    EXPECT_FALSE(ReadMzmlBytes(text, "n.mzML", SpectrumChoice{}, s, error));
    EXPECT_EQ(error,
              "n.mzML: spectrum index=0 (id \"scan=1\"): m/z array: the zlib data is broken "
              "or does not hold 2 values");
}

// base64 as the arrays hold it: every length round-trips; padding only at the end, at most
// two, on a text of whole groups of four; nothing outside the alphabet.
TEST(Mzml, Base64DecodesWholeGroupsAndRefusesWhatIsNotBase64) {
    std::string bytes;
    for (std::size_t n = 0; n < 40; ++n) {
        std::string raw;
        for (std::size_t i = 0; i < n; ++i) raw += static_cast<char>((i * 97 + n * 31) & 0xFF);
        ASSERT_TRUE(mzml::DecodeBase64(test::Base64(raw), bytes)) << n;
        EXPECT_EQ(bytes, raw) << n;
    }
    const struct {
        const char* text;
        bool ok;
        const char* bytes;
    } kCases[] = {
        {"QUJDRA", true, "ABCD"},                           // unpadded
        {"QQ=", false, ""},                                 // padded, not a whole group
        {"Q===", false, ""},      {"QQ==QQ==", false, ""},  // text after the padding
        {"QU*D", false, ""},      {"QUJD\x80RA=", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mzml::DecodeBase64(c.text, bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    ASSERT_TRUE(mzml::DecodeBase64("AACAPw==", bytes));  // 1.0f, little-endian
    EXPECT_EQ(bytes, std::string("\0\0\x80\x3F", 4));
}

TEST(Mzml, ChoiceTextsAreCheckedAndFilesDispatchedByContent) {
    SpectrumChoice choice;
    std::string error;
    EXPECT_FALSE(ParseSpectrumChoice("scan=-1", choice, error));
    EXPECT_EQ(error, "\"scan=-1\" is not index=N, scan=N or id=NATIVEID (N a whole number from 0)");
    EXPECT_FALSE(ParseRtRange("2-1", choice, error));
    EXPECT_EQ(error, "\"2-1\" is not FROM-TO in minutes, FROM <= TO (e.g. 1.2-1.5)");

    const std::string path = testing::TempDir() + "quarvex_io_dispatch.mzML";
    std::ofstream(path, std::ios::binary) << MzmlText(TwoFunctionRun());
    MeasuredSpectrum s;
    MeasuredFormat format = MeasuredFormat::PeakList;
    ASSERT_TRUE(ReadMeasuredFile(path, Choice("scan=3"), s, format, error)) << error;
    EXPECT_EQ(format, MeasuredFormat::Mzml);
    EXPECT_EQ(s.peaks.size(), 2u);
    std::ofstream(path, std::ios::binary) << "195.0877 100\n";
    EXPECT_FALSE(ReadMeasuredFile(path, Choice("scan=3"), s, format, error));
    EXPECT_EQ(error, path +
                         ": --spectrum and --rt choose among the spectra of an mzML file; this "
                         "file is not mzML");
    std::ofstream(path, std::ios::binary) << std::string("\x1F\x8B\x08\x00", 4);
    EXPECT_FALSE(ReadMeasuredFile(path, SpectrumChoice{}, s, format, error));
    EXPECT_EQ(error, path + ": the file is gzip-compressed; unpack it first (gunzip)");
    std::remove(path.c_str());
    EXPECT_FALSE(ReadMeasuredFile(path, SpectrumChoice{}, s, format, error));
    EXPECT_EQ(error, path + ": No such file or directory");
}

}  // namespace
}  // namespace quarvex::io

namespace quarvex::io {
namespace {

TEST(Centroid, GaussianApexAndHeightAreExactAndMergesAddUp) {
    // A Gaussian of height 80 at m/z 300.0123, sigma 0.004, sampled every 0.003 off its apex.
    std::vector<MeasuredPeak> profile;
    for (int i = -4; i <= 4; ++i) {
        const double mz = 300.0110 + 0.003 * i;
        const double d = (mz - 300.0123) / 0.004;
        profile.push_back({mz, 80 * std::exp(-0.5 * d * d)});
    }
    const std::vector<MeasuredPeak> centroids = CentroidProfile(profile);
    ASSERT_EQ(centroids.size(), 1u);
    EXPECT_NEAR(centroids[0].mz, 300.0123, 1e-9);
    EXPECT_NEAR(centroids[0].intensity, 80, 1e-9);

    const std::vector<MeasuredPeak> merged =
        MergeCentroids({{500.0010, 30}, {500.0000, 10}, {500.0100, 5}}, 3);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_NEAR(merged[0].mz, 500.00075, 1e-9);
    EXPECT_EQ(merged[0].intensity, 40);
    EXPECT_EQ(merged[1].intensity, 5);
}

}  // namespace
}  // namespace quarvex::io
