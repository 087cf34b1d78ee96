// SPDX-License-Identifier: MIT
// quarvex-cli --plot in-process, with the rendering module it loads: files, pages, names,
// sizes and the bad input rows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/plot_output.h"
#include "cli/quarvex_cli.h"
#include "tests/support/run_cli.h"
#include "tests/support/simple_centroids.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::Shell;

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Width and height from a PNG's header chunk; 0 x 0 for anything else.
std::pair<int, int> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto word = [&](size_t at) {
        int value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class Plot : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/quarvex-plot-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string At(const std::string& name) const { return (m_dir / name).string(); }
    fs::path m_dir;
};

TEST_F(Plot, PdfHasOnePagePerFormulaWithTitleSummaryAndLabels) {
    const CliRun run =
        RunCli({"--plot", At("spectra.pdf"), "--charge", "positive", "C6H6", "ProGlyGlu"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const std::string info = Shell("pdfinfo '" + At("spectra.pdf") + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    const std::string page1 = Shell("pdftotext -f 1 -l 1 -raw '" + At("spectra.pdf") + "' -");
    const std::string page2 = Shell("pdftotext -f 2 -l 2 -raw '" + At("spectra.pdf") + "' -");
    for (const char* text : {"Isotope Model for : C6H6 +", "78.0464 +",
                             "Isotope Pattern for : C6H6", "Average Mwt", "m/z", "100"}) {
        EXPECT_NE(page1.find(text), std::string::npos) << text << "\n" << page1;
    }
    for (const char* text : {"Isotope Model for : ProGlyGlu +", "283.1163 +", "C12H17N3O5"}) {
        EXPECT_NE(page2.find(text), std::string::npos) << text << "\n" << page2;
    }
}

TEST_F(Plot, IonsArePagesOfTheirOwnOnTheMzAxis) {
    const CliRun run =
        RunCli({"--plot", At("ions.pdf"), "--ion", "[M+H]+,[M+2H]2+", "HProGlyGluLysOH"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string info = Shell("pdfinfo '" + At("ions.pdf") + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    const std::string page1 = Shell("pdftotext -f 1 -l 1 -raw '" + At("ions.pdf") + "' -");
    const std::string page2 = Shell("pdftotext -f 2 -l 2 -raw '" + At("ions.pdf") + "' -");
    // [M+H]+ at m/z 430.229625; [M+2H]2+ at (430.229625 + 1.007276) / 2 = 215.618451.
    for (const char* text :
         {"Isotope Model for : HProGlyGluLysOH [M+H]+", "430.2296", "Monoisotopic m/z"}) {
        EXPECT_NE(page1.find(text), std::string::npos) << text << "\n" << page1;
    }
    for (const char* text : {"Isotope Model for : HProGlyGluLysOH [M+2H]2+", "215.6185"}) {
        EXPECT_NE(page2.find(text), std::string::npos) << text << "\n" << page2;
    }
}

TEST_F(Plot, LabelsAndSequencesAreDrawnWithWhatWasLabelled) {
    // 13C6-glucose [M+H]+ at m/z 187.090794; PEPTIDE [M+2H]2+ at 400.687258.
    const CliRun run =
        RunCli({"--plot", At("labelled.pdf"), "--label", "13C6", "--ion", "[M+H]+", "C6H12O6"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string page = Shell("pdftotext -raw '" + At("labelled.pdf") + "' -");
    for (const char* text : {"Isotope Model for : C6H12O6 [M+H]+", "Labelled : 13C6", "187.0908"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    }
    const CliRun peptide =
        RunCli({"--plot", At("peptide.pdf"), "--peptide", "--ion", "[M+2H]2+", "PEPTIDE"});
    EXPECT_EQ(peptide.status, 0) << peptide.err;
    const std::string text = Shell("pdftotext -raw '" + At("peptide.pdf") + "' -");
    EXPECT_NE(text.find("Sequence : C34H53N7O15"), std::string::npos) << text;
    EXPECT_NE(text.find("400.6873"), std::string::npos) << text;
    const CliRun figure = RunCli({"--plot", At("figure.svg"), "--resolution", "60000", "--label",
                                  "13C6", "--ion", "[M+H]+", "C6H12O6"});
    EXPECT_EQ(figure.status, 0) << figure.err;
    EXPECT_NE(ReadFile(At("figure.svg")).find("187.0908"), std::string::npos);
    // A mass modification cannot be drawn at a resolving power: that formula fails alone.
    const CliRun delta =
        RunCli({"--plot", At("delta.svg"), "--resolution", "60000", "--peptide", "PEPT[+10]IDE"});
    EXPECT_EQ(delta.status, 1);
    EXPECT_NE(delta.err.find("PEPT[+10]IDE: a mass modification has no atoms"), std::string::npos);
}

TEST_F(Plot, PagesHaveTheSizeAndResolutionAsked) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int width;
        int height;
    } cases[] = {
        {"A4 at 300 dpi by default", {}, 2480, 3508},
        {"Letter at 100 dpi", {"--page-size", "letter", "--dpi", "100"}, 850, 1100},
        {"millimetres at 254 dpi", {"--page-size", "100x50", "--dpi", "254"}, 1000, 500},
        {"fractions of millimetres", {"--page-size", "25.4X50.8", "--dpi", "50"}, 50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--plot", At("page.png")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("C6H6");
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(PngSize(ReadFile(At("page.png"))), std::make_pair(c.width, c.height));
    }
    const CliRun svg = RunCli({"--plot", At("page.svg"), "--dpi", "96", "C6H6"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    const std::string text = ReadFile(At("page.svg"));
    EXPECT_NE(text.find("viewBox=\"0 0 794 1123\""), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find("Isotope Model for : C6H6"), std::string::npos);
    EXPECT_NE(text.find("#0000ff"), std::string::npos);
    // A viewer without the face keeps the layout: the generic family after the face, the
    // summary anchored at its right end, the labels at their centres.
    EXPECT_EQ(text.find("font-family=\"Sans Serif\""), std::string::npos);
    EXPECT_NE(text.find(", sans-serif\""), std::string::npos);
    EXPECT_NE(text.find("text-anchor=\"end\""), std::string::npos);
    EXPECT_NE(text.find("text-anchor=\"middle\""), std::string::npos);
}

struct PdfWord {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The words of a PDF's first page with their boxes in points (pdftotext -bbox), and the
// page's size.
std::vector<PdfWord> PdfWords(const std::string& pdf, double& width, double& height) {
    const std::string html = Shell("pdftotext -f 1 -l 1 -bbox '" + pdf + "' -");
    std::sscanf(html.c_str() + html.find("<page "), "<page width=\"%lf\" height=\"%lf\"", &width,
                &height);
    std::vector<PdfWord> words;
    for (size_t at = html.find("<word "); at != std::string::npos;
         at = html.find("<word ", at + 1)) {
        PdfWord word{};
        if (std::sscanf(html.c_str() + at,
                        "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &word.xMin,
                        &word.yMin, &word.xMax, &word.yMax) != 4) {
            continue;
        }
        const size_t from = html.find('>', at) + 1;
        word.text = html.substr(from, html.find("</word>", from) - from);
        words.push_back(word);
    }
    return words;
}

// A formula of 13 elements: its mass-percent line, once wider than the page, is broken into
// right-aligned lines, so that every word is on the page and the percentages keep clear of
// the intensity axis and its labels (0 to 100 at the left).
TEST_F(Plot, LongSummaryLinesStayOnThePage) {
    const CliRun run = RunCli({"--plot", At("long.pdf"), "C20H25N3O4S2PFClBrINaKFe"});
    ASSERT_EQ(run.status, 0) << run.err;
    double width = 0;
    double height = 0;
    const std::vector<PdfWord> words = PdfWords(At("long.pdf"), width, height);
    ASSERT_GT(width, 590.0);
    double labelsRight = 0;  // right end of the intensity labels
    for (const PdfWord& word : words) {
        const bool bNumber = word.text.find_first_not_of("0123456789") == std::string::npos;
        if (bNumber && word.xMin < width / 10 && word.yMax < height * 0.95) {  // not m/z ticks
            labelsRight = std::max(labelsRight, word.xMax);
        }
    }
    ASSERT_GT(labelsRight, 0.0);
    int percents = 0;
    for (const PdfWord& word : words) {
        SCOPED_TRACE(word.text);
        EXPECT_GE(word.xMin, 0.0);
        EXPECT_LE(word.xMax, width);
        EXPECT_GE(word.yMin, 0.0);
        EXPECT_LE(word.yMax, height);
        if (word.text.find('%') != std::string::npos) {
            ++percents;
            EXPECT_GT(word.xMin, labelsRight);
        }
    }
    EXPECT_EQ(percents, 13);
}

// Several formulas to SVG or PNG: one file each, numbered by position; a failed formula
// gets none and the run ends with status 1.
TEST_F(Plot, SeveralFormulasGetNumberedFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::vector<std::string> files;
        std::string err;
    } cases[] = {
        {"one formula: the name as given", {"one.svg", "C6H6"}, "", 0, {"one.svg"}, ""},
        {"two formulas", {"two.svg", "C6H6", "H2O"}, "", 0, {"two-1.svg", "two-2.svg"}, ""},
        {"a failure keeps the others' numbers",
         {"three.png", "C6H6", "Xx", "H2O"},
         "",
         1,
         {"three-1.png", "three-3.png"},
         "Xx: Bad Formula\n"},
        {"standard input is numbered", {"in.svg", "-"}, "\nC6H6\r\n", 0, {"in-1.svg"}, ""},
        {"no extension other than the format's",
         {"a.b.c.svg", "C6H6", "H2"},
         "",
         0,
         {"a.b.c-1.svg", "a.b.c-2.svg"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        std::vector<std::string> args{"--plot", At(c.args[0])};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const CliRun run = RunCli(args, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Listing(m_dir), c.files);
    }
}

TEST_F(Plot, BadInputGetsAMessageAndWritesNothing) {
    std::ofstream(At("kept.pdf")) << "old";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string firstErrLine;
    } cases[] = {
        {"unknown extension",
         {"--plot", At("plot.txt"), "C6H6"},
         2,
         "quarvex-cli: --plot: FILE must end in .svg, .png or .pdf"},
        {"no extension",
         {"--plot", At("plot"), "C6H6"},
         2,
         "quarvex-cli: --plot: FILE must end in .svg, .png or .pdf"},
        {"only an extension",
         {"--plot", At(".svg"), "C6H6"},
         2,
         "quarvex-cli: --plot: FILE must end in .svg, .png or .pdf"},
        {"unknown page size",
         {"--plot", At("p.pdf"), "--page-size", "A5", "C6H6"},
         2,
         "quarvex-cli: --page-size: A4, Letter or WIDTHxHEIGHT in millimetres, each side from 20 "
         "to 1000"},
        {"page too small",
         {"--plot", At("p.pdf"), "--page-size", "10x100", "C6H6"},
         2,
         "quarvex-cli: --page-size: A4, Letter or WIDTHxHEIGHT in millimetres, each side from 20 "
         "to 1000"},
        {"page size not a number",
         {"--plot", At("p.pdf"), "--page-size", "1,000x100", "C6H6"},
         2,
         "quarvex-cli: --page-size: A4, Letter or WIDTHxHEIGHT in millimetres, each side from 20 "
         "to 1000"},
        {"resolution too low",
         {"--plot", At("p.pdf"), "--dpi", "49", "C6H6"},
         2,
         "quarvex-cli: --dpi: from 50 to 1200"},
        {"resolution too high",
         {"--plot", At("p.pdf"), "--dpi", "1201", "C6H6"},
         2,
         "quarvex-cli: --dpi: from 50 to 1200"},
        {"PNG over 100 megapixels",
         {"--plot", At("p.png"), "--dpi", "1200", "C6H6"},
         2,
         "quarvex-cli: --dpi: a PNG page may have at most 100 megapixels; lower the resolution"},
        {"with --format",
         {"--plot", At("p.pdf"), "--format", "csv", "C6H6"},
         2,
         "quarvex-cli: --plot cannot be combined with --format"},
        {"--dpi without --plot", {"--dpi", "100", "C6H6"}, 2, "quarvex-cli: --dpi needs --plot"},
        {"unwritable directory",
         {"--plot", At("missing/p.pdf"), "C6H6"},
         1,
         At("missing/p.pdf") + ": Invalid drive or directory"},
        {"unwritable directory, SVG",
         {"--plot", At("missing/p.svg"), "C6H6", "H2"},
         1,
         At("missing/p.svg") + ": Invalid drive or directory"},
        {"every formula fails: the old PDF stays",
         {"--plot", At("kept.pdf"), "Xx", "c6h6"},
         1,
         "Xx: Bad Formula"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstErrLine);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Listing(m_dir), std::vector<std::string>{"kept.pdf"});
        EXPECT_EQ(ReadFile(At("kept.pdf")), "old");
    }
}

// --plot --resolution: the workbench's figure of the profile and its centroids.
TEST_F(Plot, ResolutionDrawsTheProfileWithLabelledCentroids) {
    const CliRun pdf = RunCli({"--plot", At("caffeine.pdf"), "--resolution", "500000@200",
                               "--instrument", "orbitrap", "--ion", "[M+H]+", "C8H10N4O2"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(pdf.out + pdf.err, "");
    const std::string info = Shell("pdfinfo '" + At("caffeine.pdf") + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       842 x 595 pts (A4)"), std::string::npos)
        << info;  // landscape
    const std::string text = Shell("pdftotext -raw '" + At("caffeine.pdf") + "' -");
    for (const char* expected :
         {"C8H10N4O2 [M+H]+, R = 500,000 @ m/z 200 (Orbitrap)", "Relative intensity (%)", "m/z",
          "le, R = 500,000 @ m/z 200 (Orbitrap)", "Centroids", "195.087"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // ("le, R": pdftotext may give the "fi" of "Profile" as its ligature.)
    // Unit and fine-structure sticks are the window's; the page has the profile alone.
    EXPECT_EQ(text.find("Unit resolution"), std::string::npos);
    EXPECT_EQ(text.find("Fine structure"), std::string::npos);

    // SVG with vector text and a generic family; PNG at the size asked; several formulas
    // numbered as the stick plots are.
    const CliRun svg =
        RunCli({"--plot", At("peaks.svg"), "--resolution", "60000", "--page-size", "100x60",
                "--dpi", "100", "--ion", "[M+5H]5+", "C257H383N65O77S6", "C8H10N4O2"});
    ASSERT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(Listing(m_dir),
              (std::vector<std::string>{"caffeine.pdf", "peaks-1.svg", "peaks-2.svg"}));
    const std::string insulin = ReadFile(At("peaks-1.svg"));
    EXPECT_NE(insulin.find("<text"), std::string::npos);
    EXPECT_NE(insulin.find(", sans-serif\""), std::string::npos);
    EXPECT_NE(insulin.find("C257H383N65O77S6 [M+5H]5+, R = 60,000 (TOF)"), std::string::npos);
    const CliRun png = RunCli({"--plot", At("c.png"), "--resolution", "30000", "--page-size",
                               "100x60", "--dpi", "100", "C8H10N4O2"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(PngSize(ReadFile(At("c.png"))), (std::pair<int, int>{394, 236}));
}

TEST_F(Plot, BadResolutionIsAUsageErrorNamingTheOption) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* option;
    } cases[] = {
        {"zero", {"--resolution", "0"}, "--resolution"},
        {"negative", {"--resolution", "-60000"}, "--resolution"},
        {"not a number", {"--resolution", "high"}, "--resolution"},
        {"absurd", {"--resolution", "1e9"}, "--resolution"},
        {"unknown instrument",
         {"--resolution", "60000", "--instrument", "sextant"},
         "--instrument"},
        {"instrument alone", {"--instrument", "orbitrap"}, "--instrument needs --resolution"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--plot", At("p.pdf")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("C6H6");
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(std::string("quarvex-cli: ") + c.option, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Usage: quarvex-cli"), std::string::npos);
        EXPECT_TRUE(Listing(m_dir).empty());
    }
}

TEST(PlotNames, NumberedPathsAndFormats) {
    EXPECT_EQ(NumberedPath("plot.svg", 2), "plot-2.svg");
    EXPECT_EQ(NumberedPath("dir.d/plot.PNG", 10), "dir.d/plot-10.PNG");
    render::PlotFormat format = render::PlotFormat::Svg;
    EXPECT_TRUE(PlotFormatOf("x.PDF", format));
    EXPECT_EQ(format, render::PlotFormat::Pdf);
    EXPECT_FALSE(PlotFormatOf("dir.svg/x", format));
    EXPECT_FALSE(PlotFormatOf("x.svgz", format));
}

// --compare --plot: a measured C12H17Cl2N3O2 [M+H]+ cluster at R = 60,000 (1 ppm off, 3 %
// intensity noise) against itself and a wrong candidate 0.6 ppm away.
TEST_F(Plot, CompareDrawsAMirrorPlotOfTheBestOrOfEveryCandidate) {
    {
        test::NoiseModel model;
        model.shiftPpm = 1;
        model.intensityShare = 0.03;
        model.threshold = 0.05;
        const auto measured =
            test::SimulateMeasured(test::EngineCentroids("C12H18Cl2N3O2", 1, 60000), model);
        std::ofstream file(At("cluster.csv"));
        file << "m/z,intensity\n";
        char line[64];
        for (const MeasuredPeak& p : measured) {
            std::snprintf(line, sizeof line, "%.6f,%.1f\n", p.mz, p.intensity);
            file << line;
        }
    }
    const std::vector<std::string> compare{"--compare", At("cluster.csv"), "--ion",
                                           "[M+H]+",    "--resolution",    "60000"};
    const auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> args = compare;
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("C11H17N3O3ClP");
        args.push_back("C12H17Cl2N3O2");
        return RunCli(args);
    };
    // The best candidate only; the ranking still goes to standard output.
    const CliRun best = run({"--plot", At("best.pdf")});
    EXPECT_EQ(best.status, 0) << best.err;
    EXPECT_NE(best.out.find("Rank  Score  Cosine"), std::string::npos) << best.out;
    const std::string info = Shell("pdfinfo '" + At("best.pdf") + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       842 x 595 pts"), std::string::npos) << info;
    const std::string page = Shell("pdftotext -raw '" + At("best.pdf") + "' -");
    for (const char* text : {"C12H17Cl2N3O2 [M+H]+ score 0.9", "(rank 1 of 2)", "Measured",
                             "Simulated centroids", "Simulated pro", "306.07", "m/z"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    }
    // Every candidate by rank: PDF pages, numbered SVG files.
    const CliRun all = run({"--plot", At("all.pdf"), "--plot-all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(Shell("pdfinfo '" + At("all.pdf") + "'").find("Pages:           2\n"),
              std::string::npos);
    const std::string second = Shell("pdftotext -f 2 -l 2 -raw '" + At("all.pdf") + "' -");
    EXPECT_NE(second.find("C11H17N3O3ClP [M+H]+"), std::string::npos) << second;
    EXPECT_NE(second.find("(rank 2 of 2)"), std::string::npos) << second;

    const CliRun svg = run({"--plot", At("mirror.svg"), "--plot-all", "--format", "csv"});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(svg.out.rfind("rank,formula,ion,score", 0), 0u) << svg.out;
    const std::string first = ReadFile(At("mirror-1.svg"));
    EXPECT_NE(first.find("#009e73"), std::string::npos);  // matched measured peaks
    EXPECT_NE(first.find("C12H17Cl2N3O2 [M+H]+"), std::string::npos);
    EXPECT_NE(ReadFile(At("mirror-2.svg")).find("C11H17N3O3ClP [M+H]+"), std::string::npos);
    EXPECT_FALSE(fs::exists(At("mirror.svg")));

    // A PNG of the page asked for.
    const CliRun png = run({"--plot", At("mirror.png"), "--page-size", "200x100", "--dpi", "127"});
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(PngSize(ReadFile(At("mirror.png"))), std::make_pair(1000, 500));
}

}  // namespace
}  // namespace quarvex::cli
