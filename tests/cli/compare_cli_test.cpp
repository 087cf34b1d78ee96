// SPDX-License-Identifier: MIT
// quarvex-cli --compare: the ranking in each format, the stated defaults, candidates from
// standard input, mzML spectra chosen by scan or summed, and bad options or files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/mzml_writer.h"
#include "tests/support/run_cli.h"
#include "tests/support/simple_centroids.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::Lines;
using testing::RunCli;

// A measured C12H17Cl2N3O2 [M+H]+ cluster (C12H18Cl2N3O2, m/z 306.0771) at R = 60,000, with
// a 1 ppm calibration error, 3 % intensity noise and 40 noise peaks around it, as a CSV file.
// The wrong candidate C11H17N3O3ClP lies 0.6 ppm away.
class CompareCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // One file per test: CTest runs the tests of this fixture in parallel, and each
        // removes its file when it ends.
        m_path = ::testing::TempDir() + "quarvex_compare_cluster_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
        test::NoiseModel model;
        model.shiftPpm = 1;
        model.intensityShare = 0.03;
        model.threshold = 0.05;
        model.noisePeaks = 40;
        model.noiseLevel = 0.2;
        const auto measured =
            test::SimulateMeasured(test::EngineCentroids("C12H18Cl2N3O2", 1, 60000), model);
        std::ofstream file(m_path);
        file << "m/z,intensity\n";
        char line[64];
        for (const MeasuredPeak& p : measured) {
            std::snprintf(line, sizeof line, "%.6f,%.1f\n", p.mz, p.intensity);
            file << line;
        }
    }
    void TearDown() override { std::remove(m_path.c_str()); }
    std::string m_path;
};

