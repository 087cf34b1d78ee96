// SPDX-License-Identifier: MIT
// A measured file read whole and described: every spectrum of a real Q Exactive run listed
// (the one its offset index leaves out too) and read, with numbers decoded independently of
// the reader; offset indexes that do not match their file; the instrument class a file names;
// MassBank records and peak lists as one spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "io/massbank.h"
#include "io/measured_file.h"
#include "io/mzml.h"
#include "io/spectrum_summary.h"
#include "tests/support/mzml_writer.h"

namespace quarvex::io {
namespace {

using test::MzmlRunParts;
using test::MzmlSpectrumData;
using test::MzmlText;
using test::MzmlWriteOptions;

std::string RealFile(const char* name) {
    return std::string(QUARVEX_REAL_SPECTRA_DIR) + "/" + name;
}

std::vector<SpectrumSummary> ListFile(const std::string& path, MeasuredFormat& format,
                                      std::string& error, bool& ok) {
    std::vector<SpectrumSummary> rows;
    ok = ListMeasuredFile(
        path,
        [&](const SpectrumSummary& row) {
            rows.push_back(row);
            return true;
        },
        format, error);
    return rows;
}

std::vector<SpectrumSummary> ListBytes(const std::string& text, std::string& error, bool& ok) {
    std::vector<SpectrumSummary> rows;
    ok = ListMzmlBytes(
        text, "run.mzML",
        [&](const SpectrumSummary& row) {
            rows.push_back(row);
            return true;
        },
        error);
    return rows;
}

SpectrumChoice Choice(const char* text) {
    SpectrumChoice choice;
    std::string error;
    EXPECT_TRUE(ParseSpectrumChoice(text, choice, error)) << error;
    return choice;
}

// The Q Exactive file (ProteoWizard, zlib 64-bit arrays) cut short: 11 spectra, an offset
// index of 10, a spectrumList count of 2918. The numbers below were decoded once from the
// file with Python's base64, zlib and struct modules, apart from this reader:
//   re.findall(r'<binary>([^<]*)</binary>', spectrum) -> struct.unpack('<%dd' % n,
//   zlib.decompress(base64.b64decode(text)))
constexpr std::size_t kQexPeaks[] = {917,  936,  1231, 1115, 1123, 1059,
                                     1063, 1096, 1069, 1229, 1141};
constexpr const char* kQexScan11 = "controllerType=0 controllerNumber=1 scan=11";

TEST(SpectrumList, EveryQExactiveSpectrumIsListedWithItsPeaksInBrief) {
    MeasuredFormat format = MeasuredFormat::PeakList;
    std::string error;
    bool ok = false;
    const std::vector<SpectrumSummary> rows =
        ListFile(RealFile("qexactive-ms1.mzML"), format, error, ok);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(format, MeasuredFormat::Mzml);
    ASSERT_EQ(rows.size(), 11u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const SpectrumSummary& row = rows[i];
        EXPECT_EQ(row.index, static_cast<long long>(i));
        EXPECT_EQ(row.scan, static_cast<long long>(i + 1));
        EXPECT_EQ(row.id, "controllerType=0 controllerNumber=1 scan=" + std::to_string(i + 1));
        EXPECT_EQ(row.msLevel, 1);
        EXPECT_EQ(row.polarity, 1);
        EXPECT_FALSE(row.bProfile);
        EXPECT_EQ(row.nPoints, kQexPeaks[i]);
        EXPECT_EQ(row.nPeaks, kQexPeaks[i]);
        EXPECT_TRUE(row.problem.empty()) << row.problem;
    }
    // The scan start times as the file writes them (minutes), and the base peaks as decoded
    // (the file's own "base peak m/z" cvParam, 74.0970336, is rounded differently: the
    // listing shows the peak a user is shown).
    EXPECT_EQ(rows[0].rtMinutes, 0.0014658998);
    EXPECT_EQ(rows[0].basePeakMz, 74.09703826904297);
    EXPECT_EQ(rows[0].basePeakIntensity, 12183176.0);
    EXPECT_EQ(rows[10].rtMinutes, 0.046045516);
    EXPECT_EQ(rows[10].basePeakMz, 74.09703063964844);
    EXPECT_EQ(rows[10].basePeakIntensity, 12419386.0);

    // A visitor that has seen enough stops the listing; that is no error.
    std::size_t seen = 0;
    EXPECT_TRUE(ListMeasuredFile(
        RealFile("qexactive-ms1.mzML"), [&](const SpectrumSummary&) { return ++seen < 3; }, format,
        error));
    EXPECT_EQ(seen, 3u);
}

// Scan 11 is not in the offset index: by scan, index and id it is found by reading the file,
// and its peaks are those the file holds. Leucine's [M+H]+ and its M+1 as decoded.
TEST(SpectrumList, TheSpectrumTheIndexLeavesOutIsReadByEveryChoice) {
    for (const char* text :
         {"scan=11", "index=10", "id=controllerType=0 controllerNumber=1 scan=11"}) {
        SCOPED_TRACE(text);
        MeasuredSpectrum s;
        SpectrumSummary summary;
        MeasuredFormat format = MeasuredFormat::PeakList;
        std::string error;
        ASSERT_TRUE(ReadSpectrumPeaks(RealFile("qexactive-ms1.mzML"), Choice(text), s, summary,
                                      format, error))
            << error;
        EXPECT_EQ(s.id, kQexScan11);
        EXPECT_EQ(s.index, 10);
        EXPECT_EQ(s.description, std::string("spectrum index=10 (id \"") + kQexScan11 + "\")");
        ASSERT_EQ(s.peaks.size(), 1141u);
        EXPECT_EQ(s.peaks[250].mz, 132.10182189941406);
        EXPECT_EQ(s.peaks[250].intensity, 1243855.75);
        EXPECT_EQ(s.peaks[255].mz, 133.09703063964844);
        EXPECT_EQ(s.peaks[255].intensity, 317541.3125);
        ASSERT_FALSE(s.notes.empty());
        EXPECT_EQ(s.notes[0],
                  "the offset index at the end of the file lists 10 spectra, the spectrumList's "
                  "count says 2918: the spectrum was found by reading the file from its start");
        EXPECT_EQ(summary.nPeaks, 1141u);
        EXPECT_EQ(summary.basePeakMz, 74.09703063964844);
        // The file's analyzers: a quadrupole, then the orbitrap that records the spectra.
        ASSERT_TRUE(s.instrumentClass.has_value());
        EXPECT_EQ(*s.instrumentClass, Instrument::Orbitrap);
        EXPECT_EQ(s.instrumentSource,
                  "analyzer orbitrap (MS:1000484) of instrument configuration IC1");
        const ResolvingPower power = DefaultResolvingPower(s.instrumentClass);
        EXPECT_EQ(power.instrument, Instrument::Orbitrap);
        EXPECT_EQ(power.r, 60000);
        EXPECT_EQ(power.referenceMz, 200);
    }
    MeasuredSpectrum s;
    std::string error;
    EXPECT_FALSE(ReadMzmlFile(RealFile("qexactive-ms1.mzML"), Choice("scan=12"), s, error));
    EXPECT_EQ(error, RealFile("qexactive-ms1.mzML") +
                         ": no spectrum with scan=12 (the file holds 11 spectra)");
    SpectrumChoice rt;
    ASSERT_TRUE(ParseRtRange("0-1", rt, error));
    ASSERT_TRUE(ReadMzmlFile(RealFile("qexactive-ms1.mzML"), rt, s, error)) << error;
    EXPECT_EQ(s.index, -1);
    EXPECT_EQ(s.instrumentClass, Instrument::Orbitrap);
}

// Four spectra written with an index, then the index made to disagree with the file: each way
// finds the spectrum asked for, by reading the file, and says why the index was not used.
TEST(SpectrumList, OffsetIndexesThatDoNotMatchTheFileAreNotTrusted) {
    const std::vector<MzmlSpectrumData> run = {
        {"scan=1", 1, 1, false, 1.0, {100.0}, {10}},
        {"scan=2", 1, 1, false, 1.1, {200.0}, {20}},
        {"scan=3", 1, 1, false, 1.2, {300.0}, {30}},
        {"scan=4", 1, 1, false, 1.3, {400.0}, {40}},
    };
    const std::string exact = MzmlText(run);
    MzmlRunParts cut;  // the index and the count both leave the last spectrum out
    cut.indexEntries = 3;
    cut.listedCount = 3;
    MzmlRunParts counted;
    counted.listedCount = 5;
    // The offset of scan=2 made that of scan=3.
    std::string moved = exact;
    {
        const std::size_t second = moved.find("<offset idRef=\"scan=2\">") + 23;
        const std::size_t third = moved.find("<offset idRef=\"scan=3\">") + 23;
        const std::string offset3 = moved.substr(third, moved.find('<', third) - third);
        moved.replace(second, moved.find('<', second) - second, offset3);
    }
    const struct {
        const char* name;
        std::string text;
        const char* choice;
        double mz;
        const char* note;  // "" when the index serves
    } kCases[] = {
        {"index_serves", exact, "scan=4", 400, ""},
        {"last_left_out", MzmlText(run, {}, cut), "scan=4", 400,
         "lists 3 spectra, and more follow its last, \"scan=3\""},
        {"last_left_out_by_index", MzmlText(run, {}, cut), "index=3", 400,
         "lists 3 spectra, and more follow its last, \"scan=3\""},
        {"count_differs", MzmlText(run, {}, counted), "id=scan=2", 200,
         "lists 4 spectra, the spectrumList's count says 5"},
        {"offset_of_another", moved, "id=scan=2", 200,
         "points \"scan=2\" at spectrum index=2 (id \"scan=3\")"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MeasuredSpectrum s;
        std::string error;
        ASSERT_TRUE(ReadMzmlBytes(c.text, "run.mzML", Choice(c.choice), s, error)) << error;
        ASSERT_EQ(s.peaks.size(), 1u);
        EXPECT_EQ(s.peaks[0].mz, c.mz);
        const std::string note = std::string("the offset index at the end of the file ") + c.note +
                                 ": the spectrum was found by reading the file from its start";
        if (c.note[0] == '\0') {
            EXPECT_TRUE(s.notes.empty()) << s.notes.front();
        } else {
            ASSERT_FALSE(s.notes.empty());
            EXPECT_EQ(s.notes.front(), note);
        }
    }
    // A spectrum in no index and not in the file: the count is the file's.
    MeasuredSpectrum s;
    std::string error;
    EXPECT_FALSE(ReadMzmlBytes(MzmlText(run, {}, cut), "run.mzML", Choice("scan=9"), s, error));
    EXPECT_EQ(error, "run.mzML: no spectrum with scan=9 (the file holds 4 spectra)");
}

// What an mzML file says about its instrument: the last analyzer of the spectrum's instrument
// configuration (its scan's, else the run's default, else the file's only one).
TEST(SpectrumList, TheInstrumentClassComesFromTheSpectrumsAnalyzer) {
    const auto config = [](const char* id, std::vector<const char*> analyzers) {
        std::string text =
            std::string("<instrumentConfiguration id=\"") + id + "\"><componentList>";
        int order = 1;
        text += "<source order=\"1\"><cvParam accession=\"MS:1000073\"/></source>";
        for (const char* a : analyzers) {
            text += "<analyzer order=\"" + std::to_string(++order) + "\">" + a + "</analyzer>";
        }
        return text + "</componentList></instrumentConfiguration>";
    };
    const char* quadrupole = "<cvParam accession=\"MS:1000081\" name=\"quadrupole\"/>";
    const char* tof = "<cvParam accession=\"MS:1000084\" name=\"time-of-flight\"/>";
    const char* orbitrap = "<cvParam accession=\"MS:1000484\" name=\"orbitrap\"/>";
    const char* trap =
        "<cvParam accession=\"MS:1000083\" name=\"radial ejection linear ion trap\"/>";
    const char* icrByGroup = "<referenceableParamGroupRef ref=\"cell\"/>";
    const std::string icrGroup =
        "<referenceableParamGroupList><referenceableParamGroup id=\"cell\"><cvParam "
        "accession=\"MS:1000079\"/></referenceableParamGroup></referenceableParamGroupList>";
    const auto list = [](const std::string& configs) {
        return "<instrumentConfigurationList>" + configs + "</instrumentConfigurationList>";
    };
    const struct {
        const char* name;
        std::string head;
        const char* runAttributes;
        const char* configRef;  // of the spectrum's scan
        std::optional<Instrument> expected;
        const char* source;
    } kCases[] = {
        {"qtof", list(config("IC1", {quadrupole, tof})), "", "", Instrument::Tof,
         "analyzer time-of-flight (MS:1000084) of instrument configuration IC1"},
        {"ltq_orbitrap_default", list(config("FT", {orbitrap}) + config("IT", {trap})),
         "defaultInstrumentConfigurationRef=\"FT\"", "", Instrument::Orbitrap,
         "analyzer orbitrap (MS:1000484) of instrument configuration FT"},
        {"ltq_orbitrap_ion_trap_scan", list(config("FT", {orbitrap}) + config("IT", {trap})),
         "defaultInstrumentConfigurationRef=\"FT\"", "IT", std::nullopt, ""},
        {"fticr_through_group", icrGroup + list(config("IC1", {trap, icrByGroup})), "", "",
         Instrument::FtIcr, "analyzer FT-ICR (MS:1000079) of instrument configuration IC1"},
        {"triple_quadrupole", list(config("IC1", {quadrupole, quadrupole, quadrupole})), "", "",
         std::nullopt, ""},
        {"none_stated", "", "", "", std::nullopt, ""},
    };
    const std::vector<MzmlSpectrumData> run = {{"scan=1", 1, 1, false, 1.0, {100.0}, {10}},
                                               {"scan=2", 1, 1, false, 1.1, {200.0}, {20}}};
    for (const auto& c : kCases) {
        for (const bool indexed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? " indexed" : " streamed"));
            MzmlWriteOptions options;
            options.bIndexed = indexed;
            MzmlRunParts parts;
            parts.head = c.head;
            parts.runAttributes = c.runAttributes;
            parts.configRefs = {c.configRef, c.configRef};
            const std::string text = MzmlText(run, options, parts);
            MeasuredSpectrum s;
            std::string error;
            ASSERT_TRUE(ReadMzmlBytes(text, "run.mzML", Choice("index=1"), s, error)) << error;
            EXPECT_TRUE(s.notes.empty()) << s.notes.front();
            EXPECT_EQ(s.instrumentClass, c.expected);
            EXPECT_EQ(s.instrumentSource, c.source);
        }
    }
}

// The listing goes on past a spectrum whose arrays cannot be read, counts a profile by its
// centroids, and keeps what it listed before a file that breaks off.
TEST(SpectrumList, ProfilesBrokenArraysAndTruncatedFiles) {
    // A Gaussian of height 100 at m/z 300.0123 sampled every 0.003 (9 points), and 0 around.
    MzmlSpectrumData profile{"scan=2", 1, -1, true, 2.5, {}, {}};
    for (int i = -6; i <= 6; ++i) {
        const double mz = 300.0110 + 0.003 * i;
        const double d = (mz - 300.0123) / 0.004;
        profile.mz.push_back(mz);
        profile.intensity.push_back(std::abs(i) > 4 ? 0.0 : 100 * std::exp(-0.5 * d * d));
    }
    MzmlWriteOptions options;
    options.bIndexed = false;
    options.intensityBits = 64;
    const std::vector<MzmlSpectrumData> run = {
        {"scan=1", 2, 1, false, 2.0, {150.0, 151.0}, {5, 7}},
        profile,
        {"scan=3", 1, 1, false, 3.0, {400.0}, {1}},
    };
    std::string text = MzmlText(run, options);
    // scan=3's arrays in MS-Numpress: listed with its problem.
    const std::size_t third = text.find("id=\"scan=3\"");
    text.replace(text.find("MS:1000576", third), 10, "MS:1002312");
    std::string error;
    bool ok = false;
    std::vector<SpectrumSummary> rows = ListBytes(text, error, ok);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].msLevel, 2);
    EXPECT_EQ(rows[0].nPeaks, 2u);
    EXPECT_EQ(rows[0].basePeakMz, 151.0);
    EXPECT_TRUE(rows[1].bProfile);
    EXPECT_EQ(rows[1].polarity, -1);
    EXPECT_EQ(rows[1].nPoints, 13u);
    EXPECT_EQ(rows[1].nPeaks, 1u);
    EXPECT_NEAR(rows[1].basePeakMz, 300.0123, 1e-9);
    EXPECT_NEAR(rows[1].basePeakIntensity, 100, 1e-9);
    EXPECT_EQ(rows[1].rtMinutes, 2.5);
    EXPECT_EQ(rows[2].scan, 3);
    EXPECT_EQ(rows[2].nPeaks, 0u);
    EXPECT_TRUE(std::isnan(rows[2].basePeakMz));
    EXPECT_EQ(rows[2].problem.rfind("m/z array: MS-Numpress compression (MS:1002312) is not "
                                    "supported",
                                    0),
              0u)
        << rows[2].problem;

    // Shown as a user sees it: the profile's centroid.
    const std::string path = testing::TempDir() + "quarvex_profile.mzML";
    std::ofstream(path, std::ios::binary) << text;
    MeasuredSpectrum s;
    SpectrumSummary summary;
    MeasuredFormat format = MeasuredFormat::PeakList;
    ASSERT_TRUE(ReadSpectrumPeaks(path, Choice("scan=2"), s, summary, format, error)) << error;
    EXPECT_FALSE(s.bProfile);
    ASSERT_EQ(s.peaks.size(), 1u);
    EXPECT_NEAR(s.peaks[0].mz, 300.0123, 1e-9);
    EXPECT_TRUE(summary.bProfile);
    EXPECT_EQ(summary.nPoints, 13u);
    std::remove(path.c_str());

    // Cut inside scan=3: the first two are listed, then the fault is named.
    rows = ListBytes(text.substr(0, text.find("<binary>", third)), error, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_NE(error.find("not well-formed XML"), std::string::npos) << error;
    rows = ListBytes("<html/>", error, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "run.mzML: line 1: not mzML: the first element is <html>");
    EXPECT_TRUE(rows.empty());
}

