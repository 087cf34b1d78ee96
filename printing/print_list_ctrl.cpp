// SPDX-License-Identifier: MIT
#include "printing/print_list_ctrl.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <new>

namespace quarvex {

using platform::DeviceCap;
using platform::FontSpec;
using platform::kNoObject;
using platform::ObjectHandle;
using platform::Rect;

namespace {

// Every text is one line, centred vertically and clipped to its rectangle.
constexpr unsigned kCellFormat = platform::kDtSingleLine | platform::kDtVCenter;
constexpr platform::ColorRef kBlack = platform::Rgb(0, 0, 0);
constexpr int kRuleWidth = 3;  // device units

// A text as it comes through a 255-byte buffer.
void CutToBuffer(std::string& text) {
    if (text.size() > kListTextMax) text.resize(kListTextMax);
}

unsigned AlignmentOf(unsigned headerFormat) {
    if ((headerFormat & platform::kHdfJustifyMask) == platform::kHdfCenter) {
        return platform::kDtCenter;
    }
    if ((headerFormat & platform::kHdfJustifyMask) == platform::kHdfRight) {
        return platform::kDtRight;
    }
    return platform::kDtLeft;
}

std::string PageText(int page) {
    char text[32];
    std::snprintf(text, sizeof text, "Page : %d", page);
    return text;
}

}  // namespace

SystemTime UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    return SystemTime{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                      utc.tm_hour,        utc.tm_min,     utc.tm_sec};
}

std::string FormatTimeStamp(const SystemTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d  %02d:%02d:%02d", time.day, time.month,
                  time.year, time.hour, time.minute, time.second);
    return text;
}

CPrintListCtrl::CPrintListCtrl(platform::PrintDialogs& dialogs, PrintClock clock)
    : m_hDevMode(new (std::nothrow) platform::DevMode()),
      m_dialogs(dialogs),
      m_clock(std::move(clock)) {}

CPrintListCtrl::~CPrintListCtrl() = default;

bool CPrintListCtrl::SetLandscape(bool landscape) {
    if (!m_hDevMode) return false;
    m_hDevMode->hasOrientation = true;
    m_hDevMode->orientation =
        landscape ? platform::DevMode::kLandscape : platform::DevMode::kPortrait;
    return true;
}

bool CPrintListCtrl::ChoosePrinter(bool ownedByMainWindow) {
    platform::PrintDialogRequest request;
    request.ownedByMainWindow = ownedByMainWindow;
    request.pDevMode = m_hDevMode.get();
    request.noSelection = true;
    request.noPageNumbers = true;
    request.disablePrintToFile = true;
    std::unique_ptr<platform::PrinterDevice> printer;
    switch (m_dialogs.ShowPrintDialog(request, printer)) {
        case platform::PrintDialogResult::Failed:
            return false;
        case platform::PrintDialogResult::Cancelled:
            return true;
        case platform::PrintDialogResult::Printer:
            break;
    }
    // The copy count, collation and page range of the answer are not used.
    m_hPrinterDC = std::move(printer);
    return m_hPrinterDC != nullptr;
}

int CPrintListCtrl::PointsToPrinterHeight(int points) const {
    if (!m_hPrinterDC) return -1;
    const int screen = m_dialogs.ScreenLogPixelsY();
    if (screen <= 0) return -1;
    // The divisor is the screen's resolution, not 72: a point here is a screen pixel at the
    // printer's resolution, as the list has always been printed.
    const long long height = static_cast<long long>(points) *
                             m_hPrinterDC->GetDeviceCaps(DeviceCap::LogPixelsY) / screen;
    return static_cast<int>(std::clamp<long long>(height, INT_MIN, INT_MAX));
}

int CPrintListCtrl::FontHeight(ObjectHandle font) const {
    FontSpec spec;
    return m_hPrinterDC->GetFontSpec(font, spec) ? spec.height : 0;
}

void CPrintListCtrl::MeasureColumns(int columnCount, int rowCount, int charWidth) {
    m_columns.assign(static_cast<size_t>(std::max(columnCount, 0)), Column{});
    platform::HeaderItem item;
    for (int i = 0; i < columnCount; ++i) {
        Column& column = m_columns[static_cast<size_t>(i)];
        item = platform::HeaderItem{};
        if (!m_pListHeader->GetHeaderItem(i, item)) continue;  // width 0, left, no title
        CutToBuffer(item.text);
        size_t maxLen = item.text.size();
        for (int row = 0; row < rowCount; ++row) {
            m_hListWnd->GetItemText(row, i, m_strText);
            maxLen = std::max(maxLen, std::min(m_strText.size(), kListTextMax));
        }
        column.width = item.width != 0 ? (static_cast<int>(maxLen) + 1) * charWidth : 0;
        column.align = AlignmentOf(item.format);
        column.title = std::move(item.text);
    }
}

