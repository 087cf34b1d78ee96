// SPDX-License-Identifier: MIT
// The list printer against a recording printer. The numbers are kept small: the printer has
// the screen's 96 dpi, so a font of n points is n units high (cell height), and the
// recording device's characters are half as wide as high ("X" in the 10-unit list font is 5
// wide). The page is 400 x 300 units.
#include "printing/print_list_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/memory/recording_printer.h"

namespace quarvex {
namespace {

using platform::CallLog;
using platform::PrintDialogResult;
using Answer = platform::RecordingPrintDialogs::Answer;

SystemTime FixedTime() { return SystemTime{2026, 12, 6, 2, 31, 5}; }
constexpr const char* kStamp = "06/12/2026  02:31:05";
constexpr const char* kTitle = "Molecular Weight Listing";

Answer Printer(int width = 400, int height = 300, int logPixelsY = 96) {
    return Answer{PrintDialogResult::Printer, width, height, logPixelsY};
}

// The results table with `rows` rows of the three columns, a two-line summary and a printer
// with the start-up options (header, footer, column separators, truncation; 12, 10 and 10
// points).
struct PrintFixture {
    CallLog log;
    platform::RecordingPrintDialogs dialogs{&log, 96};
    platform::MemoryList list;
    platform::MemoryListBox summary;
    CPrintListCtrl printer{dialogs, FixedTime};

    explicit PrintFixture(int rows = 2) {
        list.InsertColumn(0, "Mass:  ", 85);
        list.InsertColumn(1, "Intensity", 85);
        list.InsertColumn(2, "Isotope Pattern", 300);
        for (int i = 0; i < rows; ++i) {
            list.InsertItem(i, i == 0 ? "78.046950" : "79.050305");
            list.SetItemText(i, 1, i == 0 ? "100.000000" : "6.488000");
            list.SetItemText(i, 2, i == 0 ? "****" : "*");
        }
        summary.AddString("line one");
        summary.AddString("line two");
        printer.m_hListWnd = &list;
        printer.m_pListHeader = &list;
        printer.m_pSummaryList = &summary;
        printer.m_bPrintHeader = 1;
        printer.m_bPrintFooter = 1;
        printer.m_bColumnSeparators = 1;
        printer.m_bTruncateColumns = 1;
        printer.m_szHeaderFace = printer.m_szFooterFace = printer.m_szListFace = "Times New Roman";
        printer.m_nHeaderPoints = 12;
        printer.m_nListPoints = 10;
        printer.m_nFooterPoints = 10;
        printer.m_crHeaderBackground = printer.m_crFooterBackground = kBandRed;
    }

    bool Print(Answer answer = Printer()) {
        dialogs.Queue(answer);
        return printer.PrintList(true, kTitle);
    }

