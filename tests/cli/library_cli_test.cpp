// SPDX-License-Identifier: MIT
// quarvex-cli --library: compound lists to MSP, MGF and csv.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"
#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::Lines;
using testing::RunCli;

// A compound list in a temporary file, removed at the end of the test.
class CompoundFile {
  public:
    explicit CompoundFile(const std::string& text)
        : m_strPath(::testing::TempDir() + "quarvex-compounds-" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".csv") {
        FILE* file = std::fopen(m_strPath.c_str(), "w");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    ~CompoundFile() { std::remove(m_strPath.c_str()); }
    const std::string& Path() const { return m_strPath; }

  private:
    std::string m_strPath;
};

// "m/z intensity" peak lines of an MSP or MGF text, as they stand.
std::vector<std::string> PeakLines(const std::string& text) {
    std::vector<std::string> peaks;
    for (const std::string& line : Lines(text)) {
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0)) {
            peaks.push_back(line);
        }
    }
    return peaks;
}

const char* const kCompounds =
    "Name,Formula,Ions,Source\n"
    "caffeine,C8H10N4O2,[M+H]+;[M+Na]+,tea\n"
    "broken,Xx,[M+H]+,nowhere\n"
    "\"glucose, labelled\",C6H12O6,\"[M+H]+,[M-H]-\",\n"
    "bad ion,C6H6,[M+Q,\n";

TEST(CliLibrary, MspRecordsWithPrecursorsAndPeaks) {
    const CompoundFile file(kCompounds);
    const CliRun run = RunCli({"--library", file.Path(), "--format", "msp"});
    EXPECT_EQ(run.status, 1);  // two rows fail, the others are written
    EXPECT_NE(run.err.find(file.Path() + ":3: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(file.Path() + ":5: ion \"[M+Q\""), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Name: caffeine\nFormula: C8H10N4O2\nPrecursor_type: [M+H]+\n"
                           "Ion_mode: P\nCharge: 1\nPrecursorMZ: 195.0876"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Name: glucose, labelled\nFormula: C6H12O6\nPrecursor_type: [M-H]-\n"
                           "Ion_mode: N\nCharge: -1\nPrecursorMZ: 179.056"),
              std::string::npos);
    // Four records (caffeine and glucose as two ions each), each "Num Peaks: N" then N peaks.
    const std::vector<std::string> lines = Lines(run.out);
    int records = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Num Peaks: ", 0) != 0) continue;
        ++records;
        const int peaks = std::atoi(lines[i].c_str() + 11);
        ASSERT_GT(peaks, 2);
        for (int p = 1; p <= peaks; ++p)
            EXPECT_EQ(lines[i + p].find(' ') != std::string::npos, true);
        EXPECT_EQ(lines[i + peaks + 1], "");
    }
    EXPECT_EQ(records, 4);
}

TEST(CliLibrary, MgfAndCsvCarryTheSamePeaks) {
    const CompoundFile file(kCompounds);
    const CliRun msp = RunCli({"--library", file.Path(), "--resolution", "60000"});
    const CliRun mgf =
        RunCli({"--library", file.Path(), "--resolution", "60000", "--format", "mgf"});
    const CliRun csv =
        RunCli({"--library", file.Path(), "--resolution", "60000", "--format", "csv"});
    EXPECT_NE(mgf.out.find("BEGIN IONS\nTITLE=caffeine [M+H]+\nPEPMASS=195.0876"),
              std::string::npos)
        << mgf.out;
    EXPECT_NE(mgf.out.find("CHARGE=1-\n"), std::string::npos);
    EXPECT_EQ(PeakLines(msp.out), PeakLines(mgf.out));
    std::vector<std::string> fromCsv;
    const std::vector<std::string> rows = Lines(csv.out);
    EXPECT_EQ(rows.front(), "name,formula,ion,precursor_mz,mz,intensity");
    for (size_t i = 1; i < rows.size(); ++i) {
        const size_t intensity = rows[i].rfind(',');
        const size_t mz = rows[i].rfind(',', intensity - 1);
        fromCsv.push_back(rows[i].substr(mz + 1, intensity - mz - 1) + ' ' +
                          rows[i].substr(intensity + 1));
    }
    EXPECT_EQ(PeakLines(msp.out), fromCsv);
    // At R = 60,000 caffeine's M+1 is resolved into its 15N and 13C centroids.
    EXPECT_NE(msp.out.find("\n196.084688"), std::string::npos);
    EXPECT_NE(msp.out.find("\n196.091017"), std::string::npos);
}

TEST(CliLibrary, SequencesLabelsAndBadFiles) {
    const CompoundFile file(
        "name,sequence,type,adduct\n"
        "angiotensin,DRVYIHPF,peptide,[M+2H]2+\n"
        "oligo,ACGT,dna,[M-H]-\n"
        "glucose,C6H12O6,formula,[M+H]+\n");
    const CliRun run = RunCli({"--library", file.Path(), "--label", "13C6"});
    // Angiotensin II carries 50 C, so 13C6 fits all three.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Name: glucose\nFormula: C6H12O6\nPrecursor_type: [M+H]+\n"
                           "Ion_mode: P\nCharge: 1\nPrecursorMZ: 187.0907"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Name: angiotensin\nFormula: C50H71N13O12\nPrecursor_type: [M+2H]2+"),
              std::string::npos);
    EXPECT_NE(run.out.find("Name: oligo\nFormula: C39H50N15O22P3"), std::string::npos);

    const CompoundFile noFormula("name,smiles\nx,CCO\n");
    const CliRun header = RunCli({"--library", noFormula.Path()});
    EXPECT_EQ(header.status, 1);
    EXPECT_NE(header.err.find(":1: the header names no formula or sequence column"),
              std::string::npos);
    EXPECT_EQ(RunCli({"--library", "/nonexistent/compounds.csv"}).status, 1);
    EXPECT_EQ(RunCli({"--library", file.Path(), "--format", "json"}).status, 2);
    EXPECT_EQ(RunCli({"--format", "msp", "C6H6"}).status, 2);
}

// --min-intensity, --strict and the formula notes in a library, a row each.
TEST(CliLibrary, CutoffStrictAndNotesByLine) {
    const CompoundFile file(
        "name,formula,ions\n"
        "glucose,C6H12O6,[M+H]+\n"
        "typo,C6H12O6x,[M+H]+\n");
    // Glucose [M+H]+ above 1 %: 181, 182 (6.87 %) and 183 (1.43 %); the counts follow.
    const CliRun cut = RunCli({"--library", file.Path(), "--min-intensity", "1"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.out.find("Num Peaks: 3\n181.07066"), std::string::npos) << cut.out;
    EXPECT_EQ(cut.err,
              file.Path() + ":3: note: dropped \"O6x\" (read as the unknown symbol Ox, 6 atoms)\n");
    EXPECT_EQ(RunCli({"--library", file.Path(), "-q"}).err, "");
    const CliRun strict = RunCli({"--library", file.Path(), "--strict", "--format", "csv"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err, file.Path() +
                              ":3: dropped \"O6x\" (read as the unknown symbol Ox, 6 atoms) "
                              "(--strict)\n");
    EXPECT_EQ(strict.out.find("typo"), std::string::npos);
    EXPECT_NE(strict.out.find("\nglucose,C6H12O6,[M+H]+,"), std::string::npos);
}

}  // namespace
}  // namespace quarvex::cli
