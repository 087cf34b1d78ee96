// SPDX-License-Identifier: MIT
#include "printing/print_list_setup.h"

namespace quarvex {

using platform::FontSpec;
using platform::ObjectHandle;

namespace {

// The options in the order of the data exchange, with their fields.
struct OptionField {
    const PrintOptionKey* key;
    int PrintList_Setup::*field;
};
constexpr OptionField kOptionFields[] = {
    {&kColumnSeparatorsKey, &PrintList_Setup::m_bColumnSeparators},
    {&kLineSeparatorsKey, &PrintList_Setup::m_bLineSeparators},
    {&kPrintHeaderKey, &PrintList_Setup::m_bPrintHeader},
    {&kLandscapeKey, &PrintList_Setup::m_bLandscape},
    {&kResizeColumnsKey, &PrintList_Setup::m_bResizeColumns},
    {&kTruncateColumnsKey, &PrintList_Setup::m_bTruncateColumns},
    {&kPrintFooterKey, &PrintList_Setup::m_bPrintFooter},
    {&kFooterBackgroundKey, &PrintList_Setup::m_bFooterBackground},
    {&kHeaderBackgroundKey, &PrintList_Setup::m_bHeaderBackground},
};

void Flip(int& option) { option = option ? 0 : 1; }

std::string CutFace(std::string face) {
    if (face.size() > kDialogFaceMax) face.resize(kDialogFaceMax);
    return face;
}

}  // namespace

PrintList_Setup::PrintList_Setup(platform::SettingsStore& store, platform::FontDialogs& fonts)
    : m_store(store), m_fonts(fonts) {
    for (const OptionField& option : kOptionFields) {
        this->*option.field = ReadPrintOption(store, *option.key, false);
    }
}

void PrintList_Setup::OnInitDialog(PrintSetupView& view) {
    m_pView = &view;
    DoDataExchange(false);
    const FontSpec system = m_fonts.SystemFont();
    m_lfHeader = m_lfFooter = m_lfList = system;
    // The sample frame starts at its template size, whatever the stored orientation.
    m_rcSample = view.GetControlRect(IDC_SAMPLE);
    const std::pair<FontSpec*, const PrintFontKey*> fonts[] = {
        {&m_lfHeader, &kHeaderFontKey}, {&m_lfFooter, &kFooterFontKey}, {&m_lfList, &kListFontKey}};
    for (const auto& [font, key] : fonts) {
        // Weight, slant and effects stay the system font's until a font is chosen.
        font->face = ReadFace(m_store, *key, kDialogFaceMax);
        font->height = ReadFontHeight(m_store, *key);
    }
}

void PrintList_Setup::DoDataExchange(bool saveAndValidate) {
    if (!m_pView) return;
    for (const OptionField& option : kOptionFields) {
        if (saveAndValidate) {
            this->*option.field = m_pView->IsDlgButtonChecked(option.key->checkBoxId) ? 1 : 0;
        } else {
            m_pView->CheckDlgButton(option.key->checkBoxId, this->*option.field != 0);
        }
    }
}

void PrintList_Setup::OnColumnSeparators() {
    Flip(m_bColumnSeparators);
    Repaint();
}

void PrintList_Setup::OnLineSeparators() {
    Flip(m_bLineSeparators);
    Repaint();
}

void PrintList_Setup::OnPrintHeader() {
    Flip(m_bPrintHeader);
    Repaint();
}

void PrintList_Setup::OnPrintFooter() {
    Flip(m_bPrintFooter);
    Repaint();
}

void PrintList_Setup::OnLandscape() {
    Flip(m_bLandscape);
    const int growth = m_bLandscape ? kLandscapeGrowth : -kLandscapeGrowth;
    m_rcSample.left -= growth;
    m_rcSample.right += growth;
    if (m_pView) m_pView->MoveControl(IDC_SAMPLE, m_rcSample);
    Repaint();
}

void PrintList_Setup::ChooseFont(FontSpec& font, int& points, const PrintFontKey& key) {
    FontSpec chosen = font;
    int tenths = 0;
    if (!m_fonts.ChooseFont(chosen, tenths)) return;  // Cancel or failure: nothing changes
    chosen.face = CutFace(std::move(chosen.face));
    font = chosen;
    points = tenths / 10;
    m_store.WriteProfileString(kPrintOptionsSection, key.faceKey, font.face);
    m_store.WriteProfileInt(kPrintOptionsSection, key.heightKey, font.height);
    m_store.WriteProfileInt(kPrintOptionsSection, key.pointsKey, points);
    Repaint();
}

void PrintList_Setup::OnHeaderFont() { ChooseFont(m_lfHeader, m_nHeaderPoints, kHeaderFontKey); }
void PrintList_Setup::OnFooterFont() { ChooseFont(m_lfFooter, m_nFooterPoints, kFooterFontKey); }
void PrintList_Setup::OnListFont() { ChooseFont(m_lfList, m_nListPoints, kListFontKey); }

void PrintList_Setup::OnPaint(platform::DrawingDevice& dc) const {
    const platform::Rect& rc = m_rcSample;
    const int cx = rc.left + (rc.right - rc.left) / 2;
    const int cy = rc.top + (rc.bottom - rc.top) / 2;
    const ObjectHandle headerFont = dc.CreateFont(m_lfHeader);
    const ObjectHandle footerFont = dc.CreateFont(m_lfFooter);
    const ObjectHandle listFont = dc.CreateFont(m_lfList);
    const platform::BkMode oldMode = dc.SetBkMode(platform::BkMode::Transparent);
    const ObjectHandle pen = dc.CreatePen(platform::PenSpec{platform::PenStyle::Solid, 2, 0});
    const ObjectHandle oldPen = dc.SelectObject(pen);
    ObjectHandle oldFont = platform::kNoObject;
    // A font that could not be made leaves the one selected before.
    const auto select = [&](ObjectHandle font) {
        if (font == platform::kNoObject) return;
        const ObjectHandle previous = dc.SelectObject(font);
        if (oldFont == platform::kNoObject) oldFont = previous;
    };
    const unsigned oldAlign = dc.SetTextAlign(platform::kTaTop | platform::kTaCenter);
    if (m_bPrintHeader) {
        select(headerFont);
        dc.TextOut(cx, rc.top + 10, "Elemental Composition");
        dc.TextOut(cx, rc.top + 20, "Possible Comp");
    }
    if (m_bPrintFooter) {
        select(footerFont);
        dc.SetTextAlign(platform::kTaBottom | platform::kTaCenter);
        dc.TextOut(cx, rc.bottom - 10, "Page :          1/1/2005");
    }
    select(listFont);
    dc.SetTextAlign(platform::kTaTop | platform::kTaCenter);
    dc.TextOut(cx, cy + 1,
               m_bColumnSeparators ? "| C6H6 | 200 | 0.11111 |" : " C6H6  200  0.11111 ");
    if (m_bLineSeparators) {
        dc.Line(rc.left + 5, cy, rc.right - 5, cy);
        dc.Line(rc.left + 5, cy + 30, rc.right - 5, cy + 30);
    }
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldPen);
    if (oldFont != platform::kNoObject) dc.SelectObject(oldFont);
    for (const ObjectHandle object : {pen, headerFont, footerFont, listFont}) {
        if (object != platform::kNoObject) dc.DeleteObject(object);
    }
}