    // The logged lines that contain `part`, in order.
    CallLog Lines(const std::string& part) const {
        CallLog found;
        for (const std::string& line : log) {
            if (line.find(part) != std::string::npos) found.push_back(line);
        }
        return found;
    }
    // The logged lines from the first one that starts with `from` up to the first one after
    // it that starts with `to` (both included).
    CallLog Between(const std::string& from, const std::string& to) const {
        CallLog found;
        bool inside = false;
        for (const std::string& line : log) {
            if (!inside && line.rfind(from, 0) == 0) inside = true;
            if (inside) found.push_back(line);
            if (inside && found.size() > 1 && line.rfind(to, 0) == 0) break;
        }
        return found;
    }
};

// One page with every band: the whole drawing, call by call.
TEST(PrintListCtrl, OnePageWithHeaderTitlesRowsAndFooter) {
    PrintFixture f;
    ASSERT_TRUE(f.Print());
    // Header font 12 (handle 3), list font 10 (4), footer font 10 (5). "X" is 5 wide, so the
    // columns are (9 + 1) x 5 = 50, (10 + 1) x 5 = 55 and (15 + 1) x 5 = 80 wide.
    const CallLog expected = {
        "PrintDialog printer",
        "CreateFont \"Times New Roman\" 12 400 = 3",
        "CreateFont \"Times New Roman\" 10 400 = 4",
        "CreateFont \"Times New Roman\" 10 400 = 5",
        "SelectObject 4",
        "StartDoc \"Molecular Weight Listing\"",
        "StartPage",
        "SetBkMode transparent",
        // Header band: title font 24; band 0..4 x 12; summary from 5 x 12 = 60, 24 a line.
        "CreateFont \"Times New Roman\" 24 400 = 6",
        "SelectObject 3",
        "SelectObject 6",
        "DrawText (0,12,400,36) center|vcenter|singleline \"Molecular Weight Listing\"",
        "DrawText (0,60,400,84) left|vcenter|singleline \"line one\"",
        "DrawText (0,84,400,108) left|vcenter|singleline \"line two\"",
        "FrameRect (0,0,399,48) #000000",
        "SelectObject 4",
        "DeleteObject 6",
        // Column titles at 108 + 12 + 20 = 140; no separator before column 0.
        "SelectObject 4",
        "DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
        "DrawText (50,140,104,150) left|vcenter|singleline \"Intensity\"",
        "MoveTo 48,140",
        "LineTo 48,160",
        "DrawText (105,140,184,150) left|vcenter|singleline \"Isotope Pattern\"",
        "MoveTo 103,140",
        "LineTo 103,160",
        "CreatePen solid 3 #000000 = 7",
        "SelectObject 7",
        "MoveTo 0,150",
        "LineTo 400,150",
        "SelectObject 1",
        "DeleteObject 7",
        "SelectObject 4",
        // Footer band from 300 - 10 - 4 = 286; rows end above 300 - 10 - 14 = 276.
        "SelectObject 5",
        "DrawText (2,286,200,300) left|vcenter|singleline \"Page : 1\"",
        "DrawText (200,286,397,300) right|vcenter|singleline \"06/12/2026  02:31:05\"",
        "FrameRect (0,286,399,300) #000000",
        "SelectObject 4",
        // Rows from 160, 16 apart; a cell reaches one unit further than its title.
        "SelectObject 4",
        "DrawText (0,160,50,170) left|vcenter|singleline \"78.046950\"",
        "DrawText (50,160,105,170) left|vcenter|singleline \"100.000000\"",
        "MoveTo 48,160",
        "LineTo 48,176",
        "DrawText (105,160,185,170) left|vcenter|singleline \"****\"",
        "MoveTo 103,160",
        "LineTo 103,176",
        "SelectObject 4",
        "SelectObject 4",
        "DrawText (0,176,50,186) left|vcenter|singleline \"79.050305\"",
        "DrawText (50,176,105,186) left|vcenter|singleline \"6.488000\"",
        "MoveTo 48,176",
        "LineTo 48,192",
        "DrawText (105,176,185,186) left|vcenter|singleline \"*\"",
        "MoveTo 103,176",
        "LineTo 103,192",
        "SelectObject 4",
        "EndPage",
        "EndDoc",
        "SelectObject 2",
        "DeleteObject 3",
        "DeleteObject 4",
        "DeleteObject 5",
    };
    EXPECT_EQ(f.log, expected);
    auto& device = static_cast<platform::RecordingPrinter&>(*f.printer.m_hPrinterDC).Device();
    EXPECT_TRUE(device.Clean());
}

// Page number and time stamp: in the footer only, in the header only, nowhere.
TEST(PrintListCtrl, PageNumberAndTimeStampFollowTheBands) {
    struct Case {
        const char* name;
        int header;
        int footer;
        CallLog expected;  // the lines that show the page number or the time stamp
    };
    const std::string stamp = kStamp;
    const Case cases[] = {
        {"footer on: both in the footer, number left, time right",
         1,
         1,
         {"DrawText (2,286,200,300) left|vcenter|singleline \"Page : 1\"",
          "DrawText (200,286,397,300) right|vcenter|singleline \"" + stamp + "\""}},
        {"footer off, header on: number at the band's top right, time under the summary",
         1,
         0,
         {"DrawText (0,0,400,12) right|vcenter|singleline \"Page : 1\"",
          "DrawText (0,108,400,120) right|vcenter|singleline \"" + stamp + "\""}},
        {"footer on without header: footer only",
         0,
         1,
         {"DrawText (2,286,200,300) left|vcenter|singleline \"Page : 1\"",
          "DrawText (200,286,397,300) right|vcenter|singleline \"" + stamp + "\""}},
        {"both off: neither anywhere", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        f.printer.m_bPrintHeader = c.header;
        f.printer.m_bPrintFooter = c.footer;
        ASSERT_TRUE(f.Print());
        CallLog shown = f.Lines("Page :");
        for (const std::string& line : f.Lines(kStamp)) shown.push_back(line);
        EXPECT_EQ(shown, c.expected);
        // Without a header the titles start at 0.
        EXPECT_EQ(f.Lines("\"Mass:  \""),
                  CallLog{c.header ? "DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \""
                                   : "DrawText (0,0,49,10) left|vcenter|singleline \"Mass:  \""});
    }
}

// Which columns get a title, cells and a separator, and where.
TEST(PrintListCtrl, ColumnsTruncatedHiddenAndSeparated) {
    struct Case {
        const char* name;
        int pageWidth;
        int truncate;
        int hiddenColumn;  // on-screen width 0; -1: none
        int resize;
        CallLog titles;  // title and separator lines of the column-title row
    };
    const Case cases[] = {
        {"all fit",
         400,
         1,
         -1,
         0,
         {"DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
          "DrawText (50,140,104,150) left|vcenter|singleline \"Intensity\"", "MoveTo 48,140",
          "DrawText (105,140,184,150) left|vcenter|singleline \"Isotope Pattern\"",
          "MoveTo 103,140"}},
        {"truncation on: the column past the edge and all after it are left out",
         184,
         1,
         -1,
         0,
         {"DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
          "DrawText (50,140,104,150) left|vcenter|singleline \"Intensity\"", "MoveTo 48,140"}},
        {"truncation on: a column ending exactly at the edge is printed",
         185,
         1,
         -1,
         0,
         {"DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
          "DrawText (50,140,104,150) left|vcenter|singleline \"Intensity\"", "MoveTo 48,140",
          "DrawText (105,140,184,150) left|vcenter|singleline \"Isotope Pattern\"",
          "MoveTo 103,140"}},
        {"truncation off: drawn while the left edge is within the page",
         105,
         0,
         -1,
         0,
         {"DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
          "DrawText (50,140,104,150) left|vcenter|singleline \"Intensity\"", "MoveTo 48,140",
          "DrawText (105,140,184,150) left|vcenter|singleline \"Isotope Pattern\"",
          "MoveTo 103,140"}},
        {"truncation off: nothing starts beyond the page",
         104,
         0,
         -1,
         0,
         {"DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
          "DrawText (50,140,104,150) left|vcenter|singleline \"Intensity\"", "MoveTo 48,140"}},
        {"a hidden column: no title, no separator, no room",
         400,
         1,
         1,
         0,
         {"DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
          "DrawText (50,140,129,150) left|vcenter|singleline \"Isotope Pattern\"",
          "MoveTo 48,140"}},
        {"column 0 hidden: the first printed column gets a separator",
         400,
         1,
         0,
         0,
         {"DrawText (0,140,54,150) left|vcenter|singleline \"Intensity\"", "MoveTo -2,140",
          "DrawText (55,140,134,150) left|vcenter|singleline \"Isotope Pattern\"",
          "MoveTo 53,140"}},
        {"resize on: the hidden column is sized and printed",
         400,
         1,
         1,
         1,
         {"DrawText (0,140,49,150) left|vcenter|singleline \"Mass:  \"",
          "DrawText (50,140,104,150) left|vcenter|singleline \"Intensity\"", "MoveTo 48,140",
          "DrawText (105,140,184,150) left|vcenter|singleline \"Isotope Pattern\"",
          "MoveTo 103,140"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        f.printer.m_bTruncateColumns = c.truncate;
        f.printer.m_bResizeColumns = c.resize;
        if (c.hiddenColumn >= 0) f.list.SetColumnWidth(c.hiddenColumn, 0);
        ASSERT_TRUE(f.Print(Printer(c.pageWidth)));
        CallLog titles;
        for (const std::string& line : f.Between("DrawText (", "CreatePen")) {
            if (line.rfind("DrawText", 0) == 0 && line.find(",140,") != std::string::npos) {
                titles.push_back(line);
            }
            if (line.rfind("MoveTo", 0) == 0) titles.push_back(line);
        }
        EXPECT_EQ(titles, c.titles);
        // The rows leave out the same columns as the titles.
        const size_t cells = f.Lines(",160,").size();  // the first row's cells
        EXPECT_EQ(cells, static_cast<size_t>(std::count_if(
                             c.titles.begin(), c.titles.end(),
                             [](const std::string& l) { return l.rfind("DrawText", 0) == 0; })));
        if (c.resize) {
            // The on-screen sizing stays: the hidden column is visible again.
            EXPECT_EQ(f.list.Columns()[1].width,
                      f.list.GetStringWidth("100.000000") + platform::MemoryList::kAutoSizePadding);
        }
    }
}

TEST(PrintListCtrl, RowSeparatorsAlignmentAndLongTexts) {
    PrintFixture f(1);
    f.printer.m_bLineSeparators = 1;
    f.printer.m_bColumnSeparators = 0;
    f.list.SetColumnFormat(0, platform::kHdfRight);
    f.list.SetColumnFormat(1, platform::kHdfCenter);
    // A cell longer than the 254 characters read from the list is cut there.
    f.list.SetItemText(0, 2, std::string(300, '*'));
    ASSERT_TRUE(f.Print(Printer(2000)));
    const CallLog expected = {
        "DrawText (0,160,50,170) right|vcenter|singleline \"78.046950\"",
        "DrawText (50,160,105,170) center|vcenter|singleline \"100.000000\"",
        "DrawText (105,160,1380,170) left|vcenter|singleline \"" + std::string(254, '*') + "\"",
        "MoveTo 0,173",
        "LineTo 2000,173",
    };
    CallLog row = f.Between("DrawText (0,160,", "LineTo 2000,173");
    row.erase(std::remove_if(row.begin(), row.end(),
                             [](const std::string& l) { return l.rfind("Select", 0) == 0; }),
              row.end());
    EXPECT_EQ(row, expected);
}

// Page breaks: a row that just fits stays on the page; one unit less room starts a new page
// with header, titles and footer again.
TEST(PrintListCtrl, RowThatJustFitsAndOneUnitMore) {
    struct Case {
        const char* name;
        int pageHeight;
        int pages;
    };
    // Rows start at 160, 16 apart; the second ends at 176 + 10 = 186, the bottom limit is
    // H - 24.
    const Case cases[] = {
        {"second row ends on the limit", 210, 1},
        {"second row one unit past the limit", 209, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        ASSERT_TRUE(f.Print(Printer(400, c.pageHeight)));
        EXPECT_EQ(f.Lines("StartPage").size(), static_cast<size_t>(c.pages));
        EXPECT_EQ(f.Lines("EndPage").size(), static_cast<size_t>(c.pages));
        EXPECT_EQ(f.Lines("\"Isotope Pattern\"").size(), static_cast<size_t>(c.pages));
        EXPECT_EQ(f.Lines(kTitle).size(), static_cast<size_t>(c.pages) + 1);  // + StartDoc
        if (c.pages == 2) {
            EXPECT_EQ(f.Lines("Page : 2").size(), 1u);
            EXPECT_EQ(f.Lines("\"79.050305\""),
                      CallLog{"DrawText (0,160,50,170) left|vcenter|singleline \"79.050305\""});
        }
    }
}

TEST(PrintListCtrl, ManyRowsOverManyPagesWithTheSameTime) {
    PrintFixture f(100);
    ASSERT_TRUE(f.Print());
    // (276 - 160) / 16 rounds to 7 rows a page: 100 rows take 15 pages.
    EXPECT_EQ(f.Lines("StartPage").size(), 15u);
    EXPECT_EQ(f.Lines("Page : 15").size(), 1u);
    EXPECT_EQ(f.Lines(kStamp).size(), 15u);
    EXPECT_EQ(f.Lines("79.050305").size(), 99u);
    EXPECT_EQ(f.log.back(), "DeleteObject 5");
}

TEST(PrintListCtrl, SummaryWithoutLinesLeavesItsGap) {
    PrintFixture f;
    f.summary.ResetContent();
    f.printer.m_bPrintFooter = 0;
    ASSERT_TRUE(f.Print());
    // The time stamp at 5 x 12 = 60, the titles at 6 x 12 + 20 = 92.
    EXPECT_EQ(f.Lines(kStamp), CallLog{"DrawText (0,60,400,72) right|vcenter|singleline \"" +
                                       std::string(kStamp) + "\""});
    EXPECT_EQ(f.Lines("\"Mass:  \""),
              CallLog{"DrawText (0,92,49,102) left|vcenter|singleline \"Mass:  \""});
}

TEST(PrintListCtrl, BackgroundsUnderTheFramesAndTexts) {
    PrintFixture f(1);
    f.printer.m_bHeaderBackground = 1;
    f.printer.m_bFooterBackground = 1;
    ASSERT_TRUE(f.Print());
    const CallLog header = f.Between("FillRect", "FrameRect");
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(header.front(), "FillRect (0,0,399,48) #ff0000");
    EXPECT_EQ(header.back(), "FrameRect (0,0,399,48) #000000");
    EXPECT_EQ(f.Lines("FillRect"),
              (CallLog{"FillRect (0,0,399,48) #ff0000", "FillRect (0,286,399,300) #ff0000"}));
    const CallLog footer = f.Between("FillRect (0,286", "FrameRect");
    EXPECT_EQ(footer.size(), 5u);  // fill, font, number, time, frame
}

TEST(PrintListCtrl, PointsToPrinterHeight) {
    struct Case {
        const char* name;
        int printerDpi;
        int screenDpi;
        int points;
        int expected;
    };
    const Case cases[] = {
        {"10 pt at 600 dpi on a 96-dpi screen", 600, 96, 10, 62},
        {"12 pt at 600 dpi on a 96-dpi screen", 600, 96, 12, 75},
        {"10 pt at 300 dpi on a 120-dpi screen", 300, 120, 10, 25},
        {"no screen", 600, 0, 10, -1},
        {"a huge size saturates", 600, 1, 2000000000, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RecordingPrintDialogs dialogs(nullptr, c.screenDpi);
        CPrintListCtrl printer(dialogs, FixedTime);
        EXPECT_EQ(printer.PointsToPrinterHeight(c.points), -1);  // no printer yet
        dialogs.Queue(Printer(400, 300, c.printerDpi));
        ASSERT_TRUE(printer.ChoosePrinter(true));
        EXPECT_EQ(printer.PointsToPrinterHeight(c.points), c.expected);
    }
}

TEST(PrintListCtrl, EmptyListIsADocumentWithoutPages) {
    PrintFixture f(0);
    ASSERT_TRUE(f.Print());
    EXPECT_EQ(f.Lines("Doc"), (CallLog{"StartDoc \"Molecular Weight Listing\"", "EndDoc"}));
    EXPECT_TRUE(f.Lines("Page").empty());
}

// The printer chosen at the first print is kept; a cancelled or failed dialog keeps none and
// the next print asks again. A file is never kept: each print asks for the file to write.
TEST(PrintListCtrl, PrinterChoiceAcrossPrints) {
    struct Case {
        const char* name;
        std::vector<PrintDialogResult> answers;
        std::vector<bool> results;
        size_t dialogsShown;
        size_t documents;
        bool toFile = false;
    };
    const Case cases[] = {
        {"a file: the dialog again at each print",
         {PrintDialogResult::Printer, PrintDialogResult::Printer, PrintDialogResult::Printer},
         {true, true, true},
         3,
         3,
         true},
        {"a file, then the dialog cancelled: nothing printed, no file kept",
         {PrintDialogResult::Printer, PrintDialogResult::Cancelled},
         {true, false},
         2,
         1,
         true},
        {"second print without a dialog", {PrintDialogResult::Printer}, {true, true}, 1, 2},
        {"cancelled first dialog, then a printer",
         {PrintDialogResult::Cancelled, PrintDialogResult::Printer},
         {false, true, true},
         2,
         2},
        {"failed dialog, then a printer",
         {PrintDialogResult::Failed, PrintDialogResult::Printer},
         {false, true},
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        for (const PrintDialogResult answer : c.answers) {
            Answer queued = Printer();
            queued.result = answer;
            queued.toFile = c.toFile;
            f.dialogs.Queue(queued);
        }
        for (size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(f.printer.PrintList(true, kTitle), c.results[i]) << "print " << i;
            if (!c.results[i]) {
                EXPECT_EQ(f.printer.m_hPrinterDC, nullptr);
            }
        }
        EXPECT_EQ(f.dialogs.Requests().size(), c.dialogsShown);
        EXPECT_EQ(f.Lines("StartDoc").size(), c.documents);
        const platform::PrintDialogRequest& request = f.dialogs.Requests().front();
        EXPECT_TRUE(request.ownedByMainWindow);
        EXPECT_TRUE(request.noSelection && request.noPageNumbers && request.disablePrintToFile);
        EXPECT_FALSE(request.offerPageRange);
        EXPECT_EQ(request.pDevMode, f.printer.m_hDevMode.get());
    }
}

TEST(PrintListCtrl, OrientationReachesTheNextDialogOnly) {
    PrintFixture f;
    EXPECT_EQ(*f.printer.m_hDevMode, platform::DevMode{});
    EXPECT_TRUE(f.printer.SetLandscape(true));
    EXPECT_FALSE(f.printer.PrintList(true, kTitle));  // cancelled
    EXPECT_TRUE(f.printer.SetLandscape(false));
    ASSERT_TRUE(f.Print());
    EXPECT_TRUE(f.printer.SetLandscape(true));  // too late for this run's printer
    ASSERT_TRUE(f.printer.PrintList(true, kTitle));
    const std::vector<platform::DevMode> seen = {{true, platform::DevMode::kLandscape},
                                                 {true, platform::DevMode::kPortrait}};
    EXPECT_EQ(f.dialogs.DevModesSeen(), seen);

    f.printer.m_hDevMode.reset();
    EXPECT_FALSE(f.printer.SetLandscape(true));
}

// To a file, a landscape choice made after the first print reaches the next one: its dialog
// starts from the current orientation.
TEST(PrintListCtrl, OrientationReachesTheNextFile) {
    PrintFixture f;
    Answer toFile = Printer();
    toFile.toFile = true;
    f.dialogs.Queue(toFile);
    f.dialogs.Queue(toFile);
    EXPECT_TRUE(f.printer.SetLandscape(false));
    ASSERT_TRUE(f.printer.PrintList(true, kTitle));
    EXPECT_TRUE(f.printer.SetLandscape(true));  // Print setup, OK with landscape ticked
    ASSERT_TRUE(f.printer.PrintList(true, kTitle));
    const std::vector<platform::DevMode> seen = {{true, platform::DevMode::kPortrait},
                                                 {true, platform::DevMode::kLandscape}};
    EXPECT_EQ(f.dialogs.DevModesSeen(), seen);
}

TEST(PrintListCtrl, FailuresBeforeTheDocumentStartNothing) {
    struct Case {
        const char* name;
        int failFontsFrom;  // 0: fonts are made
        bool detachList;
        bool detachHeader;
        int listPoints;
    };
    const Case cases[] = {
        {"the first font cannot be made", 1, false, false, 10},
        {"the footer font cannot be made", 3, false, false, 10},
        {"no list", 0, true, false, 10},
        {"no header control", 0, false, true, 10},
        {"a list font of 0 points", 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        f.dialogs.Queue(Printer());
        ASSERT_TRUE(f.printer.ChoosePrinter(true));
        auto& device = static_cast<platform::RecordingPrinter&>(*f.printer.m_hPrinterDC).Device();
        device.FailFontsFrom(c.failFontsFrom);
        if (c.detachList) f.printer.m_hListWnd = nullptr;
        if (c.detachHeader) f.printer.m_pListHeader = nullptr;
        f.printer.m_nListPoints = c.listPoints;
        EXPECT_FALSE(f.printer.PrintList(true, kTitle));
        EXPECT_TRUE(f.Lines("StartDoc").empty());
        EXPECT_TRUE(device.Clean());
    }
}

// A page whose header, titles and footer leave no room for one row: the document ends after
// its first page and the print fails, instead of starting empty pages without end.
TEST(PrintListCtrl, PageTooSmallForOneRow) {
    PrintFixture f;
    ASSERT_FALSE(f.Print(Printer(400, 193)));  // the first row would end at 170 > 193 - 24
    EXPECT_EQ(f.Lines("Start"), (CallLog{"StartDoc \"Molecular Weight Listing\"", "StartPage"}));
    EXPECT_EQ(f.Lines("End"), (CallLog{"EndPage", "EndDoc"}));
    auto& device = static_cast<platform::RecordingPrinter&>(*f.printer.m_hPrinterDC).Device();
    EXPECT_TRUE(device.Clean());
    // One unit more and it fits.
    PrintFixture g;
    ASSERT_TRUE(g.Print(Printer(400, 194)));
    EXPECT_EQ(g.Lines("StartPage").size(), 2u);
}

// A printer that refuses the job, or fails while printing it: the print fails instead of
// passing for a success, and every started document is ended.
TEST(PrintListCtrl, JobRefusedByThePrinter) {
    using Step = platform::RecordingPrinter::JobStep;
    struct Case {
        const char* name;
        Step step;
        int nth;
        CallLog jobSteps;
    };
    const Case cases[] = {
        {"StartDoc refused", Step::StartDoc, 1, {"StartDoc \"Molecular Weight Listing\" failed"}},
        {"first page refused",
         Step::StartPage,
         1,
         {"StartDoc \"Molecular Weight Listing\"", "StartPage failed", "EndDoc"}},
        {"second page refused",
         Step::StartPage,
         2,
         {"StartDoc \"Molecular Weight Listing\"", "StartPage", "EndPage", "StartPage failed",
          "EndDoc"}},
        {"the end of the job fails",
         Step::EndDoc,
         1,
         {"StartDoc \"Molecular Weight Listing\"", "StartPage", "EndPage", "StartPage", "EndPage",
          "EndDoc failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f(8);  // 7 rows a page: two pages
        f.dialogs.Queue(Printer());
        ASSERT_TRUE(f.printer.ChoosePrinter(true));
        auto& printer = static_cast<platform::RecordingPrinter&>(*f.printer.m_hPrinterDC);
        printer.FailStep(c.step, c.nth);
        EXPECT_FALSE(f.printer.PrintList(true, kTitle));
        CallLog steps;
        for (const std::string& line : f.log) {
            if (line.rfind("Start", 0) == 0 || line.rfind("End", 0) == 0) steps.push_back(line);
        }
        EXPECT_EQ(steps, c.jobSteps);
        EXPECT_TRUE(printer.Device().Clean());
    }
}

TEST(PrintListCtrl, TimeStampText) {
    EXPECT_EQ(FormatTimeStamp(SystemTime{2005, 1, 1, 0, 0, 0}), "01/01/2005  00:00:00");
    EXPECT_EQ(FormatTimeStamp(SystemTime{1999, 12, 31, 23, 59, 59}), "31/12/1999  23:59:59");
    const SystemTime now = UtcNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
}

}  // namespace
}  // namespace quarvex
