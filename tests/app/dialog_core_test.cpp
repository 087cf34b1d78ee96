// SPDX-License-Identifier: MIT
// The dialog core: what SaveAs and Copy table produce after the user's steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/window_fixture.h"
#include "tests/support/golden_cases.h"

namespace quarvex {
namespace {

using testing::Window;
using Message = platform::MemoryMessageBoxes::Message;

// C6H6: 6 x 12 + 6 x 1.007825032 = 78.046950192 Da; 6 x 12.0107 + 6 x 1.00794 in single
// precision = 78.1118 Da; carbon 72.0642 / 78.1118 = 92.26 %.
const std::string kC6H6Summary =
    "Isotope Pattern for \t C6H6\n"
    "Monoisotopic Mwt \t  78.04695019\n"
    "Average Mwt        \t  78.1118\n"
    "Mass Percent      \t C 92.26%,  H  7.74%\n";
const std::string kHeader =
    "Mass          Intensity            Isotope Pattern \n"
    "-------------------------------------------------------------------\n";
const std::string kFullBar(60, '*');

TEST(DialogCore, ReportAndTableOfBenzene) {
    Window window;  // the start-up calculation is C6H6
    EXPECT_EQ(window.dlg.ReportText(), kC6H6Summary + "\n" +
                                           "Isotope Pattern Report for   : C6H6     -> C6H6\n" +
                                           kHeader + "78.046950    100.000000   " + kFullBar +
                                           "\n"
                                           "79.050336    6.558444     ****\n"
                                           "80.053733    0.179968     \n"
                                           "81.057151    0.002653     \n"
                                           "82.060607    0.000022     \n"
                                           "83.066826    0.000000     \n"
                                           "84.073084    0.000000     \n");
    EXPECT_EQ(window.dlg.CopyTableText(), kC6H6Summary + "\n" + "78.046950\t100.000000\t" +
                                              kFullBar +
                                              "\n"
                                              "79.050336\t6.558444\t****\n"
                                              "80.053733\t0.179968\t\n"
                                              "81.057151\t0.002653\t\n"
                                              "82.060607\t0.000022\t\n"
                                              "83.066826\t0.000000\t\n"
                                              "84.073084\t0.000000\t\n");
    EXPECT_TRUE(window.messages.Messages().empty());
}

TEST(DialogCore, ExpandedFormulaInTheReportTitle) {
    Window window;
    window.Calculate("CH3CH2OH");
    const std::string report = window.dlg.ReportText();
    EXPECT_NE(report.find("\nIsotope Pattern Report for   : CH3CH2OH     -> C2H6O\n"),
              std::string::npos);
}

TEST(DialogCore, TheEntryReadsTextPastedFromDocuments) {
    const struct {
        const char* typed;
        const char* expanded;
    } cases[] = {
        {"C\u2086H\u2081\u2082O\u2086", "C6H12O6"},  // subscript digits
        {"CuSO\u2084\u00b75H\u2082O", "H10O9CuS"},   // middle dot
        {"CuSO4\u20225H2O", "H10O9CuS"},             // bullet
        {"CuSO4\u22195H2O", "H10O9CuS"},             // bullet operator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expanded);
        Window window;
        window.Calculate(c.typed);
        EXPECT_EQ(window.items.Text(IDC_FORMULA_EXPANDED), c.expanded);
        EXPECT_TRUE(window.messages.Messages().empty());
    }
}

TEST(DialogCore, InvalidFormulaLeavesOneRowAndTheOldSummary) {
    Window window;
    window.Calculate("Xx");
    EXPECT_EQ(
        window.messages.Messages(),
        (std::vector<Message>{{"Bad Formula", "Formula Error", platform::MessageIcon::None}}));
    EXPECT_EQ(window.dlg.ReportText(),
              kC6H6Summary + "\n" + "Isotope Pattern Report for   : Xx     -> \n" + kHeader +
                  "Invalid Formula" + std::string(4, ' ') + std::string(13, ' ') + "\n");
    EXPECT_EQ(window.dlg.CopyTableText(), kC6H6Summary + "\n" + "Invalid Formula\t\t\n");
    EXPECT_TRUE(window.dlg.PeakLines.empty());
}

TEST(DialogCore, AUserSortCarriesOverIntoReportAndTable) {
    Window window;
    long result = 1;
    window.dlg.OnHeaderItemClick(1, &result);  // "Intensity": ascending
    // The two rows of intensity 0.000000 are never exchanged with each other; the swaps with
    // larger keys leave them in reverse mass order.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"84.073084", "0.000000"},   {"83.066826", "0.000000"}, {"82.060607", "0.000022"},
        {"81.057151", "0.002653"},   {"80.053733", "0.179968"}, {"79.050336", "6.558444"},
        {"78.046950", "100.000000"},
    };
    const std::vector<std::string> bars = {"", "", "", "", "", "****", kFullBar};
    std::string reportRows;
    std::string tableRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [mass, intensity] = rows[i];
        reportRows +=
            mass + "    " + intensity + std::string(13 - intensity.size(), ' ') + bars[i] + "\n";
        tableRows += mass + "\t" + intensity + "\t" + bars[i] + "\n";
    }
    EXPECT_EQ(window.dlg.ReportText(), kC6H6Summary + "\n" +
                                           "Isotope Pattern Report for   : C6H6     -> C6H6\n" +
                                           kHeader + reportRows);
    EXPECT_EQ(window.dlg.CopyTableText(), kC6H6Summary + "\n" + tableRows);

