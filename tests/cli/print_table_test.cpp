// SPDX-License-Identifier: MIT
// quarvex-cli --print-table in-process, with the rendering module it loads: the listings in
// one PDF, the stored print options (the user's settings under a temporary XDG_CONFIG_HOME)
// and the bad input rows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"
#include "tests/support/run_cli.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::Shell;

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every test of this binary runs with the settings under one temporary XDG_CONFIG_HOME (the
// settings library fixes its paths at first use); each test writes the settings file it
// needs.
class PrintTable : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char name[] = "/tmp/quarvex-print-table-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        s_home = name;
        setenv("XDG_CONFIG_HOME", (s_home / "config").c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(s_home); }
    void SetUp() override {
        fs::remove_all(s_home / "out");
        fs::create_directories(s_home / "out");
        fs::remove_all(s_home / "config");
    }
    // The user's settings file with `lines` in the section "Spectrum Globals".
    void StoreOptions(const std::string& lines) {
        const fs::path dir = s_home / "config" / "Tarnveld Software quarvex";
        fs::create_directories(dir);
        std::ofstream(dir / "quarvex.ini") << "[Spectrum%20Globals]\n" << lines;
    }
    std::string At(const std::string& name) const { return (s_home / "out" / name).string(); }
    std::string Info(const std::string& name) const { return Shell("pdfinfo '" + At(name) + "'"); }
    std::string PageText(const std::string& name, int page) const {
        const std::string n = std::to_string(page);
        return Shell("pdftotext -f " + n + " -l " + n + " -raw '" + At(name) + "' -");
    }

    static inline fs::path s_home;
};

