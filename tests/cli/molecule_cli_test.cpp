// SPDX-License-Identifier: MIT
// quarvex-cli with labels, enrichments, isotope tables, sequences and peak marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The number after `key` in `text` (json "key":number, or "key: number").
double NumberAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return NAN;
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

// Column `column` of each csv line after the header.
std::vector<std::string> CsvColumn(const std::string& text, size_t column) {
    std::vector<std::string> values;
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (const char c : lines[i]) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(field);
        values.push_back(column < fields.size() ? fields[column] : "");
    }
    return values;
}

TEST(CliLabels, GlucoseThirteenC6AsProtonatedIon) {
    // 6 x 13.00335484 + 13 x 1.007825032 + 6 x 15.99491462 - electron = 187.090794 (m/z)
    const CliRun report = RunCli({"--label", "13C6", "--ion", "[M+H]+", "C6H12O6"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("Labelled \t 13C6\n"), std::string::npos);
    EXPECT_NE(report.out.find("Monoisotopic m/z \t  187.09079360\n"), std::string::npos);
    EXPECT_NE(report.out.find("\n187.090794    100.000000   ****"), std::string::npos);
    const CliRun json =
        RunCli({"--label", "13C6", "--ion", "[M+H]+", "--format", "json", "C6H12O6"});
    EXPECT_NE(json.out.find("\"labelled\":\"13C6\""), std::string::npos);
    EXPECT_NEAR(NumberAfter(json.out, "\"monoisotopic_mz\":"), 187.0907936, 1e-6);
    const CliRun csv = RunCli({"--label", "13C6", "--format", "csv", "C6H12O6"});
    EXPECT_EQ(Lines(csv.out).front(), "formula,labelled,mass,intensity");
    EXPECT_EQ(CsvColumn(csv.out, 1).front(), "13C6");
}

TEST(CliLabels, FineAndCentroidsNameTheLabelledPositions) {
    const CliRun fine =
        RunCli({"--fine", "--label", "13C6", "--enrich", "13C=99", "--format", "csv", "C6H12O6"});
    ASSERT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(Lines(fine.out).front(), "formula,labelled,mass,probability,composition");
    const std::vector<std::string> compositions = CsvColumn(fine.out, 4);
    EXPECT_NE(std::find(compositions.begin(), compositions.end(), "[13C6]"), compositions.end());
    EXPECT_NE(std::find(compositions.begin(), compositions.end(), "[13C5 12C]"),
              compositions.end());
    const CliRun centroids = RunCli({"--resolution", "60000", "--label", "13C6,15N2", "--ion",
                                     "[M+H]+", "--format", "json", "C8H10N4O2"});
    ASSERT_EQ(centroids.status, 0) << centroids.err;
    EXPECT_NE(centroids.out.find("\"labelled\":\"13C6, 15N2\""), std::string::npos);
    // 195.087652 + 6 x 1.003354838 + 2 x 0.997034893 = 203.101852
    EXPECT_NEAR(NumberAfter(centroids.out, "\"centroids\":[{\"mz\":"), 203.101851, 2e-6);
}

TEST(CliLabels, ErrorsPerFormulaAndPerOption) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"--label", "13C7", "C6H12O6", "C8H10N4O2"}, 1, "C6H12O6: label 13C7"},
        {{"--label", "15N", "C6H6"}, 1, "C6H6: label 15N: C6H6 has no N"},
        {{"--label", "13X", "C6H6"}, 2, "--label: label '13X'"},
        {{"--enrich", "13C=101", "C6H6"}, 2, "--enrich:"},
        {{"--isotopes", "/nonexistent/table.txt", "C6H6"}, 2, "--isotopes:"},
        {{"--label", "13C6", "--find", "180.06"}, 2, "--label"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The formula that can carry the label is still calculated.
    const CliRun both = RunCli({"--label", "13C7", "--format", "csv", "C6H12O6", "C8H10N4O2"});
    EXPECT_EQ(CsvColumn(both.out, 0).front(), "C8H10N4O2");
}