int CPrintListCtrl::PrintHeader(int top, ObjectHandle headerFont, std::string_view title,
                                int page) {
    platform::PrinterDevice& dc = *m_hPrinterDC;
    const int width = dc.GetDeviceCaps(DeviceCap::HorzRes);
    FontSpec titleSpec;
    dc.GetFontSpec(headerFont, titleSpec);
    const int hH = titleSpec.height;
    titleSpec.height = 2 * hH;
    const ObjectHandle titleFont = dc.CreateFont(titleSpec);
    // Without its own font the title is drawn in the header font.
    const ObjectHandle bigFont = titleFont != kNoObject ? titleFont : headerFont;

    const Rect band{0, top, width - 1, top + 4 * hH};
    if (m_bHeaderBackground) dc.FillRect(band, m_crHeaderBackground);
    ObjectHandle previous = dc.SelectObject(headerFont);
    if (!m_bPrintFooter) {
        dc.DrawText(PageText(page), Rect{0, top, width, top + hH},
                    platform::kDtRight | kCellFormat);
    }
    dc.SelectObject(bigFont);
    dc.DrawText(title, Rect{0, top + hH, width, top + 3 * hH}, platform::kDtCenter | kCellFormat);
    int y = top + 5 * hH;
    const int lines = m_pSummaryList ? m_pSummaryList->GetCount() : 0;
    for (int i = 0; i < lines; ++i) {
        m_pSummaryList->GetText(i, m_strText);
        CutToBuffer(m_strText);
        dc.DrawText(m_strText, Rect{0, y, width, y + 2 * hH}, platform::kDtLeft | kCellFormat);
        y += 2 * hH;
    }
    if (!m_bPrintFooter) {
        dc.SelectObject(headerFont);
        dc.DrawText(FormatTimeStamp(m_timePrinted), Rect{0, y, width, y + hH},
                    platform::kDtRight | kCellFormat);
    }
    // The frame encloses the page number and the title, not the summary or the time stamp.
    dc.FrameRect(band, kBlack);
    dc.SelectObject(previous);
    if (titleFont != kNoObject) dc.DeleteObject(titleFont);
    return y + hH + 20;
}

int CPrintListCtrl::PrintColumnTitles(int top, ObjectHandle listFont) {
    platform::PrinterDevice& dc = *m_hPrinterDC;
    const int width = dc.GetDeviceCaps(DeviceCap::HorzRes);
    const int hL = FontHeight(listFont);
    const ObjectHandle previous = dc.SelectObject(listFont);
    int sum = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& column = m_columns[i];
        if (m_bTruncateColumns && sum + column.width > width) break;
        if (sum > width) break;
        if (column.width == 0) continue;
        dc.DrawText(column.title, Rect{sum, top, sum + column.width - 1, top + hL},
                    column.align | kCellFormat);
        if (m_bColumnSeparators && i != 0) dc.Line(sum - 2, top, sum - 2, top + hL + 10);
        sum += column.width;
    }
    // The rule runs over the whole page width, whatever the columns take.
    const ObjectHandle rulePen =
        dc.CreatePen(platform::PenSpec{platform::PenStyle::Solid, kRuleWidth, kBlack});
    const ObjectHandle previousPen = dc.SelectObject(rulePen);
    dc.Line(0, top + hL, width, top + hL);
    dc.SelectObject(previousPen);
    dc.DeleteObject(rulePen);
    dc.SelectObject(previous);
    return top + hL + 10;
}

int CPrintListCtrl::PrintFooter(int page, ObjectHandle footerFont) {
    platform::PrinterDevice& dc = *m_hPrinterDC;
    const int width = dc.GetDeviceCaps(DeviceCap::HorzRes);
    const int height = dc.GetDeviceCaps(DeviceCap::VertRes);
    const int hF = FontHeight(footerFont);
    const int yF = height - hF - 4;
    const Rect band{0, yF, width - 1, height};
    if (m_bFooterBackground) dc.FillRect(band, m_crFooterBackground);
    const ObjectHandle previous = dc.SelectObject(footerFont);
    dc.DrawText(PageText(page), Rect{2, yF, width / 2, height}, platform::kDtLeft | kCellFormat);
    dc.DrawText(FormatTimeStamp(m_timePrinted), Rect{width / 2, yF, width - 3, height},
                platform::kDtRight | kCellFormat);
    dc.FrameRect(band, kBlack);
    dc.SelectObject(previous);
    return height - hF - 14;
}

int CPrintListCtrl::PrintRow(int pageWidth, int pageBottom, int top, ObjectHandle listFont,
                             const platform::ListRows* list, int row,
                             const std::vector<Column>& columns, bool& needNewPage) {
    needNewPage = false;
    if (!list || !m_pListHeader) return -1;
    platform::PrinterDevice& dc = *m_hPrinterDC;
    const int hL = FontHeight(listFont);
    if (top + hL > pageBottom) {
        needNewPage = true;
        return -1;
    }
    const ObjectHandle previous = dc.SelectObject(listFont);
    int sum = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        if (m_bTruncateColumns && sum + column.width > pageWidth) break;
        if (sum > pageWidth) break;
        if (column.width == 0) continue;
        list->GetItemText(row, static_cast<int>(i), m_strText);  // a missing cell reads empty
        CutToBuffer(m_strText);
        // A cell reaches to sum + w, one unit further than its title.
        dc.DrawText(m_strText, Rect{sum, top, sum + column.width, top + hL},
                    column.align | kCellFormat);
        if (m_bColumnSeparators && i != 0) dc.Line(sum - 2, top, sum - 2, top + hL + 6);
        sum += column.width;
    }
    if (m_bLineSeparators) dc.Line(0, top + hL + 3, pageWidth, top + hL + 3);
    dc.SelectObject(previous);
    return top + hL + 6;
}

