// SPDX-License-Identifier: MIT
// The "Print Setup" dialog (template 176) without its widgets: the nine options and three
// fonts it edits, its data exchange with the check boxes, the live check boxes, the
// landscape frame, the font buttons, the sample it paints and what it writes to the store.
// The Qt dialog puts widgets behind PrintSetupView and forwards its signals here.
#pragma once

#include <functional>
#include <string>

#include "platform/drawing_device.h"
#include "platform/font_dialogs.h"
#include "platform/settings_store.h"
#include "printing/print_list_ctrl.h"
#include "printing/print_options.h"

namespace quarvex {

// The dialog's window as the logic sees it.
class PrintSetupView {
  public:
    virtual ~PrintSetupView() = default;

    virtual bool IsDlgButtonChecked(int checkBoxId) const = 0;
    virtual void CheckDlgButton(int checkBoxId, bool checked) = 0;
    // The rectangle of a control in the dialog's client pixels.
    virtual platform::Rect GetControlRect(int controlId) const = 0;
    // Moves a control and repaints it.
    virtual void MoveControl(int controlId, const platform::Rect& rect) = 0;
    // Repaints the whole dialog, background erased.
    virtual void Invalidate() = 0;
};

// A face name in a font description holds at most 31 characters.
inline constexpr size_t kDialogFaceMax = 31;
// The sample frame grows by this much on each side for landscape (pixels).
inline constexpr int kLandscapeGrowth = 10;

class PrintList_Setup {
  public:
    // The nine options from the store with the dialog defaults; the point sizes are 12.
    PrintList_Setup(platform::SettingsStore& store, platform::FontDialogs& fonts);

    // Check boxes from the fields, the sample frame, and the three fonts: the system font
    // with the stored face and height.
    void OnInitDialog(PrintSetupView& view);
    // Fields into the check boxes (false) or back (true, on OK).
    void DoDataExchange(bool saveAndValidate);

    // Check boxes that show in the sample at once: flip the field and repaint.
    void OnColumnSeparators();
    void OnLineSeparators();
    void OnPrintHeader();
    void OnPrintFooter();
    // Flips landscape and widens (or narrows) the sample frame by 10 pixels on each side.
    void OnLandscape();

    // The font buttons: on OK in the font dialog the font, its point size (whole points,
    // truncated) and its three keys in the store change at once.
    void OnHeaderFont();
    void OnFooterFont();
    void OnListFont();

    // The sample, inside m_rcSample.
    void OnPaint(platform::DrawingDevice& dc) const;
    // OK: the check boxes back into the fields.
    void OnOK() { DoDataExchange(true); }
    // The window closes (after OK or Cancel): the nine options go to the store.
    void OnDestroy();

    platform::Rect m_rcSample;
    platform::FontSpec m_lfHeader;
    platform::FontSpec m_lfFooter;
    platform::FontSpec m_lfList;
    int m_nHeaderPoints = kDialogPoints;
    int m_nFooterPoints = kDialogPoints;
    int m_nListPoints = kDialogPoints;
    int m_bColumnSeparators = 0;
    int m_bLineSeparators = 0;
    int m_bPrintHeader = 0;
    int m_bLandscape = 0;
    int m_bResizeColumns = 0;
    int m_bTruncateColumns = 0;
    int m_bPrintFooter = 0;
    int m_bFooterBackground = 0;
    int m_bHeaderBackground = 0;

  private:
    void ChooseFont(platform::FontSpec& font, int& points, const PrintFontKey& key);
    void Repaint() {
        if (m_pView) m_pView->Invalidate();
    }

    platform::SettingsStore& m_store;
    platform::FontDialogs& m_fonts;
    PrintSetupView* m_pView = nullptr;
};

// The main dialog's "Print setup" button: runs the dialog modally (`runModal` shows it and
// returns true for OK; the window calls OnDestroy as it closes) and, on OK only, copies its
// options, faces and point sizes into the printer. Returns whether OK was pressed.
bool OnPrintSetup(CPrintListCtrl& printer, platform::SettingsStore& store,
                  platform::FontDialogs& fonts,
                  const std::function<bool(PrintList_Setup&)>& runModal);
// The copy on OK.
void ApplyPrintSetup(const PrintList_Setup& setup, CPrintListCtrl& printer);

}  // namespace quarvex