TEST(CliLabels, PrintedIsotopeTableReadsBackAsTheBuiltInOne) {
    const CliRun table = RunCli({"--isotope-table"});
    ASSERT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("\nC    12  12              0.9893\n"), std::string::npos)
        << table.out.substr(0, 400);
    const std::string path = ::testing::TempDir() + "quarvex-isotopes.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fwrite(table.out.data(), 1, table.out.size(), file);
    std::fclose(file);
    // The report through the table is the window's report byte for byte.
    for (const char* format : {"report", "table", "csv", "json"}) {
        for (const char* formula : {"C8H10N4O2", "SnCl4", "CuSO4.5H2O"}) {
            const CliRun plain = RunCli({"--format", format, formula});
            const CliRun read = RunCli({"--isotopes", path, "--format", format, formula});
            EXPECT_EQ(plain.out, read.out) << format << ' ' << formula;
        }
    }
    // A table of carbon depleted of 13C changes benzene's M+1.
    file = std::fopen(path.c_str(), "w");
    std::fputs("C 12 12 0.9999\nC 13 13.00335484 0.0001\n", file);
    std::fclose(file);
    const CliRun depleted = RunCli({"--isotopes", path, "--format", "csv", "C6H6"});
    ASSERT_EQ(depleted.status, 0) << depleted.err;
    EXPECT_LT(std::stod(CsvColumn(depleted.out, 2).at(1)), 0.2);  // natural: 6.56 %
    std::remove(path.c_str());
}

TEST(CliSequences, PeptideDnaAndModifications) {
    // PEPTIDE: C34H53N7O15, 799.359964 Da; [M+2H]2+ (799.359964 + 2 x 1.007276467) / 2.
    const CliRun peptide =
        RunCli({"--peptide", "--ion", "[M+2H]2+", "--format", "json", "PEPTIDE"});
    ASSERT_EQ(peptide.status, 0) << peptide.err;
    EXPECT_NE(peptide.out.find("\"sequence_formula\":\"C34H53N7O15\""), std::string::npos);
    EXPECT_NEAR(NumberAfter(peptide.out, "\"monoisotopic_mz\":"), 400.687258, 2e-6);
    // DNA ACGT with 5'-OH and 3'-OH (engine/sequence.h's worked example), and a 5' phosphate.
    const CliRun dna = RunCli({"--dna", "--format", "json", "ACGT"});
    EXPECT_NE(dna.out.find("\"sequence_formula\":\"C39H50N15O22P3\""), std::string::npos);
    EXPECT_NEAR(NumberAfter(dna.out, "\"monoisotopic\":"), 1173.246769, 1e-5);
    const CliRun phosphate =
        RunCli({"--dna", "--five-prime", "phosphate", "--format", "json", "ACGT"});
    EXPECT_NE(phosphate.out.find("\"sequence_formula\":\"C39H51N15O25P4\""), std::string::npos);
    // A mass modification moves every mass by itself; a fixed one adds its atoms.
    const CliRun plain = RunCli({"--peptide", "--format", "csv", "PEPTIDE"});
    const CliRun shifted = RunCli({"--peptide", "--format", "csv", "PEPT[+10]IDE"});
    const std::vector<std::string> before = CsvColumn(plain.out, 3);
    const std::vector<std::string> after = CsvColumn(shifted.out, 3);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(std::stod(after[i]) - std::stod(before[i]), 10, 1e-9);
    }
    EXPECT_EQ(CsvColumn(shifted.out, 2).front(), "10");
    // PEPCM: C23H37N5O8S2, with C2H3NO on the C and O on the M.
    const CliRun fixed = RunCli(
        {"--peptide", "--fixed-mod", "Carbamidomethyl@C,Oxidation@M", "--format", "json", "PEPCM"});
    EXPECT_NE(fixed.out.find("\"sequence_formula\":\"C25H40N6O10S2\""), std::string::npos)
        << fixed.out;
    // One value per --fixed-mod, repeated: the sequence right after it stays a sequence.
    const CliRun repeated = RunCli({"--peptide", "--format", "json", "--fixed-mod",
                                    "Carbamidomethyl@C", "--fixed-mod", "Oxidation@M", "PEPCM"});
    EXPECT_EQ(repeated.status, 0) << repeated.err;
    EXPECT_EQ(repeated.out, fixed.out);
    // Errors: a residue with no composition (status 1, the others go on), a fixed
    // modification that is no modification (status 2), --fixed-mod without a sequence.
    const CliRun bad = RunCli({"--peptide", "PEPXIDE", "PEPTIDE"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("PEPXIDE: unknown residue 'X' at position 4"), std::string::npos)
        << bad.err;
    EXPECT_NE(bad.out.find("C34H53N7O15"), std::string::npos);
    EXPECT_EQ(RunCli({"--peptide", "--fixed-mod", "Nonsense@C", "PEPTIDE"}).status, 2);
    EXPECT_EQ(RunCli({"--fixed-mod", "Carbamidomethyl@C", "C6H6"}).status, 2);
    EXPECT_EQ(RunCli({"--peptide", "--dna", "ACGT"}).status, 2);
}