void CPrintListCtrl::ReleasePrintObjects() {
    platform::PrinterDevice& dc = *m_hPrinterDC;
    if (m_hOldFont != kNoObject) dc.SelectObject(m_hOldFont);
    m_hOldFont = kNoObject;
    for (ObjectHandle& font : m_fonts) {
        if (font != kNoObject) dc.DeleteObject(font);
        font = kNoObject;
    }
    m_columns.clear();
}

bool CPrintListCtrl::PrintList(bool ownedByMainWindow, std::string_view title) {
    // A printer is kept for the rest of the run. A file is not: printing to it again would
    // replace the earlier listing unasked, and in the orientation chosen back then. The
    // dialog asks again, from the current orientation, for the file to write.
    if (m_hPrinterDC && m_hPrinterDC->PrintsToFile()) m_hPrinterDC.reset();
    if (!m_hPrinterDC && (!ChoosePrinter(ownedByMainWindow) || !m_hPrinterDC)) return false;
    if (!m_hListWnd || !m_pListHeader) return false;
    platform::PrinterDevice& dc = *m_hPrinterDC;

    // Measure the columns, before the document starts.
    const int columnCount = m_hListWnd->GetColumnCount();
    if (m_bResizeColumns) {
        // Stays on screen after printing; a hidden column becomes visible.
        for (int i = 0; i < columnCount; ++i) m_pListHeader->AutoSizeColumnUseHeader(i);
    }
    const int rowCount = m_hListWnd->GetItemCount();
    m_timePrinted = m_clock();
    const int points[3] = {m_nHeaderPoints, m_nListPoints, m_nFooterPoints};
    const std::string* faces[3] = {&m_szHeaderFace, &m_szListFace, &m_szFooterFace};
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const int height = PointsToPrinterHeight(points[i]);
        // A height of 0 or below (no screen, a size of 0) would not be the asked-for cell
        // height: such a font counts as one that cannot be made.
        m_fonts[i] = height > 0 ? dc.CreateFont(FontSpec{*faces[i], height}) : kNoObject;
        if (m_fonts[i] == kNoObject) {
            ReleasePrintObjects();
            return false;
        }
    }
    const ObjectHandle headerFont = m_fonts[0];
    const ObjectHandle listFont = m_fonts[1];
    const ObjectHandle footerFont = m_fonts[2];
    m_hOldFont = dc.SelectObject(listFont);
    const int charWidth = dc.GetTextExtent("X").cx;
    MeasureColumns(columnCount, rowCount, charWidth);

    const int width = dc.GetDeviceCaps(DeviceCap::HorzRes);
    const int height = dc.GetDeviceCaps(DeviceCap::VertRes);
    // A job the printer refuses (no spooler, a file that cannot be written) is a failure,
    // not a silent success: the user is told that nothing was printed.
    if (!dc.StartDoc(title)) {
        ReleasePrintObjects();
        return false;
    }
    bool jobOk = true;
    int page = 0;
    bool needNewPage = true;
    bool pageOpen = false;
    bool freshPage = false;  // no row printed on the current page yet
    int y = 0;
    int bottom = height;
    for (int row = 0; row < rowCount;) {
        if (needNewPage) {
            if (!dc.StartPage()) {
                dc.EndDoc();
                ReleasePrintObjects();
                return false;
            }
            dc.SetBkMode(platform::BkMode::Transparent);
            ++page;
            needNewPage = false;
            pageOpen = true;
            freshPage = true;
            y = 0;
            bottom = height;
            if (m_bPrintHeader) y = PrintHeader(0, headerFont, title, page);
            y = PrintColumnTitles(y, listFont);
            if (m_bPrintFooter) bottom = PrintFooter(page, footerFont);
        }
        const int next =
            PrintRow(width, bottom, y, listFont, m_hListWnd, row, m_columns, needNewPage);
        if (next == -1 && needNewPage) {
            jobOk = dc.EndPage() && jobOk;
            pageOpen = false;
            if (freshPage) {
                // Header, titles and footer leave no room for a single row: every further
                // page would be the same. End the document here and report the failure.
                dc.EndDoc();
                ReleasePrintObjects();
                return false;
            }
            continue;  // the same row on the next page
        }
        y = next;
        freshPage = false;
        ++row;
    }
    if (pageOpen) jobOk = dc.EndPage() && jobOk;
    jobOk = dc.EndDoc() && jobOk;
    ReleasePrintObjects();
    return jobOk;
}

}  // namespace quarvex