TEST_F(PrintTable, EachFormulasListingInOnePdf) {
    const CliRun run = RunCli({"--print-table", At("tables.pdf"), "C6H6", "-"}, "H2O\n\n  \nCH4\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const std::string info = Info("tables.pdf");
    EXPECT_TRUE(Contains(info, "Title:           Molecular Weight Listing")) << info;
    EXPECT_TRUE(Contains(info, "Pages:           3\n")) << info;
    EXPECT_TRUE(Contains(info, "Page size:       595 x 842 pts (A4)")) << info;
    const std::string page1 = PageText("tables.pdf", 1);
    for (const char* text : {"Molecular Weight Listing", "Isotope Pattern for : C6H6", "Mass:",
                             "Intensity", "Isotope Pattern", "78.046950 100.000000", "Page : 1"}) {
        EXPECT_TRUE(Contains(page1, text)) << text << "\n" << page1;
    }
    // The footer's time stamp: day first, UTC (pdftotext joins the two blanks).
    EXPECT_TRUE(std::regex_search(page1, std::regex(R"(\d\d/\d\d/20\d\d +\d\d:\d\d:\d\d)")))
        << page1;
    // Page numbers start again with each listing.
    EXPECT_TRUE(Contains(PageText("tables.pdf", 3), "Isotope Pattern for : CH4"));
    EXPECT_TRUE(Contains(PageText("tables.pdf", 3), "Page : 1"));
    // Nothing is written to the settings.
    EXPECT_FALSE(fs::exists(s_home / "config"));
}

TEST_F(PrintTable, EveryFormulaAsEveryIonOnTheMzAxis) {
    const CliRun run = RunCli(
        {"--print-table", At("ions.pdf"), "--limit", "1", "--ion", "[M+H]+,[M+Na]+", "C8H10N4O2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(Info("ions.pdf"), "Pages:           2\n"));
    // Caffeine: [M+H]+ at m/z 195.087652, [M+Na]+ at 217.069596.
    const std::string protonated = PageText("ions.pdf", 1);
    for (const char* text : {"Isotope Pattern for : C8H11N4O2 [M+H]+",
                             "Monoisotopic m/z :", "195.087652 100.000000"}) {
        EXPECT_TRUE(Contains(protonated, text)) << text << "\n" << protonated;
    }
    const std::string sodiated = PageText("ions.pdf", 2);
    for (const char* text :
         {"Isotope Pattern for : C8H10N4O2Na [M+Na]+", "217.069596 100.000000"}) {
        EXPECT_TRUE(Contains(sodiated, text)) << text << "\n" << sodiated;
    }
}

// The print options as the window's Print Setup stored them.
TEST_F(PrintTable, StoredPrintOptions) {
    struct Case {
        const char* name;
        std::string stored;
        std::string pageSize;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {"first run", "", "595 x 842", {"Molecular Weight Listing", "Page : 1", "Mass:"}, {}},
        {"landscape", "CheckPL=1\n", "842 x 595", {"Page : 1"}, {}},
        {"header and footer off",
         "CheckPH=0\nCheckPF=0\n",
         "595 x 842",
         {"Mass:"},
         {"Page :", "Molecular Weight Listing", "Isotope Pattern for"}},
        {"footer off: the page number in the header",
         "CheckPF=0\n",
         "595 x 842",
         {"Page : 1", "Molecular Weight Listing"},
         {}},
        {"a damaged section: the defaults",
         "CheckPL=sideways\nMIList%20Font%20pointsize=-3\nMIHeader%20Font%20pointsize=9000\n",
         "595 x 842",
         {"Page : 1", "Molecular Weight Listing"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.stored.empty()) StoreOptions(c.stored);
        const CliRun run = RunCli({"--print-table", At("t.pdf"), "C6H6"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contains(Info("t.pdf"), "Page size:       " + c.pageSize)) << Info("t.pdf");
        const std::string page = PageText("t.pdf", 1);
        for (const std::string& text : c.shown) EXPECT_TRUE(Contains(page, text)) << text << page;
        for (const std::string& text : c.hidden) EXPECT_FALSE(Contains(page, text)) << text << page;
    }
}

// The antibody at limit 0: 268 rows over four pages, header and footer on each.
TEST_F(PrintTable, LongTableOverPages) {
    const CliRun run =
        RunCli({"--print-table", At("antibody.pdf"), "--limit", "0", "C6464H9950N1706O2014S44"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(Info("antibody.pdf"), "Pages:           4\n"));
    for (int page = 1; page <= 4; ++page) {
        const std::string text = PageText("antibody.pdf", page);
        EXPECT_TRUE(Contains(text, "Molecular Weight Listing")) << page;
        EXPECT_TRUE(Contains(text, "Page : " + std::to_string(page))) << page;
        EXPECT_TRUE(Contains(text, "Mass:")) << page;
    }
}

TEST_F(PrintTable, BadInput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;   // a part of standard error
        bool fileWritten;  // out/t.pdf exists afterwards
    };
    const std::string target = At("t.pdf");
    const Case cases[] = {
        {"not a .pdf",
         {"--print-table", At("t.txt"), "C6H6"},
         2,
         "--print-table: FILE must end in .pdf",
         false},
        {"only an extension",
         {"--print-table", At(".pdf"), "C6H6"},
         2,
         "--print-table: FILE must end in .pdf",
         false},
        {"with --plot",
         {"--print-table", target, "--plot", At("p.pdf"), "C6H6"},
         2,
         "--print-table cannot be combined",
         false},
        {"with --format",
         {"--print-table", target, "--format", "csv", "C6H6"},
         2,
         "--print-table cannot be combined",
         false},
        {"an ion that cannot be made",
         {"--print-table", target, "--ion", "[M-H2O]+", "C6H6"},
         1,
         "C6H6 [M-H2O]+: The ion loses more O than it has (-1 O left)",
         false},
        {"no formula", {"--print-table", target}, 2, "FORMULA is required", false},
        {"a missing directory",
         {"--print-table", At("missing/t.pdf"), "C6H6"},
         1,
         "missing/t.pdf: Invalid drive or directory",
         false},
        {"every formula fails",
         {"--print-table", target, "Xx", "c6h6"},
         1,
         "Xx: Bad Formula",
         false},
        {"one formula of two fails",
         {"--print-table", target, "Xx", "C6H6"},
         1,
         "Xx: Bad Formula",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
        EXPECT_EQ(fs::exists(target), c.fileWritten);
        // Nothing else is left behind: no temporary file.
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(s_home / "out")) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, c.fileWritten ? 1u : 0u);
    }
    // A file that is there already stays as it was when nothing can be printed.
    SetUp();
    std::ofstream(target) << "old";
    EXPECT_EQ(RunCli({"--print-table", target, "Xx"}).status, 1);
    std::ifstream in(target);
    std::string old;
    in >> old;
    EXPECT_EQ(old, "old");
}

}  // namespace
}  // namespace quarvex::cli