TEST(CliSequences, LongProteinFromStandardInput) {
    // 5,000 residues, far beyond the 1,024 characters of a typed formula.
    std::string protein;
    const char* const residues = "ACDEFGHIKLMNPQRSTVWY";
    for (int i = 0; i < 5000; ++i) protein += residues[(i * 7) % 20];
    const CliRun run =
        RunCli({"--peptide", "--ion", "[M+50H]50+", "--format", "csv", "-"}, protein + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(Lines(run.out).size(), 20u);
    EXPECT_EQ(Lines(run.out).front(), "formula,expanded,mass_delta,ion,mz,intensity");
    // At R = 20,000 the isotopes of a 50+ ion 0.02 apart merge into one centroid.
    const CliRun centroids = RunCli(
        {"--peptide", "--resolution", "20000", "--ion", "[M+50H]50+", "--format", "json", "-"},
        protein + "\n");
    ASSERT_EQ(centroids.status, 0) << centroids.err;
    EXPECT_NE(centroids.out.find("\"sequence_formula\":\"C26750H39252N7250O7251S500\""),
              std::string::npos);
}

TEST(CliSequences, CompareRanksSequencesAsCandidates) {
    // The measured spectrum: PEPTIDE's own [M+2H]2+ centroids at R = 30,000 (C34H53N7O15).
    const CliRun measured =
        RunCli({"--resolution", "30000", "--ion", "[M+2H]2+", "--format", "csv", "C34H53N7O15"});
    ASSERT_EQ(measured.status, 0);
    const std::string path = ::testing::TempDir() + "quarvex-peptide-peaks.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    const std::vector<std::string> mz = CsvColumn(measured.out, 2);
    const std::vector<std::string> intensity = CsvColumn(measured.out, 3);
    for (size_t i = 0; i < mz.size(); ++i) {
        std::fprintf(file, "%s %s\n", mz[i].c_str(), intensity[i].c_str());
    }
    std::fclose(file);
    // PEPTIDE matches exactly; PEPTIDE with +1 Da on its E is 0.5 m/z off and ranks below.
    const CliRun run = RunCli({"--compare", path, "--peptide", "--ion", "[M+2H]2+", "--format",
                               "csv", "PEPTIDE[+1]", "PEPTIDE"});
    std::remove(path.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("1,", 0), 0u) << run.out;
    EXPECT_NE(lines[1].find(",PEPTIDE,"), std::string::npos) << run.out;
    EXPECT_NE(lines[2].find("PEPTIDE[+1]"), std::string::npos) << run.out;
}

TEST(CliPeakMarks, FineStructureAndCentroidsOfTinTetrachloride) {
    // SnCl4: lightest 112Sn 35Cl4, monoisotopic 120Sn 35Cl4, most probable 120Sn 35Cl3 37Cl.
    const CliRun fine =
        RunCli({"--fine", "--threshold", "0.001", "--mark-peaks", "--format", "csv", "SnCl4"});
    ASSERT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(Lines(fine.out).front(), "formula,mass,probability,composition,peak");
    const std::vector<std::string> compositions = CsvColumn(fine.out, 3);
    const std::vector<std::string> marks = CsvColumn(fine.out, 4);
    for (size_t i = 0; i < marks.size(); ++i) {
        if (compositions[i] == "112Sn") {
            EXPECT_EQ(marks[i], "lightest");
        } else if (compositions[i] == "") {
            EXPECT_EQ(marks[i], "monoisotopic");
        } else if (compositions[i] == "37Cl") {
            EXPECT_EQ(marks[i], "most abundant");
        } else {
            EXPECT_EQ(marks[i], "") << compositions[i];
        }
    }
    // Without --mark-peaks the same rows without the column; the table gains a last column.
    const CliRun plain = RunCli({"--fine", "--threshold", "0.001", "--format", "csv", "SnCl4"});
    std::vector<std::string> stripped = Lines(fine.out);
    for (std::string& line : stripped) line = line.substr(0, line.rfind(','));
    EXPECT_EQ(stripped, Lines(plain.out));
    const CliRun centroids =
        RunCli({"--resolution", "60000", "--mark-peaks", "--format", "json", "B10H14"});
    ASSERT_EQ(centroids.status, 0) << centroids.err;
    EXPECT_NE(centroids.out.find("\"peak\":\"monoisotopic\""), std::string::npos);
    EXPECT_NE(centroids.out.find("\"peak\":\"most abundant\""), std::string::npos);
    EXPECT_EQ(RunCli({"--resolution", "60000", "--profile", "--mark-peaks", "C6H6"}).status, 2);
    EXPECT_EQ(RunCli({"--mark-peaks", "C6H6"}).status, 2);
}

// The display cutoff, --strict, the notes and --format summary with labels and sequences.
TEST(CliMolecules, CutoffStrictNotesAndSummary) {
    // 13C6-glucose above 1 %: its 186 and 188 peaks; the labelled column stays.
    const CliRun csv =
        RunCli({"--label", "13C6", "--min-intensity", "1", "--format", "csv", "C6H12O6"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(Lines(csv.out), (std::vector<std::string>{
                                  "formula,labelled,mass,intensity",
                                  "C6H12O6,13C6,186.083517144,100",
                                  "C6H12O6,13C6,188.08776584847755,1.2336166",
                              }));
    const CliRun report = RunCli({"--label", "13C6", "--min-intensity", "1", "C6H12O6"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("Labelled \t 13C6\n"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("\n188.087766    1.233617"), std::string::npos) << report.out;
    EXPECT_EQ(report.out.find("\n187.0"), std::string::npos) << "187 is below 1 %";

    // A sequence is read by its own rules: no formula notes about its letters, and --strict
    // has nothing to refuse ("PEPTIDE" read as a formula would drop "E" and more).
    const CliRun peptide = RunCli({"--peptide", "--strict", "--format", "json", "PEPTIDE"});
    EXPECT_EQ(peptide.status, 0) << peptide.err;
    EXPECT_EQ(peptide.err, "");
    EXPECT_EQ(peptide.out.find("\"notes\""), std::string::npos) << peptide.out;
    // A formula with a label keeps the lenient reading's notes, now pointing at --label.
    const CliRun strict = RunCli({"--label", "13C6", "--strict", "[13C]6H6"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err,
              "[13C]6H6: error: \"[13C]6\" read as C136: the brackets are skipped and 13 and 6 "
              "were read as one count; an isotope label is not formula text (give it with "
              "--label, e.g. --label 13C6) (--strict)\n");

    // summary: the labelled ion's m/z (6 x 13.00335484 + 13 x 1.007825032 + 6 x 15.99491462 -
    // e = 187.090794), unit and at a resolving power; a sequence's mass delta in every mass.
    for (const char* resolution : {"", "60000"}) {
        std::vector<std::string> args = {"--format", "summary", "--label", "13C6",
                                         "--ion",    "[M+H]+",  "C6H12O6"};
        if (*resolution) args.insert(args.begin(), {"--resolution", resolution});
        const CliRun summary = RunCli(args);
        ASSERT_EQ(summary.status, 0) << summary.err;
        ASSERT_EQ(Lines(summary.out).size(), 2u) << summary.out;
        EXPECT_EQ(Lines(summary.out)[0],
                  "formula,expanded,ion,labelled,monoisotopic,average,most_abundant,notes");
        EXPECT_EQ(CsvColumn(summary.out, 3)[0], "13C6");
        EXPECT_NEAR(std::stod(CsvColumn(summary.out, 4)[0]), 187.090794, 5e-7);
        EXPECT_NEAR(std::stod(CsvColumn(summary.out, 6)[0]), 187.090794, 5e-7);
    }
    for (const char* resolution : {"", "30000"}) {
        std::vector<std::string> args = {"--format", "summary", "--peptide", "EM[+15.9949]K"};
        if (*resolution) args.insert(args.begin(), {"--resolution", resolution});
        const CliRun summary = RunCli(args);
        ASSERT_EQ(summary.status, 0) << summary.err;
        EXPECT_EQ(CsvColumn(summary.out, 1)[0], "C16H30N4O6S");
        // EMK 406.188590 + 15.9949 = 422.183490; the tallest peak is that one too.
        EXPECT_NEAR(std::stod(CsvColumn(summary.out, 3)[0]), 422.183505, 5e-6);
        EXPECT_NEAR(std::stod(CsvColumn(summary.out, 5)[0]), 422.183505, 5e-6);
    }
    // The record's CH$FORMULA is no sequence; summary rows name the tallest peak already.
    EXPECT_EQ(RunCli({"--compare", "/dev/null", "--peptide"}).status, 2);
    EXPECT_EQ(
        RunCli({"--resolution", "60000", "--mark-peaks", "--format", "summary", "C6H6"}).status, 2);
}

// --mark-peaks under --min-intensity: the marks follow the centroids kept.
TEST(CliPeakMarks, MarksFollowTheCentroidsShown) {
    // B10H14 at R = 60,000: the lightest (10B10, 0.0014 %) is hidden at 1 %; the monoisotopic
    // (11B10) and the tallest (10B2 11B8) stay marked.
    const CliRun all =
        RunCli({"--resolution", "60000", "--mark-peaks", "--format", "csv", "B10H14"});
    const CliRun cut = RunCli({"--resolution", "60000", "--mark-peaks", "--min-intensity", "1",
                               "--format", "csv", "B10H14"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    std::vector<std::string> kept;
    for (const std::string& line : Lines(all.out)) {
        const size_t intensityEnd = line.find(',', line.find(',', line.find(',') + 1) + 1);
        const size_t intensityAt = line.find(',', line.find(',') + 1) + 1;
        if (line.rfind("B10H14,", 0) != 0 ||
            std::stod(line.substr(intensityAt, intensityEnd - intensityAt)) >= 1) {
            kept.push_back(line.substr(0, line.rfind(',')));
        }
    }
    std::vector<std::string> shown = Lines(cut.out);
    for (std::string& line : shown) line = line.substr(0, line.rfind(','));
    EXPECT_EQ(shown, kept);
    const std::vector<std::string> marks = CsvColumn(cut.out, 4);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "most abundant"), 1);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "monoisotopic"), 1);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "lightest"), 0);
    const std::vector<std::string> intensities = CsvColumn(cut.out, 2);
    for (size_t i = 0; i < marks.size(); ++i) {
        if (marks[i] == "most abundant") {
            EXPECT_EQ(intensities[i], "100");
        }
    }
}

}  // namespace
}  // namespace quarvex::cli
