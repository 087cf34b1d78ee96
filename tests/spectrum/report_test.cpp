// SPDX-License-Identifier: MIT
// The report and table-copy texts, from list-box lines and rows set up by hand.
#include "spectrum/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"

namespace quarvex {
namespace {

using Row = std::vector<std::string>;

platform::MemoryListBox Summary(const std::vector<std::string>& lines) {
    platform::MemoryListBox box;
    for (const std::string& line : lines) box.AddString(line);
    return box;
}

platform::MemoryList Rows(const std::vector<Row>& rows) {
    platform::MemoryList list;
    for (const char* title : {"Mass:  ", "Intensity", "Isotope Pattern"}) {
        list.InsertColumn(list.GetColumnCount(), title, 100);
    }
    for (const Row& row : rows) {
        const int i = list.InsertItem(list.GetItemCount(), row[0]);
        for (size_t j = 1; j < row.size(); ++j) list.SetItemText(i, static_cast<int>(j), row[j]);
    }
    return list;
}

const std::vector<std::string> kC6H6Summary = {
    "Isotope Pattern for : C6H6",    "Monoisotopic Mwt :  78.04695019",
    "Average Mwt        :  78.1118", "Mass Percent      : ",
    "C 92.26%,  H  7.74%",
};
const std::string kC6H6SummaryText =
    "Isotope Pattern for \t C6H6\n"
    "Monoisotopic Mwt \t  78.04695019\n"
    "Average Mwt        \t  78.1118\n"
    "Mass Percent      \t C 92.26%,  H  7.74%\n";
const std::string kReportHead =
    "\n"
    "Isotope Pattern Report for   : C6H6     -> C6H6\n"
    "Mass          Intensity            Isotope Pattern \n"
    "-------------------------------------------------------------------\n";

TEST(Report, SummaryLinesTurnColonsIntoTabsAndJoinTheMassPercentCaption) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {"the five summary lines", kC6H6Summary, kC6H6SummaryText},
        {"every colon of a line", {"a:b::c"}, "a\tb\t\tc\n"},
        {"a line without colon", {"plain"}, "plain\n"},
        {"the caption joins whatever follows",
         {"Mass Percent      : ", "x: y"},
         "Mass Percent      \t x\t y\n"},
        {"the caption as the last line has no line feed", {"Mass Percent"}, "Mass Percent"},
        {"no lines", {}, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        AppendSummaryLines(text, Summary(c.lines));
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(Report, RowsOfReportAndTableCopy) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::string reportRows;  // after the report's rule
        std::string tableRows;   // after the table copy's empty line
    } cases[] = {
        {"10-character intensity gets 3 blanks",
         {{"78.046950", "100.000000", "***"}},
         "78.046950    100.000000   ***\n",
         "78.046950\t100.000000\t***\n"},
        {"8-character intensity gets 5 blanks",
         {{"79.050336", "6.558444", "****"}},
         "79.050336    6.558444     ****\n",
         "79.050336\t6.558444\t****\n"},
        {"a longer intensity is not cut",
         {{"1.000000", "12345678901234", "*"}},
         "1.000000    12345678901234*\n",
         "1.000000\t12345678901234\t*\n"},
        {"13 characters exactly get no blank",
         {{"1.000000", "1234567890123", ""}},
         "1.000000    1234567890123\n",
         "1.000000\t1234567890123\t\n"},
        {"invalid formula row",
         {{"Invalid Formula"}},
         "Invalid Formula" + std::string(4, ' ') + std::string(13, ' ') + "\n",
         "Invalid Formula\t\t\n"},
        {"rows in list order",
         {{"2.0", "1", ""}, {"1.0", "2", ""}},
         "2.0    1            \n1.0    2            \n",
         "2.0\t1\t\n1.0\t2\t\n"},
        {"no rows: the texts end after the header and after the empty line", {}, "", ""},
    };
    for (const Case& c : cases) {
        const platform::MemoryListBox summary = Summary(kC6H6Summary);
        const platform::MemoryList rows = Rows(c.rows);
        std::string report;
        AppendReportText(report, summary, rows, "C6H6", "C6H6");
        EXPECT_EQ(report, kC6H6SummaryText + kReportHead + c.reportRows) << c.name;
        std::string table;
        AppendTableText(table, summary, rows);
        EXPECT_EQ(table, kC6H6SummaryText + "\n" + c.tableRows) << c.name;
    }
}

TEST(Report, TitleCarriesTypedAndExpandedFormula) {
    std::string report;
    AppendReportText(report, Summary({}), Rows({}), "CH3CH2OH", "");
    EXPECT_EQ(report,
              "\nIsotope Pattern Report for   : CH3CH2OH     -> \n"
              "Mass          Intensity            Isotope Pattern \n"
              "-------------------------------------------------------------------\n");
}

}  // namespace
}  // namespace quarvex
