// SPDX-License-Identifier: MIT
// quarvex-cli --find with --compare: candidates ranked by pattern score and mass error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_cli.h"
#include "tests/support/simple_centroids.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::Lines;
using testing::RunCli;

const std::string kRanges = "C0-20 H0-40 N0-5 O0-5 P0-1 Cl0-2";

// A measured C12H17Cl2N3O2 [M+H]+ cluster (m/z 306.077059) at R = 60,000 with a -1 ppm
// calibration error, 3 % intensity noise and 40 noise peaks. Its measured monoisotopic peak
// lies near 306.07675, where C11H17ClN3O3P (306.076883, -0.4 ppm) is closer by mass than
// the right formula (-1.0 ppm): mass alone ranks the right one second.
class FindCompareCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // One file per test: CTest runs the tests of this fixture in parallel.
        m_path = ::testing::TempDir() + "quarvex_find_compare_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
        test::NoiseModel model;
        model.shiftPpm = -1;
        model.intensityShare = 0.03;
        model.threshold = 0.05;
        model.noisePeaks = 40;
        model.noiseLevel = 0.2;
        const auto measured =
            test::SimulateMeasured(test::EngineCentroids("C12H18Cl2N3O2", 1, 60000), model);
        std::ofstream file(m_path);
        file << "m/z,intensity\n";
        char line[64];
        double best = 1;
        for (const MeasuredPeak& p : measured) {
            std::snprintf(line, sizeof line, "%.6f,%.1f\n", p.mz, p.intensity);
            file << line;
            if (std::fabs(p.mz - 306.077059) < best) {
                best = std::fabs(p.mz - 306.077059);
                std::snprintf(line, sizeof line, "%.6f", p.mz);
                m_mono = line;
            }
        }
    }
    void TearDown() override { std::remove(m_path.c_str()); }
    std::string m_path;
    std::string m_mono;  // the measured monoisotopic m/z as written
};

TEST_F(FindCompareCli, PatternPutsTheRightFormulaFirstWhereMassAloneDoesNot) {
    const CliRun byMass = RunCli({"--find", m_mono, "--ion", "[M+H]+", "--ranges", kRanges});
    ASSERT_EQ(byMass.status, 0) << byMass.err;
    ASSERT_GE(Lines(byMass.out).size(), 4u);
    EXPECT_EQ(Lines(byMass.out)[2].substr(0, 15), "C11H17ClN3O3P  ");
    EXPECT_EQ(Lines(byMass.out)[3].substr(0, 15), "C12H17Cl2N3O2  ");

    const CliRun run = RunCli({"--find", m_mono, "--ion", "[M+H]+", "--ranges", kRanges,
                               "--compare", m_path, "--resolution", "60000"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "m/z " + m_mono + " as [M+H]+, within 5 ppm: 5 formulas");
    EXPECT_EQ(lines[1], "Compared with " + m_path +
                            ", R = 60,000, constant; matching within 5 ppm; Score = the pattern's "
                            "log-likelihood plus the formula's prior");
    EXPECT_EQ(lines[2],
              "Formula        Ion                m/z  Error (ppm)   RDBE  Pattern   Score");
    EXPECT_EQ(lines[3].substr(0, 15), "C12H17Cl2N3O2  ");
    // The right one's pattern score is the highest (two noise peaks in its window cost it),
    // the others less than half of it (0.344 against 0.146 and below).
    const double right = std::stod(lines[3].substr(lines[3].size() - 16, 8));
    EXPECT_GT(right, 0.3);
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const double wrong = std::stod(lines[i].substr(lines[i].size() - 16, 8));
        EXPECT_LT(wrong, 0.5 * right) << lines[i];
    }

    // --top keeps the best by the combination, not by mass.
    const CliRun top = RunCli({"--find", m_mono, "--ion", "[M+H]+", "--ranges", kRanges,
                               "--compare", m_path, "--resolution", "60000", "--top", "1"});
    EXPECT_EQ(top.status, 0);
    ASSERT_EQ(Lines(top.out).size(), 4u);
    EXPECT_EQ(Lines(top.out)[3].substr(0, 15), "C12H17Cl2N3O2  ");
}

TEST_F(FindCompareCli, CsvAndJsonCarryBothScores) {
    const CliRun csv =
        RunCli({"--find", m_mono, "--ion", "[M+H]+", "--ranges", kRanges, "--compare", m_path,
                "--resolution", "60000", "--format", "csv", "--top", "2"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "query_mz,ion,formula,mz,error_ppm,rdbe,pattern_score,score");
    EXPECT_EQ(lines[1].rfind(m_mono + ",[M+H]+,C12H17Cl2N3O2,306.07705", 0), 0u) << lines[1];
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 7);

    const CliRun json =
        RunCli({"--find", m_mono, "--ion", "[M+H]+", "--ranges", kRanges, "--compare", m_path,
                "--resolution", "60000", "--format", "json", "--top", "1"});
    EXPECT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(Lines(json.out).size(), 1u);
    EXPECT_NE(json.out.find("\"formula\":\"C12H17Cl2N3O2\""), std::string::npos);
    EXPECT_NE(json.out.find(",\"pattern_score\":0."), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(",\"score\":0."), std::string::npos);
}

// More formulas than the scoring bound (100,000): the block is cut, said, and status 1.
TEST_F(FindCompareCli, TooManyFormulasToScoreCutTheBlock) {
    const CliRun run = RunCli({"--find", "1200.5", "--ion", "[M+H]+", "--ppm", "5", "--compare",
                               m_path, "--format", "json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("quarvex-cli: m/z 1200.5 [M+H]+: 161215 formulas to score, more "
                            "than 100000; nothing is listed: narrow --ranges or the tolerance\n"),
              0u)
        << run.err;
    EXPECT_NE(run.out.find("\"error\":\"161215 formulas to score"), std::string::npos);
}

TEST_F(FindCompareCli, IonFromTheSpectrumWhenNoneIsGiven) {
    const CliRun run = RunCli({"--find", m_mono, "--ranges", kRanges, "--compare", m_path,
                               "--format", "csv", "--top", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, m_path + ": note: compared as [M+H]+ (no --ion given)\n");
    EXPECT_EQ(Lines(run.out)[1].rfind(m_mono + ",[M+H]+,C12H17Cl2N3O2,", 0), 0u);
}

TEST(FindCompareCliErrors, BadOptionsAndFiles) {
    const std::string missing = ::testing::TempDir() + "quarvex_no_such_peaks.csv";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;  // the first line of standard error
    } cases[] = {
        {{"--find", "195", "--spectrum", "index=1"}, 2, "quarvex-cli: --spectrum needs --compare"},
        {{"--find", "195", "--noise", "1"}, 2, "quarvex-cli: --noise needs --compare"},
        {{"--find", "195", "--instrument", "tof"},
         2,
         "quarvex-cli: --find cannot be combined with --instrument"},
        {{"--find", "195", "--compare", missing, "--noise", "100"},
         2,
         "quarvex-cli: --noise: \"100\" is not a level in % of the tallest peak, from 0 to "
         "below 100"},
        {{"--find", "195", "--compare", missing, "--resolution", "fast"},
         2,
         "quarvex-cli: --resolution: "},
        {{"--find", "195", "--compare", missing, "--ppm", "-1"},
         2,
         "quarvex-cli: --ppm: '-1' is negative"},
        {{"--find", "195", "--compare", missing, "--ion", "[M+H]+"}, 1, "quarvex-cli: " + missing},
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