TEST_F(CompareCli, TableRanksTheRightFormulaFirstAndStatesTheSettings) {
    const CliRun run = RunCli({"--compare", m_path, "--ion", "[M+H]+", "--resolution", "60000",
                               "C11H17N3O3ClP", "C12H17Cl2N3O2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0].rfind("Measured: " + m_path + ", ", 0), 0u);
    EXPECT_EQ(lines[1], "Resolving power: R = 60,000, constant");
    EXPECT_EQ(
        lines[2].rfind("m/z tolerance: 5 ppm (TOF default; set it with --ppm); noise level: ", 0),
        0u);
    EXPECT_NE(lines[2].find("(estimated from "), std::string::npos);
    EXPECT_EQ(lines[5],
              "Rank  Score  Cosine  Formula        Ion       Mono m/z  Error ppm  Matched  Missing "
              " Unexplained");
    EXPECT_EQ(lines[6].substr(0, 4), "   1");
    EXPECT_NE(lines[6].find("C12H17Cl2N3O2  [M+H]+   306.07706"), std::string::npos);
    EXPECT_NE(lines[7].find("C11H17N3O3ClP"), std::string::npos);
    EXPECT_EQ(lines[9],
              "Peaks of C12H17Cl2N3O2 [M+H]+ (* the anchor: measured intensities in % of it):");
}

TEST_F(CompareCli, DefaultResolutionAndIonAreSaid) {
    const CliRun run = RunCli({"--compare", m_path, "C12H17Cl2N3O2"});
    EXPECT_EQ(run.status, 0);
    const CliRun orbitrap =
        RunCli({"--compare", m_path, "--instrument", "orbitrap", "C12H17Cl2N3O2"});
    EXPECT_EQ(Lines(orbitrap.out)[2].rfind(
                  "m/z tolerance: 3 ppm (Orbitrap default; set it with --ppm); ", 0),
              0u);
    EXPECT_EQ(run.err, m_path + ": note: compared as [M+H]+ (no --ion given)\n");
    EXPECT_EQ(Lines(run.out)[1],
              "Resolving power: R = 30,000, constant (the default; give the instrument's with "
              "--resolution)");
}

// json names the instrument by its id, as --instrument takes it and --resolution's json
// writes it.
TEST_F(CompareCli, JsonNamesTheInstrumentByItsId) {
    for (const std::string id : {"tof", "orbitrap", "fticr"}) {
        const CliRun run =
            RunCli({"--compare", m_path, "--ion", "[M+H]+", "--format", "json", "--instrument", id,
                    "--resolution", "60000@200", "C12H17Cl2N3O2"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(Lines(run.out)[0].find(",\"instrument\":\"" + id + "\","), std::string::npos)
            << run.out;
    }
}

TEST_F(CompareCli, CsvAndJsonWithCandidatesFromStandardInput) {
    const CliRun csv = RunCli({"--compare", m_path, "--ion", "[M+H]+", "--format", "csv",
                               "--instrument", "orbitrap", "--resolution", "60000@200", "-"},
                              "C9H20NO6SCl\nC12H17Cl2N3O2\n\nC11H17N3O3ClP\n");
    EXPECT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[0],
        "rank,formula,ion,score,cosine,monoisotopic_mz,ppm_error,matched,missing,unexplained");
    EXPECT_EQ(lines[1].rfind("1,C12H17Cl2N3O2,[M+H]+,", 0), 0u);

    // -o writes the same text into a file.
    const std::string written = ::testing::TempDir() + "quarvex_compare_out.csv";
    const CliRun toFile =
        RunCli({"--compare", m_path, "--ion", "[M+H]+", "--format", "csv", "--instrument",
                "orbitrap", "--resolution", "60000@200", "-o", written, "-"},
               "C9H20NO6SCl\nC12H17Cl2N3O2\n\nC11H17N3O3ClP\n");
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    std::ifstream file(written);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), csv.out);
    std::remove(written.c_str());

    const CliRun json = RunCli({"--compare", m_path, "--ion", "[M+H]+", "--format", "json", "--ppm",
                                "2", "--noise", "0.5", "C12H17Cl2N3O2", "C9H20NO6SCl"});
    EXPECT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> objects = Lines(json.out);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].rfind(
                  "{\"file\":\"" + m_path + "\",\"spectrum\":\"\",\"resolving_power\":30000,", 0),
              0u);
    EXPECT_NE(objects[0].find("\"default_resolution\":true,\"ppm\":2,\"noise_percent\":0.5,"
                              "\"noise_source\":\"given with --noise\""),
              std::string::npos);
    EXPECT_EQ(objects[1].rfind(
                  "{\"rank\":1,\"formula\":\"C12H17Cl2N3O2\",\"ion\":\"[M+H]+\",\"score\":", 0),
              0u);
    EXPECT_NE(objects[1].find("\"anchor\":true"), std::string::npos);
    EXPECT_NE(objects[2].find("\"unexplained\":[{\"mz\":"), std::string::npos);
}

TEST(CompareCliMassBank, TheRecordsPrecursorTypeIsTheDefaultIonAndMs2IsNoted) {
    // A record written by the test (not from the library): caffeine's cluster, as MS2.
    const std::string path = ::testing::TempDir() + "quarvex_compare_record.txt";
    std::ofstream(path) << "ACCESSION: MSBNK-TEST-000002\n"
                           "CH$FORMULA: C8H10N4O2\n"
                           "AC$MASS_SPECTROMETRY: MS_TYPE MS2\n"
                           "MS$FOCUSED_ION: PRECURSOR_TYPE [M+Na]+\n"
                           "PK$NUM_PEAK: 2\n"
                           "PK$PEAK: m/z int. rel.int.\n"
                           "  217.0696 1000000 999\n"
                           "  218.0727 92000 92\n"
                           "//\n";
    const CliRun run = RunCli({"--compare", path, "--format", "csv", "C8H10N4O2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, path +
                           ": note: MS_TYPE is MS2: the peaks are fragments, not the isotope "
                           "cluster of the molecule\n" +
                           path + ": note: compared as [M+Na]+ (the record's precursor type)\n" +
                           "quarvex-cli: note: R = 30,000, constant (the default; give the "
                           "instrument's with --resolution)\n");
    EXPECT_EQ(Lines(run.out).at(1).rfind("1,C8H10N4O2,[M+Na]+,", 0), 0u);
    std::remove(path.c_str());
}

// A record written by the test: caffeine's [M+H]+ cluster as an Orbitrap (ESI-ITFT) records it.
std::string WriteRecord(const std::string& name, const std::string& formula,
                        const std::string& instrumentType) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream file(path);
    file << "ACCESSION: MSBNK-TEST-000003\n";
    if (!formula.empty()) file << "CH$FORMULA: " << formula << '\n';
    file << "AC$INSTRUMENT_TYPE: " << instrumentType << "\n"
         << "AC$MASS_SPECTROMETRY: MS_TYPE MS1\n"
            "AC$MASS_SPECTROMETRY: ION_MODE POSITIVE\n"
            "PK$NUM_PEAK: 3\n"
            "PK$PEAK: m/z int. rel.int.\n"
            "  195.0877 1000000 999\n"
            "  196.0907 99000 99\n"
            "  197.0920 12000 12\n"
            "//\n";
    return path;
}

