// SPDX-License-Identifier: MIT
// quarvex-cli --list-spectra and --show-spectrum: every spectrum of a file in a row, one
// spectrum's peaks, in each format, and the options they refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::Lines;
using testing::RunCli;

std::string RealFile(const char* name) {
    return std::string(QUARVEX_REAL_SPECTRA_DIR) + "/" + name;
}

// The Q Exactive file cut short: 11 spectra, of which its offset index lists 10. Every one
// is listed, the 11th (scan 11, index 10) included, with its peak count and base peak.
TEST(SpectrumCli, ListsEverySpectrumOfAnMzmlFile) {
    const std::string file = RealFile("qexactive-ms1.mzML");
    const CliRun table = RunCli({"--list-spectra", file});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> rows = Lines(table.out);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0],
              "Index   Scan  MS  Pol.  RT (min)    Peaks         Base m/z  Base intensity  Id");
    EXPECT_EQ(rows[1],
              "    0      1   1     +    0.0015      917         74.09704     1.21832e+07  "
              "controllerType=0 controllerNumber=1 scan=1");
    EXPECT_EQ(rows[11],
              "   10     11   1     +    0.0460     1141         74.09703     1.24194e+07  "
              "controllerType=0 controllerNumber=1 scan=11");

    const CliRun csv = RunCli({"--list-spectra", file, "--format", "CSV"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0],
              "index,id,scan,ms_level,polarity,rt_minutes,profile,points,peaks,"
              "base_peak_mz,base_peak_intensity,problem");
    EXPECT_EQ(lines[11],
              "10,controllerType=0 controllerNumber=1 scan=11,11,1,+,0.046045516,"
              "centroid,1141,1141,74.09703063964844,12419386,");

    const CliRun json = RunCli({"--list-spectra", file, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(Lines(json.out).size(), 11u);
    EXPECT_EQ(Lines(json.out)[10],
              "{\"index\":10,\"id\":\"controllerType=0 controllerNumber=1 scan=11\",\"scan\":11,"
              "\"ms_level\":1,\"polarity\":1,\"rt_minutes\":0.046045516,\"profile\":false,"
              "\"points\":1141,\"peaks\":1141,\"base_peak_mz\":74.09703063964844,"
              "\"base_peak_intensity\":12419386}");
}

// A MassBank record is one row, its ACCESSION the id; what a record does not say is empty.
TEST(SpectrumCli, ARecordIsOneRow) {
    const CliRun run =
        RunCli({"--list-spectra", RealFile("MSBNK-Univ_Toyama-TY000043.txt"), "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("0,MSBNK-Univ_Toyama-TY000043,,", 0), 0u) << lines[1];
}

// --show-spectrum: the chosen spectrum's peaks, with % of the tallest; the spectrum the
// index leaves out is found by scan.
TEST(SpectrumCli, ShowsOneSpectrumsPeaks) {
    const std::string file = RealFile("qexactive-ms1.mzML");
    const CliRun csv =
        RunCli({"--show-spectrum", file, "--spectrum", "scan=11", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 1142u);
    EXPECT_EQ(lines[0], "mz,intensity,percent");
    // Leucine's [M+H]+ as decoded from the file.
    EXPECT_EQ(lines[251].rfind("132.10182189941406,1243855.75,", 0), 0u) << lines[251];

    const CliRun table = RunCli({"--show-spectrum", file, "--spectrum", "index=10", "-q"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    EXPECT_EQ(Lines(table.out)[0],
              "Spectrum: " + file +
                  ", spectrum index=10 (id \"controllerType=0 controllerNumber=1 scan=11\"), "
                  "1141 peaks");
    EXPECT_EQ(Lines(table.out)[1], "           m/z       Intensity        %");

    const CliRun json =
        RunCli({"--show-spectrum", file, "--spectrum", "scan=11", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(Lines(json.out).size(), 1u);
    EXPECT_NE(json.out.find("{\"mz\":132.10182189941406,\"intensity\":1243855.75}"),
              std::string::npos);
}

TEST(SpectrumCli, BadOptionsAndFiles) {
    const std::string file = RealFile("qexactive-ms1.mzML");
    const std::string missing = ::testing::TempDir() + "quarvex_no_such_spectra.mzML";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;  // the first line of standard error
    } cases[] = {
        {{"--list-spectra", file, "--format", "report"},
         2,
         "quarvex-cli: --list-spectra writes table, csv or json, not --format report"},
        {{"--list-spectra", file, "--spectrum", "scan=1"},
         2,
         "quarvex-cli: --list-spectra cannot be combined with --spectrum"},
        {{"--list-spectra", file, "C6H6"}, 2, "quarvex-cli: --list-spectra cannot be combined"},
        {{"--show-spectrum", file, "--spectrum", "scan=x"}, 2, "quarvex-cli: --spectrum: "},
        {{"--show-spectrum", file, "--spectrum", "scan=99"}, 1, "quarvex-cli: " + file},
        {{"--show-spectrum", file}, 1, "quarvex-cli: " + file},
        {{"--list-spectra", missing}, 1, "quarvex-cli: " + missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    }
}

}  // namespace
}  // namespace quarvex::cli