// A MassBank record and a peak list are one spectrum each; the record says its accession,
// MS level, polarity, retention time and instrument class.
TEST(SpectrumList, RecordsAndPeakListsAreOneSpectrum) {
    const struct {
        const char* file;
        const char* id;
        int polarity;
        double rtMinutes;
        std::size_t peaks;
        double baseMz, baseIntensity;
        const char* source;
    } kRecords[] = {
        {"MSBNK-MSSJ-MSJ02548.txt", "MSBNK-MSSJ-MSJ02548", -1, 31.7, 3, 397.082, 174.2,
         "AC$INSTRUMENT_TYPE LC-ESI-QTOF"},
        {"MSBNK-Univ_Toyama-TY000043.txt", "MSBNK-Univ_Toyama-TY000043", 1, 979.701 / 60, 2,
         336.1225, 179726013, "AC$INSTRUMENT_TYPE LC-ESI-ITTOF"},
    };
    for (const auto& r : kRecords) {
        SCOPED_TRACE(r.file);
        MeasuredFormat format = MeasuredFormat::PeakList;
        std::string error;
        bool ok = false;
        const std::vector<SpectrumSummary> rows = ListFile(RealFile(r.file), format, error, ok);
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(format, MeasuredFormat::MassBank);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].index, 0);
        EXPECT_EQ(rows[0].id, r.id);
        EXPECT_EQ(rows[0].scan, -1);
        EXPECT_EQ(rows[0].msLevel, 1);
        EXPECT_EQ(rows[0].polarity, r.polarity);
        EXPECT_DOUBLE_EQ(rows[0].rtMinutes, r.rtMinutes);
        EXPECT_EQ(rows[0].nPeaks, r.peaks);
        EXPECT_EQ(rows[0].basePeakMz, r.baseMz);
        EXPECT_EQ(rows[0].basePeakIntensity, r.baseIntensity);
        MeasuredSpectrum s;
        ASSERT_TRUE(ReadMeasuredFile(RealFile(r.file), SpectrumChoice{}, s, format, error));
        EXPECT_EQ(s.instrumentClass, Instrument::Tof);
        EXPECT_EQ(s.instrumentSource, r.source);
        EXPECT_EQ(DefaultResolvingPower(s.instrumentClass).r, 20000);
    }

    const std::string path = testing::TempDir() + "quarvex_list.csv";
    std::ofstream(path, std::ios::binary) << "m/z,intensity\n196.0911,99\n195.0877,1000\n";
    MeasuredFormat format = MeasuredFormat::Mzml;
    std::string error;
    bool ok = false;
    const std::vector<SpectrumSummary> rows = ListFile(path, format, error, ok);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(format, MeasuredFormat::PeakList);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].index, 0);
    EXPECT_EQ(rows[0].id, "");
    EXPECT_EQ(rows[0].msLevel, 0);
    EXPECT_TRUE(std::isnan(rows[0].rtMinutes));
    EXPECT_EQ(rows[0].nPeaks, 2u);
    EXPECT_EQ(rows[0].basePeakMz, 195.0877);
    std::ofstream(path, std::ios::binary) << "195.0877\n";
    EXPECT_FALSE(ListMeasuredFile(
        path, [](const SpectrumSummary&) { return true; }, format, error));
    EXPECT_EQ(error,
              path + ": line 1: \"195.0877\" has one column; a peak needs m/z and intensity");
    std::remove(path.c_str());
}

