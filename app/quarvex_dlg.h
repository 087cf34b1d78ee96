// SPDX-License-Identifier: MIT
// The main window: dialog template 198 as Qt widgets around the shared dialog core. The
// widgets only forward: every button, radio and header click goes to a handler here, which
// calls the core (or, for printing and the clipboard, the code that does that job).
//
// Life of the window, as the application runs it:
//   construction   the template's widgets, the services, the two settings read; then the
//                  initialisation: the edits filled, PlotArea recorded, the results
//                  table's columns, Neutral checked
//   first shown    the first calculation (so its message, if any, appears over the window)
//   Enter          OnOK: the edits read and stored, then the dialog ends
//   Escape, close  the dialog ends without reading the edits
//   destruction    the formula and the limit stored as the members hold them
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <memory>

#include "app/quarvex_dlg_core.h"
#include "platform/clipboard.h"
#include "platform/drawing_device.h"
#include "platform/file_dialogs.h"
#include "platform/font_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/picture.h"
#include "platform/printer.h"
#include "platform/progress.h"
#include "platform/qt/dialog_builder.h"
#include "platform/settings_store.h"
#include "printing/print_list_ctrl.h"

namespace quarvex {

namespace workbench {
class SpectrumWorkbench;
}

namespace platform {
class QtDialogItems;
class QtListBox;
class QtListView;
}  // namespace platform

// Command numbers of the main dialog besides its controls.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDHELP = 9;             // the platform's standard Help command (F1)
inline constexpr int IDM_ABOUTBOX = 0x0010;  // "Help on Quarvex" in the context menu
inline constexpr int IDC_CALCULATE = 1013;
inline constexpr int IDC_PRINT = 1032;
inline constexpr int IDC_SAVE_AS = 1033;
inline constexpr int IDC_COPY_TABLE = 1002;
inline constexpr int IDC_HELP_BUTTON = 1049;
inline constexpr int IDC_PRINT_TABLE = 1050;
inline constexpr int IDC_COPY_SPEC = 1068;
inline constexpr int IDC_PRINT_SETUP = 1128;
inline constexpr int IDC_NEUTRAL = 1055;
inline constexpr int IDC_POSITIVE = 1056;
inline constexpr int IDC_NEGATIVE = 1057;
inline constexpr int IDC_PLOT_FRAME = 1074;  // hidden group box: the first PlotArea
// Opens the spectrum workbench: the context-menu item, a double-click on the plot, Ctrl+Shift+W.
inline constexpr int IDM_WORKBENCH = 0x0020;
inline constexpr const char* kWorkbenchMenuText = "Spectrum Workbench...";

// What the window uses of the platform. A null member is replaced by the Qt implementation,
// which the dialog then owns; the tests pass memory or recording implementations.
struct QuarvexServices {
    platform::SettingsStore* pSettings = nullptr;
    platform::MessageBoxes* pMessages = nullptr;
    platform::Clipboard* pClipboard = nullptr;
    platform::ProgressMeter* pProgress = nullptr;
    platform::PrintDialogs* pPrintDialogs = nullptr;  // the print dialog (QPrintDialog)
    platform::FontDialogs* pFontDialogs = nullptr;    // the font dialog (QFontDialog)
    // The save dialog of SaveAs.
    platform::FileDialogs* pFileDialogs = nullptr;
    // Records Copy Spec's picture; null: made afresh for each copy, with the window as
    // reference device and the size of the window's screen.
    platform::PictureRecorder* pPictureRecorder = nullptr;
};

class CQuarvexDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CQuarvexDlg(const QuarvexServices& services = {}, QWidget* parent = nullptr);
    ~CQuarvexDlg() override;

    // Routes a command as the dialog's command table does: buttons and radios by control
    // number, IDOK, IDCANCEL and IDHELP. False for a number it does not know.
    bool OnCommand(int id);
    // A system command: IDM_ABOUTBOX (any number from 16 to 31) shows the About box.
    void OnSysCommand(unsigned id);
    // The resize rule, with the new client size in pixels (0 x 0: minimized).
    void OnSize(int cx, int cy);

    // Where the spectrum is drawn, in client pixels (right and bottom outside).
    const platform::Rect& PlotArea() const { return m_rcPlotArea; }
    // Whether the first calculation has run (it runs once the window is first shown).
    bool Initialized() const { return m_bFirstCalculationDone; }

    QuarvexDlgCore& Core() { return *m_pCore; }
    const platform::DialogControls& Controls() const { return m_controls; }
    platform::QtListView& ResultsList() { return *m_pList; }
    const QuarvexServices& Services() const { return m_services; }
    // The list printer of "Print Table", with its options.
    CPrintListCtrl& ListPrinter() { return *m_pListPrinter; }

    // Handlers of the command table.
    void OnCalculate();
    void OnNeutral();
    void OnPositive();
    void OnNegative();
    void OnPrint();
    void OnCopySpec();
    void OnSaveAs();
    void OnCopyTable();
    void OnPrintTable();
    void OnPrintSetup();
    void OnHelp();  // button HELP and command 9: the About box
    void OnOK();
    void OnHeaderItemClick(int column);

    // The About box, run modally over this window.
    void ShowAboutBox();

    // Opens the spectrum workbench (or raises it when open); it follows this window's
    // formula and charge from then on. The window, null until first opened.
    void OnSpectrumWorkbench();
    workbench::SpectrumWorkbench* Workbench() const;

  signals:
    // After the first calculation has run.
    void Initialised();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void OnInitDialog();
    void LoadPrintOptions();
    void RunFirstCalculation();
    void StoreSettings();
    void OnPaint();
    void FollowInWorkbench();

    QuarvexServices m_services;
    std::unique_ptr<platform::SettingsStore> m_pOwnSettings;
    std::unique_ptr<platform::MessageBoxes> m_pOwnMessages;
    std::unique_ptr<platform::Clipboard> m_pOwnClipboard;
    std::unique_ptr<platform::ProgressMeter> m_pOwnProgress;
    std::unique_ptr<platform::PrintDialogs> m_pOwnPrintDialogs;
    std::unique_ptr<platform::FontDialogs> m_pOwnFontDialogs;
    std::unique_ptr<platform::FileDialogs> m_pOwnFileDialogs;

    platform::DialogControls m_controls;
    std::unique_ptr<platform::QtDialogItems> m_pItems;
    std::unique_ptr<platform::QtListBox> m_pSummary;  // SummaryListBox, list box 1067
    std::unique_ptr<platform::QtListView> m_pList;    // the results table, list 2029
    std::unique_ptr<QuarvexDlgCore> m_pCore;
    std::unique_ptr<CPrintListCtrl> m_pListPrinter;  // prints the results table

    QIcon m_hIcon;
    platform::Rect m_rcPlotArea;  // all zero until recorded
    bool m_bFirstCalculationDone = false;
    bool m_bFirstCalculationQueued = false;
    bool m_bBusy = false;  // a command is running (no second one starts meanwhile)
    QPointer<workbench::SpectrumWorkbench> m_pWorkbench;
};

// The About box: template 101, its OK button ends it.
class CAboutMwtDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutMwtDlg(QWidget* parent = nullptr);
    const platform::DialogControls& Controls() const { return m_controls; }

  private:
    platform::DialogControls m_controls;
};

// The application: runs the main dialog modally and ends when it closes.
class CQuarvexApp {
  public:
    // The application's name, menu entry and icon. No display name: the window manager would
    // append it to every title ("Formula Error — Quarvex"), and the titles are the captions.
    void SetUpApplication();
    // Returns false, so that the program ends when it returns.
    bool InitInstance();
};

}  // namespace quarvex
