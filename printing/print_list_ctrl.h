// SPDX-License-Identifier: MIT
// The list printer: prints a report-view list as a table over as many pages as it needs,
// each page with an optional header band (title, the summary lines, page number and time
// stamp), the column titles over a thick rule, the rows in the list font, an optional footer
// band (page number and time stamp) and optional column and row separators. Everything is
// laid out here in printer device units from the texts and header items of the list.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing_device.h"
#include "platform/list_box_lines.h"
#include "platform/list_rows.h"
#include "platform/printer.h"

namespace quarvex {

// A moment in UTC, as the printed time stamp shows it.
struct SystemTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
};
// Where the time stamp comes from; tests give a fixed time.
using PrintClock = std::function<SystemTime()>;
SystemTime UtcNow();

// "%02d/%02d/%04d  %02d:%02d:%02d": day first, two blanks, 24-hour clock.
std::string FormatTimeStamp(const SystemTime& time);

// Buffers of the printer: a face name holds at most 254 characters, and so does every text
// read from the list, its header or the summary list (a longer one is cut).
inline constexpr size_t kPrinterFaceMax = 254;
inline constexpr size_t kListTextMax = 254;

// The document that "Print Table" prints, and what the user is told when it fails.
inline constexpr const char* kListingTitle = "Molecular Weight Listing";
inline constexpr const char* kPrintFailedText = "Failed to Print List Control";

inline constexpr platform::ColorRef kBandRed = platform::Rgb(255, 0, 0);

class CPrintListCtrl {
  public:
    // `dialogs` shows the print dialog and knows the screen's resolution; `clock` gives the
    // time stamp (UTC) of each print.
    explicit CPrintListCtrl(platform::PrintDialogs& dialogs, PrintClock clock = UtcNow);
    virtual ~CPrintListCtrl();
    CPrintListCtrl(const CPrintListCtrl&) = delete;
    CPrintListCtrl& operator=(const CPrintListCtrl&) = delete;

    // Writes the orientation into the device-mode block that the next print dialog starts
    // from (landscape when non-zero). False, changing nothing, without a block.
    bool SetLandscape(bool landscape);

    // Prints the whole list as one document named `title`. At the first call (and after a
    // dialog that was cancelled or failed) the print dialog chooses the printer, which is
    // then kept for the rest of the run; a file chosen there is not kept: the next print
    // shows the dialog again, so that the user names the next file. False when nothing could be
    // printed: no printer, no list, a font that cannot be made, a page too small for a single row
    // (that document is ended after its first page), or a job that the printer refused or could not
    // finish.
    bool PrintList(bool ownedByMainWindow, std::string_view title);

    // The print dialog: false when it failed; true when a printer was chosen (held in
    // m_hPrinterDC) and when the user cancelled (no printer then).
    bool ChoosePrinter(bool ownedByMainWindow);
    // points x printer LOGPIXELSY / screen LOGPIXELSY, truncated (10 pt at 600 dpi on a
    // 96-dpi screen: 62 units); -1 without a printer or a screen.
    int PointsToPrinterHeight(int points) const;

    // The list and its summary, which belong to the main dialog (a null list: no list).
    platform::ListRows* m_hListWnd = nullptr;
    platform::ListHeader* m_pListHeader = nullptr;
    platform::ListBoxLines* m_pSummaryList = nullptr;

    // The printer chosen in the print dialog; null until one has been chosen.
    std::unique_ptr<platform::PrinterDevice> m_hPrinterDC;

    // Options (0 or 1), as LoadPrintOptions and the print setup set them.
    int m_bResizeColumns = 0;
    int m_bPrintHeader = 0;
    int m_bPrintFooter = 0;
    int m_bTruncateColumns = 0;
    int m_bColumnSeparators = 0;
    int m_bLineSeparators = 0;
    int m_bHeaderBackground = 0;
    int m_bFooterBackground = 0;
    std::string m_szHeaderFace;  // at most kPrinterFaceMax characters
    std::string m_szFooterFace;
    std::string m_szListFace;
    int m_nHeaderPoints = 0;
    int m_nFooterPoints = 0;
    int m_nListPoints = 0;
    platform::ColorRef m_crHeaderBackground = 0;
    platform::ColorRef m_crFooterBackground = 0;

    SystemTime m_timePrinted;  // taken once at the start of each print
    // One orientation block for the printer's whole life: the print dialog starts from it
    // and writes the user's choice back, SetLandscape writes into it. Null only when it
    // could not be allocated.
    std::unique_ptr<platform::DevMode> m_hDevMode;

    // Steps of a print, public for the tests. Column table of one print, in index order.
    struct Column {
        int width = 0;                       // print width, device units; 0: not printed
        unsigned align = platform::kDtLeft;  // kDtLeft, kDtCenter or kDtRight
        std::string title;
    };
    // Draws the header band at `top` on the current page; returns the next free y.
    int PrintHeader(int top, platform::ObjectHandle headerFont, std::string_view title, int page);
    // Draws row `row` at `top`; returns the next free y, or -1 with `needNewPage` set when
    // the row does not fit above `bottom` (nothing drawn), or -1 without a list.
    int PrintRow(int pageWidth, int pageBottom, int top, platform::ObjectHandle listFont,
                 const platform::ListRows* list, int row, const std::vector<Column>& columns,
                 bool& needNewPage);

  private:
    int FontHeight(platform::ObjectHandle font) const;
    void MeasureColumns(int columnCount, int rowCount, int charWidth);
    int PrintColumnTitles(int top, platform::ObjectHandle listFont);
    int PrintFooter(int page, platform::ObjectHandle footerFont);
    void ReleasePrintObjects();

    platform::PrintDialogs& m_dialogs;
    PrintClock m_clock;

    // Working data of one print.
    std::vector<Column> m_columns;
    std::array<platform::ObjectHandle, 3> m_fonts{};  // header, list, footer
    platform::ObjectHandle m_hOldFont = platform::kNoObject;
    std::string m_strText;  // text buffer, reused
};

}  // namespace quarvex
