// SPDX-License-Identifier: MIT
#include "printing/qt/table_pdf.h"

#include <memory>

#include "platform/qt/qt_printer_device.h"
#include "printing/print_list_ctrl.h"
#include "printing/print_options.h"

namespace quarvex {

bool PrintListingsToPdf(const std::vector<TableListing>& listings,
                        const platform::SettingsStore& store, int screenLogPixelsY, QByteArray& pdf,
                        std::string& error) {
    platform::PdfPrintDialogs dialogs(platform::PdfPrinter::Setup{}, screenLogPixelsY);
    CPrintListCtrl printer(dialogs);
    // The start-up step of the window, with the stored options.
    LoadPrintOptions(printer, store, nullptr, nullptr, nullptr);
    for (const TableListing& listing : listings) {
        platform::MemoryList list;
        platform::MemoryListBox summary;
        FillListing(listing, list, summary);
        printer.m_hListWnd = &list;
        printer.m_pListHeader = &list;
        printer.m_pSummaryList = &summary;
        const bool printed = printer.PrintList(false, kListingTitle);
        printer.m_hListWnd = nullptr;
        printer.m_pListHeader = nullptr;
        printer.m_pSummaryList = nullptr;
        if (!printed) {
            error = kPrintFailedText;
            return false;
        }
    }
    platform::PdfPrinter* pPdf = dialogs.LastPrinter();
    if (!pPdf || !pPdf->Finish(pdf)) {
        error = kPrintFailedText;
        return false;
    }
    return true;
}

}  // namespace quarvex