void PrintList_Setup::OnDestroy() {
    for (const OptionField& option : kOptionFields) {
        m_store.WriteProfileInt(kPrintOptionsSection, option.key->key, this->*option.field);
    }
    m_pView = nullptr;
}

void ApplyPrintSetup(const PrintList_Setup& setup, CPrintListCtrl& printer) {
    printer.m_bResizeColumns = setup.m_bResizeColumns;
    printer.m_bTruncateColumns = setup.m_bTruncateColumns;
    printer.m_bColumnSeparators = setup.m_bColumnSeparators;
    printer.m_bLineSeparators = setup.m_bLineSeparators;
    printer.m_bPrintHeader = setup.m_bPrintHeader;
    printer.m_bPrintFooter = setup.m_bPrintFooter;
    printer.m_szHeaderFace = setup.m_lfHeader.face;
    printer.m_szFooterFace = setup.m_lfFooter.face;
    printer.m_szListFace = setup.m_lfList.face;
    printer.m_nHeaderPoints = setup.m_nHeaderPoints;
    printer.m_nFooterPoints = setup.m_nFooterPoints;
    printer.m_nListPoints = setup.m_nListPoints;
    printer.SetLandscape(setup.m_bLandscape != 0);
    printer.m_bHeaderBackground = setup.m_bHeaderBackground;
    printer.m_crHeaderBackground = kBandRed;
    printer.m_bFooterBackground = setup.m_bFooterBackground;
    printer.m_crFooterBackground = kBandRed;
}

bool OnPrintSetup(CPrintListCtrl& printer, platform::SettingsStore& store,
                  platform::FontDialogs& fonts,
                  const std::function<bool(PrintList_Setup&)>& runModal) {
    PrintList_Setup setup(store, fonts);
    const bool ok = runModal(setup);
    if (ok) ApplyPrintSetup(setup, printer);
    return ok;
}

}  // namespace quarvex