    // The next calculation sorts by mass again; the arrow stays on "Intensity".
    window.Calculate("C6H6");
    std::string mass;
    window.list.GetItemText(0, 0, mass);
    EXPECT_EQ(mass, "78.046950");
    EXPECT_EQ(window.dlg.m_list.sortColumn, 1);
    EXPECT_EQ(window.list.Columns()[1].arrow, platform::SortArrow::Ascending);
}

TEST(DialogCore, AChargeButtonRefillsInPeakListOrder) {
    Window window;
    window.Calculate("Sn2");  // a pattern whose peak list is not in mass order
    const std::vector<std::string> peakLines = window.dlg.PeakLines;
    std::vector<double> masses;
    std::string text;
    for (int i = 0; i < window.list.GetItemCount(); ++i) {
        window.list.GetItemText(i, 0, text);
        masses.push_back(std::stod(text));
    }
    ASSERT_TRUE(std::is_sorted(masses.begin(), masses.end())) << "Calculate sorts by mass";

    window.dlg.OnPositive();
    ASSERT_EQ(window.list.GetItemCount(), static_cast<int>(window.dlg.PeakLines.size()));
    masses.clear();
    for (int i = 0; i < window.list.GetItemCount(); ++i) {
        window.list.GetItemText(i, 0, text);
        // Each row follows its peak line, which starts with the mass in 13 characters.
        EXPECT_EQ(window.dlg.PeakLines[static_cast<size_t>(i)].substr(0, 13),
                  std::string(13 - text.size(), ' ') + text);
        masses.push_back(std::stod(text));
    }
    EXPECT_FALSE(std::is_sorted(masses.begin(), masses.end())) << "the rows are not sorted again";
    EXPECT_EQ(window.dlg.PeakLines.size(), peakLines.size());
}

TEST(DialogCore, WriteReport) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quarvex-dlg-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Window window;

    const fs::path good = dir / "iso distribution of C6H6.txt";
    EXPECT_TRUE(window.dlg.WriteReport(good.string()));
    EXPECT_EQ(testing::ReadWholeFile(good.string()), window.dlg.ReportText());
    EXPECT_TRUE(window.messages.Messages().empty());

    const fs::path bad = dir / "no such directory" / "report.txt";
    EXPECT_FALSE(window.dlg.WriteReport(bad.string()));
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(window.messages.Messages(),
              (std::vector<Message>{
                  {"Invalid drive or directory", "File error", platform::MessageIcon::Question}}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quarvex