// Without --resolution the file's instrument class sets R, the model and the tolerance, and
// the header says where they came from; --instrument names the class itself; --resolution
// wins over both.
TEST(CompareCliFileDefaults, ResolvingPowerFromTheFilesInstrumentType) {
    const std::string path = WriteRecord("quarvex_defaults_itft.txt", "C8H10N4O2", "LC-ESI-ITFT");
    const CliRun run = RunCli({"--compare", path, "C8H10N4O2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(1),
              "Resolving power: R = 60,000 at m/z 200, falling as 1/sqrt(m/z) (Orbitrap), from "
              "the file's AC$INSTRUMENT_TYPE LC-ESI-ITFT (give the instrument's with "
              "--resolution)");
    EXPECT_EQ(Lines(run.out).at(2).rfind("m/z tolerance: 3 ppm (Orbitrap default;", 0), 0u);

    const CliRun json = RunCli({"--compare", path, "--format", "json", "C8H10N4O2"});
    EXPECT_NE(json.out.find("\"resolving_power\":60000,\"reference_mz\":200,\"instrument\":"
                            "\"orbitrap\",\"default_resolution\":true,\"resolution_source\":"
                            "\"from the file's AC$INSTRUMENT_TYPE LC-ESI-ITFT\""),
              std::string::npos)
        << json.out;

    const CliRun tof = RunCli({"--compare", path, "--instrument", "tof", "C8H10N4O2"});
    EXPECT_EQ(Lines(tof.out).at(1),
              "Resolving power: R = 20,000, constant, typical of the TOF named by --instrument "
              "(give the instrument's with --resolution)");

    const CliRun given = RunCli({"--compare", path, "--resolution", "45000", "C8H10N4O2"});
    EXPECT_EQ(Lines(given.out).at(1), "Resolving power: R = 45,000, constant");
    std::remove(path.c_str());
}

// --compare FILE without FORMULA: the record's CH$FORMULA, said on standard error; a charged
// one is compared as the ion it is ([M]+), never as the default [M+H]+; a file without one
// is a usage error naming it.
TEST(CompareCliFileDefaults, TheRecordsOwnFormula) {
    const std::string path =
        WriteRecord("quarvex_defaults_formula.txt", "C8H10N4O2", "LC-ESI-QTOF");
    const CliRun run = RunCli({"--compare", path, "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).at(1).rfind("1,C8H10N4O2,[M+H]+,", 0), 0u);
    EXPECT_NE(run.err.find(path + ": note: the candidate is the record's CH$FORMULA C8H10N4O2\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("R = 20,000, constant, from the file's AC$INSTRUMENT_TYPE LC-ESI-QTOF"),
              std::string::npos)
        << run.err;

    // Caffeine's cation written as a charged formula: C8H11N4O2+ at m/z 195.0877.
    const std::string charged =
        WriteRecord("quarvex_defaults_charged.txt", "[C8H11N4O2]+", "LC-ESI-QTOF");
    const CliRun ion = RunCli({"--compare", charged, "--format", "csv"});
    ASSERT_EQ(ion.status, 0) << ion.err;
    EXPECT_EQ(Lines(ion.out).at(1).rfind("1,[C8H11N4O2]+,[M]+,", 0), 0u) << ion.out;
    EXPECT_NE(ion.err.find(": note: compared as [M]+ (the record's formula is charged)\n"),
              std::string::npos)
        << ion.err;

    const std::string none = WriteRecord("quarvex_defaults_none.txt", "", "LC-ESI-QTOF");
    const CliRun missing = RunCli({"--compare", none});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(Lines(missing.err).at(0),
              "quarvex-cli: --compare: " + none + " names no formula (CH$FORMULA): give FORMULA");
    for (const std::string& p : {path, charged, none}) std::remove(p.c_str());
}

// --find --compare takes the same defaults from the file: the block's header says so.
TEST(CompareCliFileDefaults, FindCompareTakesThemToo) {
    const std::string path = WriteRecord("quarvex_defaults_find.txt", "C8H10N4O2", "LC-ESI-ITFT");
    const CliRun run = RunCli({"--find", "195.0877", "--ranges", "C6-10 H5-15 N0-5 O0-3",
                               "--compare", path, "--top", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(", R = 60,000 at m/z 200, falling as 1/sqrt(m/z) (Orbitrap), from the "
                           "file's AC$INSTRUMENT_TYPE LC-ESI-ITFT (give the instrument's with "
                           "--resolution); matching within 3 ppm;"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("C8H10N4O2"), std::string::npos);
    std::remove(path.c_str());
}

TEST(CompareCliMzml, ChoosesTheSpectrumAndSays) {
    const auto peaks = test::EngineCentroids("C8H11N4O2", 1, 30000);
    test::MzmlSpectrumData cluster{"scan=7", 1, 1, false, 2.0, {}, {}};
    for (const ExpectedPeak& p : peaks) {
        cluster.mz.push_back(p.mz);
        cluster.intensity.push_back(p.intensity * 1000);
    }
    test::MzmlSpectrumData other{"scan=8", 1, 1, false, 2.1, {500.0}, {10.0}};
    const std::string path = ::testing::TempDir() + "quarvex_compare_run.mzML";
    std::ofstream(path, std::ios::binary) << test::MzmlText({cluster, other});
    const CliRun run = RunCli({"--compare", path, "--spectrum", "scan=7", "--ion", "[M+H]+",
                               "--format", "csv", "C8H10N4O2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out)[1].rfind("1,C8H10N4O2,[M+H]+,", 0), 0u);
    const CliRun table = RunCli({"--compare", path, "--rt", "1.9-2.2", "C8H10N4O2"});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(Lines(table.out)[0].rfind(
                  "Measured: " + path + ", sum of 2 MS1 spectra (positive) from 2 to 2.1 min, ", 0),
              0u);
    // A profile spectrum is centroided as the simulated profiles are, and says so.
    test::MzmlSpectrumData profile{"scan=1", 1, 1, true, 1.0, {}, {}};
    for (int i = 0; i < 400; ++i) {
        const double mz = 195.07 + 0.0002 * i;
        const double d = (mz - 195.0877) / 0.0028;
        profile.mz.push_back(mz);
        profile.intensity.push_back(1e5 * std::exp(-0.5 * d * d) + 1);
    }
    const std::string profilePath = ::testing::TempDir() + "quarvex_compare_profile.mzML";
    std::ofstream(profilePath, std::ios::binary) << test::MzmlText({profile});
    const CliRun centroided = RunCli({"--compare", profilePath, "--ion", "[M+H]+", "C8H10N4O2"});
    EXPECT_EQ(centroided.status, 0) << centroided.err;
    EXPECT_EQ(Lines(centroided.out)[0],
              "Measured: " + profilePath +
                  ", spectrum index=0 (id \"scan=1\"), 400 profile points, 1 centroids");
    EXPECT_NE(Lines(centroided.out)[6].find("195.08765       0.25"), std::string::npos)
        << centroided.out;
    std::remove(profilePath.c_str());

    const CliRun several = RunCli({"--compare", path, "C8H10N4O2"});
    EXPECT_EQ(several.status, 1);
    EXPECT_EQ(several.err,
              "quarvex-cli: " + path +
                  ": the file holds 2 spectra: choose one with "
                  "--spectrum index=N, scan=N or id=ID, or sum some with --rt FROM-TO\n");
    std::remove(path.c_str());
}

TEST_F(CompareCli, BadOptionsAndFilesAreRefused) {
    const std::string missing = ::testing::TempDir() + "quarvex_no_such_file.csv";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;  // the first line of standard error
    } kCases[] = {
        {"bad_spectrum",
         {"--compare", m_path, "--spectrum", "scan=x", "C6H6"},
         2,
         "quarvex-cli: --spectrum: \"scan=x\" is not index=N, scan=N or id=NATIVEID (N a whole "
         "number from 0)"},
        {"spectrum_and_rt",
         {"--compare", m_path, "--spectrum", "scan=1", "--rt", "1-2", "C6H6"},
         2,
         "quarvex-cli: --spectrum cannot be combined with --rt: take one spectrum or sum several"},
        {"zero_ppm",
         {"--compare", m_path, "--ppm", "0", "C6H6"},
         2,
         "quarvex-cli: --ppm: \"0\" is not a tolerance in ppm above 0, at most 1000"},
        {"noise_100",
         {"--compare", m_path, "--noise", "100", "C6H6"},
         2,
         "quarvex-cli: --noise: \"100\" is not a level in % of the tallest peak, from 0 to below "
         "100"},
        {"ppm_without_compare", {"--ppm", "3", "C6H6"}, 2, "quarvex-cli: --ppm needs --compare"},
        {"with_print_table",
         {"--compare", m_path, "--print-table", "x.pdf", "C6H6"},
         2,
         "quarvex-cli: --compare cannot be combined with --print-table"},
        {"plot_not_a_figure_format",
         {"--compare", m_path, "--plot", "x.txt", "C6H6"},
         2,
         "quarvex-cli: --plot: FILE must end in .svg, .png or .pdf"},
        {"plot_all_without_plot",
         {"--compare", m_path, "--plot-all", "C6H6"},
         2,
         "quarvex-cli: --plot-all needs --plot when used with --compare"},
        {"page_size_without_plot",
         {"--compare", m_path, "--page-size", "A4", "C6H6"},
         2,
         "quarvex-cli: --page-size needs --plot when used with --compare"},
        {"plot_is_the_output",
         {"--compare", m_path, "--plot", "x.pdf", "-o", "x.pdf", "C6H6"},
         2,
         "quarvex-cli: --plot and -o name the same file"},
        {"plot_all_without_compare",
         {"--plot-all", "--plot", "x.pdf", "C6H6"},
         2,
         "quarvex-cli: --plot-all needs --compare"},
        {"unwritable_plot",
         {"--compare", m_path, "--plot", "/nonexistent-dir/x.pdf", "C6H6"},
         1,
         "/nonexistent-dir/x.pdf: Invalid drive or directory (No such file or directory)"},
        {"spectrum_on_csv",
         {"--compare", m_path, "--spectrum", "scan=1", "C6H6"},
         1,
         "quarvex-cli: " + m_path +
             ": --spectrum and --rt choose among the spectra of an mzML "
             "file; this file is not mzML"},
        {"unwritable_output",
         {"--compare", m_path, "-o", "/nonexistent-dir/x.csv", "C6H6"},
         1,
         "/nonexistent-dir/x.csv: Invalid drive or directory (No such file or directory)"},
        {"missing_file",
         {"--compare", missing, "C6H6"},
         1,
         "quarvex-cli: " + missing + ": No such file or directory"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(Lines(run.err).at(0), c.err);
        EXPECT_EQ(run.out, "");
    }
    // A candidate that fails is named; the others are still ranked, status 1.
    const CliRun partly =
        RunCli({"--compare", m_path, "--ion", "[M+H]+", "--format", "csv", "C12H17Cl2N3O2", "Xx"});
    EXPECT_EQ(partly.status, 1);
    EXPECT_EQ(Lines(partly.out).size(), 2u);
    EXPECT_NE(partly.err.find("Xx [M+H]+: "), std::string::npos);
}

}  // namespace
}  // namespace quarvex::cli