TEST(SpectrumList, MassBankInstrumentTypesAndRetentionTimes) {
    const struct {
        const char* type;
        const char* instrument;
        std::optional<Instrument> expected;
    } kTypes[] = {
        {"GC-EI-TOF", "JMS-T100GCV (JEOL)", Instrument::Tof},
        {"LC-ESI-QTOF", "", Instrument::Tof},
        {"LC-ESI-ITTOF", "", Instrument::Tof},
        {"MALDI-TOFTOF", "", Instrument::Tof},
        {"lc-esi-qtof", "", Instrument::Tof},
        {"LC-ESI-ITFT", "LTQ Orbitrap XL, Thermo Scientfic", Instrument::Orbitrap},
        {"GC-EI-FT", "Q Exactive GC Hybrid Quadrupol-Orbitrap", Instrument::Orbitrap},
        {"LC-ESI-QFT", "", Instrument::Orbitrap},
        {"LC-ESI-FT", "Bruker micrOTOF-Q", Instrument::Orbitrap},
        {"ESI-ITFT", "APEX-II FT-ICR (Bruker Daltonics)", Instrument::FtIcr},
        {"LC-ESI-ITFT", "LTQ FT Ultra, Thermo", Instrument::FtIcr},
        {"LC-ESI-FT", "solariX 7T", Instrument::FtIcr},
        {"ESI-FTICR", "", Instrument::FtIcr},
        {"LC-ESI-QQ", "", std::nullopt},
        {"LC-ESI-IT", "", std::nullopt},
        {"EI-B", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& t : kTypes) {
        EXPECT_EQ(InstrumentFromMassBankType(t.type, t.instrument), t.expected)
            << t.type << " / " << t.instrument;
    }

    // The retention time with its unit; a number alone could be minutes or seconds.
    const struct {
        const char* line;
        double minutes;  // NaN: none
    } kTimes[] = {
        {"RETENTION_TIME 5.6 min", 5.6},      {"RETENTION_TIME 6.38 min.", 6.38},
        {"RETENTION_TIME 336 sec", 5.6},      {"RETENTION_TIME 17.91648", NAN},
        {"RETENTION_TIME 6.1, 6.3 min", NAN}, {"COLUMN_NAME C18", NAN},
    };
    for (const auto& t : kTimes) {
        const std::string record =
            std::string(
                "ACCESSION: MSBNK-Test-TS000001\nAC$INSTRUMENT_TYPE: LC-ESI-ITFT\n"
                "AC$INSTRUMENT: APEX-II FT-ICR\nAC$MASS_SPECTROMETRY: MS_TYPE MS2\n"
                "AC$CHROMATOGRAPHY: ") +
            t.line + "\nPK$NUM_PEAK: 1\nPK$PEAK: m/z int. rel.int.\n  195.0877 100 999\n//\n";
        MeasuredSpectrum s;
        std::string error;
        ASSERT_TRUE(ReadMassBankRecord(record, "r.txt", s, error)) << error;
        if (std::isnan(t.minutes)) {
            EXPECT_TRUE(std::isnan(s.rtMinutes)) << t.line << ": " << s.rtMinutes;
        } else {
            EXPECT_DOUBLE_EQ(s.rtMinutes, t.minutes) << t.line;
        }
        EXPECT_EQ(s.msLevel, 2);
        EXPECT_EQ(s.id, "MSBNK-Test-TS000001");
        EXPECT_EQ(s.instrumentClass, Instrument::FtIcr);
        EXPECT_EQ(s.instrumentSource,
                  "AC$INSTRUMENT_TYPE LC-ESI-ITFT, AC$INSTRUMENT APEX-II FT-ICR");
    }
}

TEST(SpectrumList, ScanNumbersOfNativeIds) {
    EXPECT_EQ(ScanNumberOfId("controllerType=0 controllerNumber=1 scan=17"), 17);
    EXPECT_EQ(ScanNumberOfId("function=2 process=0 scan=5"), 5);
    EXPECT_EQ(ScanNumberOfId("scan=0"), 0);
    EXPECT_EQ(ScanNumberOfId("index=3"), -1);
    EXPECT_EQ(ScanNumberOfId("sample=1 period=1 cycle=4 experiment=1"), -1);
    EXPECT_EQ(ScanNumberOfId("subscan=4"), -1);
    EXPECT_EQ(ScanNumberOfId("scan=4a"), -1);
    EXPECT_EQ(ScanNumberOfId(""), -1);
}

}  // namespace
}  // namespace quarvex::io
