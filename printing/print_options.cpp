// SPDX-License-Identifier: MIT
#include "printing/print_options.h"

#include <cstdlib>

namespace quarvex {

int ReadPrintOption(const platform::SettingsStore& store, const PrintOptionKey& key,
                    bool atStartUp) {
    const int fallback = atStartUp ? key.startupDefault : key.dialogDefault;
    return store.GetProfileInt(kPrintOptionsSection, key.key, fallback) != 0 ? 1 : 0;
}

std::string ReadFace(const platform::SettingsStore& store, const PrintFontKey& key,
                     size_t maxLength) {
    std::string face = store.GetProfileString(kPrintOptionsSection, key.faceKey, kDefaultFace);
    if (face.size() > maxLength) face.resize(maxLength);
    return face;
}

int ReadPointSize(const platform::SettingsStore& store, const PrintFontKey& key) {
    const int points = store.GetProfileInt(kPrintOptionsSection, key.pointsKey, key.startupPoints);
    return points > 0 && points <= kMaxFontSize ? points : key.startupPoints;
}

int ReadFontHeight(const platform::SettingsStore& store, const PrintFontKey& key) {
    const int height =
        store.GetProfileInt(kPrintOptionsSection, key.heightKey, kDialogDefaultHeight);
    return height != 0 && std::abs(height) <= kMaxFontSize ? height : kDialogDefaultHeight;
}

void LoadPrintOptions(CPrintListCtrl& printer, const platform::SettingsStore& store,
                      platform::ListRows* list, platform::ListHeader* header,
                      platform::ListBoxLines* summaryList) {
    printer.m_hListWnd = list;
    printer.m_pListHeader = header;
    printer.m_bColumnSeparators = ReadPrintOption(store, kColumnSeparatorsKey, true);
    printer.m_bLineSeparators = ReadPrintOption(store, kLineSeparatorsKey, true);
    printer.m_bPrintHeader = ReadPrintOption(store, kPrintHeaderKey, true);
    printer.m_bResizeColumns = ReadPrintOption(store, kResizeColumnsKey, true);
    printer.m_bTruncateColumns = ReadPrintOption(store, kTruncateColumnsKey, true);
    printer.m_bPrintFooter = ReadPrintOption(store, kPrintFooterKey, true);
    printer.m_bFooterBackground = ReadPrintOption(store, kFooterBackgroundKey, true);
    printer.m_bHeaderBackground = ReadPrintOption(store, kHeaderBackgroundKey, true);
    printer.m_nHeaderPoints = ReadPointSize(store, kHeaderFontKey);
    printer.m_nFooterPoints = ReadPointSize(store, kFooterFontKey);
    printer.m_nListPoints = ReadPointSize(store, kListFontKey);
    printer.m_szHeaderFace = ReadFace(store, kHeaderFontKey, kPrinterFaceMax);
    printer.m_szFooterFace = ReadFace(store, kFooterFontKey, kPrinterFaceMax);
    printer.m_szListFace = ReadFace(store, kListFontKey, kPrinterFaceMax);
    printer.SetLandscape(ReadPrintOption(store, kLandscapeKey, true) != 0);
    printer.m_crHeaderBackground = kBandRed;
    printer.m_crFooterBackground = kBandRed;
    printer.m_pSummaryList = summaryList;
}

}  // namespace quarvex
