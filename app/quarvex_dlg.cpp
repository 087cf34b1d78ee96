// SPDX-License-Identifier: MIT
#include "app/quarvex_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTableView>

#include "app/dialog_ids.h"
#include "app/spectrum_commands.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialog_items.h"
#include "platform/qt/qt_drawing_device.h"
#include "platform/qt/qt_file_dialogs.h"
#include "platform/qt/qt_font_dialogs.h"
#include "platform/qt/qt_list_view.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/qt/qt_picture_recorder.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_progress_meter.h"
#include "platform/qt/qt_settings_store.h"
#include "printing/print_options.h"
#include "printing/qt/print_setup_dialog.h"
#include "printing/qt/table_pdf.h"
#include "workbench/qt/workbench_window.h"

namespace quarvex {

namespace {

constexpr int kMainDialogTemplate = 198;
constexpr int kAboutDialogTemplate = 101;
constexpr int kIcon = 128;

constexpr std::string_view kSection = "ISO";
constexpr std::string_view kFormulaEntry = "Formula";
constexpr std::string_view kLimitEntry = "IntenLimit";
constexpr std::string_view kDefaultFormula = "C6H6";
constexpr std::string_view kDefaultLimit = "0.000001";

// Controls that hold the dialog's own member objects; the builder made them all, so a
// missing one is a fault of the template, which the constructor reports.
template <class T>
T* Required(const platform::DialogControls& controls, int id) {
    T* item = controls.Item<T>(id);
    if (item == nullptr) qFatal("quarvex: dialog template 198 lacks control %d", id);
    return item;
}

}  // namespace

CQuarvexDlg::CQuarvexDlg(const QuarvexServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    if (m_services.pSettings == nullptr) {
        m_pOwnSettings = std::make_unique<platform::QtSettingsStore>();
        m_services.pSettings = m_pOwnSettings.get();
    }
    if (m_services.pMessages == nullptr) {
        m_pOwnMessages = std::make_unique<platform::QtMessageBoxes>(this);
        m_services.pMessages = m_pOwnMessages.get();
    }
    if (m_services.pClipboard == nullptr) {
        m_pOwnClipboard = std::make_unique<platform::QtClipboard>();
        m_services.pClipboard = m_pOwnClipboard.get();
    }
    if (m_services.pProgress == nullptr) {
        m_pOwnProgress = std::make_unique<platform::QtProgressMeter>(this);
        m_services.pProgress = m_pOwnProgress.get();
    }
    if (m_services.pPrintDialogs == nullptr) {
        m_pOwnPrintDialogs = std::make_unique<platform::QtPrintDialogs>(this);
        m_services.pPrintDialogs = m_pOwnPrintDialogs.get();
    }
    if (m_services.pFileDialogs == nullptr) {
        m_pOwnFileDialogs = std::make_unique<platform::QtFileDialogs>();
        m_services.pFileDialogs = m_pOwnFileDialogs.get();
    }
    if (m_services.pFontDialogs == nullptr) {
        m_pOwnFontDialogs = std::make_unique<platform::QtFontDialogs>();
        m_services.pFontDialogs = m_pOwnFontDialogs.get();
    }
    m_pListPrinter = std::make_unique<CPrintListCtrl>(*m_services.pPrintDialogs);

    // The window: a top-level window with minimize and maximize boxes and a resizable frame.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    if (!platform::BuildDialogResource(kMainDialogTemplate, this, m_controls)) {
        qFatal("quarvex: the main window's template cannot be read");
    }
    m_pItems = std::make_unique<platform::QtDialogItems>(this, m_controls);
    m_pSummary =
        std::make_unique<platform::QtListBox>(Required<QListWidget>(m_controls, IDC_SUMMARY_LIST));
    m_pList =
        std::make_unique<platform::QtListView>(Required<QTableView>(m_controls, IDC_RESULTS_LIST));
    m_pCore = std::make_unique<QuarvexDlgCore>(*m_pItems, *m_pSummary, *m_pList, *m_pList,
                                               *m_services.pMessages);
    m_pCore->SetProgressMeter(m_services.pProgress);

    // Construction: icon 128, then the two settings; a stored value, also an empty one,
    // wins over the default.
    m_hIcon = platform::LoadIconResource(kIcon);
    m_pCore->m_calc.m_strFormula =
        m_services.pSettings->GetProfileString(kSection, kFormulaEntry, kDefaultFormula);
    m_pCore->m_calc.m_strIntensityLimit =
        m_services.pSettings->GetProfileString(kSection, kLimitEntry, kDefaultLimit);

    // The command table.
    const struct {
        int id;
        void (CQuarvexDlg::*handler)();
    } commands[] = {
        {IDC_CALCULATE, &CQuarvexDlg::OnCalculate},
        {IDC_PRINT, &CQuarvexDlg::OnPrint},
        {IDC_COPY_SPEC, &CQuarvexDlg::OnCopySpec},
        {IDC_SAVE_AS, &CQuarvexDlg::OnSaveAs},
        {IDC_COPY_TABLE, &CQuarvexDlg::OnCopyTable},
        {IDC_PRINT_TABLE, &CQuarvexDlg::OnPrintTable},
        {IDC_PRINT_SETUP, &CQuarvexDlg::OnPrintSetup},
        {IDC_HELP_BUTTON, &CQuarvexDlg::OnHelp},
        {IDC_NEUTRAL, &CQuarvexDlg::OnNeutral},
        {IDC_POSITIVE, &CQuarvexDlg::OnPositive},
        {IDC_NEGATIVE, &CQuarvexDlg::OnNegative},
    };
    for (const auto& command : commands) {
        auto* button = Required<QAbstractButton>(m_controls, command.id);
        const int id = command.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
    connect(m_pList->Header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnHeaderItemClick(column); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { OnCommand(IDHELP); });
    auto* workbench = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), this);
    connect(workbench, &QShortcut::activated, this, [this] { OnSpectrumWorkbench(); });

    OnInitDialog();
}

CQuarvexDlg::~CQuarvexDlg() {
    // The workbench first: it stores its settings through this window's services, which go
    // with the members.
    delete m_pWorkbench.data();
    // The members as they stand: after Escape or the close box, what the last calculation
    // or OnOK left in them.
    StoreSettings();
}

void CQuarvexDlg::StoreSettings() {
    m_services.pSettings->WriteProfileString(kSection, kFormulaEntry, m_pCore->m_calc.m_strFormula);
    m_services.pSettings->WriteProfileString(kSection, kLimitEntry,
                                             m_pCore->m_calc.m_strIntensityLimit);
}

void CQuarvexDlg::OnInitDialog() {
    // 1. The members into the edits, with their length limits.
    m_pCore->UpdateData(false);
    // 2. PlotArea: the hidden group box's rectangle in client coordinates.
    const QRect frame = Required<QWidget>(m_controls, IDC_PLOT_FRAME)->geometry();
    m_rcPlotArea = {frame.left(), frame.top(), frame.left() + frame.width(),
                    frame.top() + frame.height()};
    // 3. The results table's columns and numeric columns.
    m_pCore->SetUpResultsTable();
    // 4. The list printer's options.
    LoadPrintOptions();
    // 5. "Help on Quarvex" is in the context menu (contextMenuEvent).
    // 6. The icon, big and small.
    setWindowIcon(m_hIcon);
    // 7. Neutral checked (no command is sent).
    Required<QRadioButton>(m_controls, IDC_NEUTRAL)->setChecked(true);
    // 8. The first calculation runs once the window is shown (showEvent); the focus starts
    //    in the formula entry.
    Required<QLineEdit>(m_controls, IDC_FORMULA)->setFocus(Qt::OtherFocusReason);
}

void CQuarvexDlg::LoadPrintOptions() {
    // The results list, its summary list box and the stored options.
    quarvex::LoadPrintOptions(*m_pListPrinter, *m_services.pSettings, m_pList.get(), m_pList.get(),
                              m_pSummary.get());
}

void CQuarvexDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_bFirstCalculationQueued) {
        m_bFirstCalculationQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { RunFirstCalculation(); }, Qt::QueuedConnection);
    }
}

void CQuarvexDlg::RunFirstCalculation() {
    if (m_bFirstCalculationDone) return;
    m_bBusy = true;
    OnCalculate();
    m_bBusy = false;
    m_bFirstCalculationDone = true;
    FollowInWorkbench();
    emit Initialised();
}

bool CQuarvexDlg::OnCommand(int id) {
    // One command at a time: a calculation keeps the window painted while it runs, and
    // nothing may start inside it.
    if (m_bBusy) return true;
    m_bBusy = true;
    bool known = true;
    switch (id) {
        case IDC_CALCULATE:
            OnCalculate();
            break;
        case IDC_PRINT:
            OnPrint();
            break;
        case IDC_COPY_SPEC:
            OnCopySpec();
            break;
        case IDC_SAVE_AS:
            OnSaveAs();
            break;
        case IDC_COPY_TABLE:
            OnCopyTable();
            break;
        case IDC_PRINT_TABLE:
            OnPrintTable();
            break;
        case IDC_PRINT_SETUP:
            OnPrintSetup();
            break;
        case IDC_NEUTRAL:
            OnNeutral();
            break;
        case IDC_POSITIVE:
            OnPositive();
            break;
        case IDC_NEGATIVE:
            OnNegative();
            break;
        case IDC_HELP_BUTTON:
        case IDHELP:
            OnHelp();
            break;
        case IDOK:
            OnOK();
            break;
        case IDCANCEL:
            reject();  // ends the dialog; the edits are not read
            break;
        default:
            known = false;
    }
    m_bBusy = false;
    if (id == IDC_CALCULATE || id == IDC_NEUTRAL || id == IDC_POSITIVE || id == IDC_NEGATIVE) {
        FollowInWorkbench();
    }
    return known;
}

void CQuarvexDlg::OnSysCommand(unsigned id) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) ShowAboutBox();
}

void CQuarvexDlg::OnCalculate() { m_pCore->OnCalculate(); }
void CQuarvexDlg::OnNeutral() { m_pCore->OnNeutral(); }
void CQuarvexDlg::OnPositive() { m_pCore->OnPositive(); }
void CQuarvexDlg::OnNegative() { m_pCore->OnNegative(); }

void CQuarvexDlg::OnPrint() { PrintSpectrum(*m_pCore, *m_services.pPrintDialogs); }

void CQuarvexDlg::OnCopySpec() {
    if (m_services.pPictureRecorder != nullptr) {
        CopySpectrumPicture(*m_pCore, *m_services.pPictureRecorder, *m_services.pClipboard);
        return;
    }
    // Laid out as a page the size of the screen, in the window's metrics and default font.
    const QScreen* screen = this->screen();
    const QSize screenSize = screen != nullptr ? screen->geometry().size() : size();
    platform::QtPictureRecorder recorder(*this, screenSize);
    CopySpectrumPicture(*m_pCore, recorder, *m_services.pClipboard);
}

void CQuarvexDlg::OnSaveAs() { SaveReportAs(*m_pCore, *m_services.pFileDialogs); }

void CQuarvexDlg::OnCopyTable() { CopyTable(*m_pCore, *m_services.pClipboard); }

void CQuarvexDlg::OnPrintTable() {
    if (!m_pListPrinter->PrintList(true, kListingTitle)) {
        m_services.pMessages->Show(kPrintFailedText, kAppTitle, platform::MessageIcon::None);
    }
}

void CQuarvexDlg::OnPrintSetup() {
    RunPrintSetup(this, *m_pListPrinter, *m_services.pSettings, *m_services.pFontDialogs);
}

void CQuarvexDlg::OnHelp() { ShowAboutBox(); }

void CQuarvexDlg::ShowAboutBox() {
    CAboutMwtDlg about(this);
    about.exec();
}

void CQuarvexDlg::OnOK() {
    m_pCore->UpdateData(true);  // not checked: the members are stored as read
    StoreSettings();
    // The base OnOK: the dialog ends only when the edits can be read.
    if (m_pCore->UpdateData(true)) accept();
}

void CQuarvexDlg::OnHeaderItemClick(int column) {
    if (m_bBusy) return;
    m_bBusy = true;
    long result = 0;
    m_pCore->OnHeaderItemClick(column, &result);
    m_bBusy = false;
}

void CQuarvexDlg::OnSize(int cx, int cy) {
    if (cx == 0 && cy == 0) return;                                 // minimized
    if (m_rcPlotArea.left == 0 && m_rcPlotArea.right == 0) return;  // not yet recorded
    m_rcPlotArea.left = 10;
    m_rcPlotArea.right = cx;
    m_rcPlotArea.bottom = cy - 10;
    if (QTableView* list = m_pList ? m_pList->View() : nullptr) {
        const QRect r = list->geometry();
        list->setGeometry(r.left(), r.top(), cx - r.left(), r.height());
    }
    update();
}

void CQuarvexDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The size the window is shown at first is the template's: the layout stays the
    // template's until the user resizes.
    if (!event->oldSize().isValid()) return;
    OnSize(event->size().width(), event->size().height());
}

void CQuarvexDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    OnPaint();
}

void CQuarvexDlg::OnPaint() {
    // Until the first calculation has run, the plot area stays empty (the table is too).
    if (!m_bFirstCalculationDone || m_rcPlotArea.right <= m_rcPlotArea.left) return;
    QPainter painter(this);
    const QScreen* screen = this->screen();
    const QSize screenSize = screen != nullptr ? screen->geometry().size() : size();
    platform::QtDrawingDevice dc(painter, *this,
                                 platform::DeviceMetrics{screenSize.width(), screenSize.height(),
                                                         logicalDpiX(), logicalDpiY()},
                                 platform::QtDrawingDevice::DefaultFontFor(*this));
    DrawScreenPlot(dc, m_rcPlotArea, m_pCore->PlotSource());
}

void CQuarvexDlg::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier ||
        (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter)) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter presses the focused push button, else it is the OK command.
                if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
                    button->click();
                } else {
                    OnCommand(IDOK);
                }
                return;
            case Qt::Key_Escape:
                OnCommand(IDCANCEL);
                return;
            default:
                break;
        }
    }
    QDialog::keyPressEvent(event);
}

void CQuarvexDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* workbench = menu.addAction(QString::fromLatin1(kWorkbenchMenuText));
    workbench->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(workbench, &QAction::triggered, this, [this] { OnSpectrumWorkbench(); });
    QAction* about = menu.addAction(QStringLiteral("Help on Quarvex"));
    if (menu.exec(event->globalPos()) == about) OnSysCommand(IDM_ABOUTBOX);
}

void CQuarvexDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (pos.x() >= m_rcPlotArea.left && pos.x() < m_rcPlotArea.right &&
        pos.y() >= m_rcPlotArea.top && pos.y() < m_rcPlotArea.bottom) {
        OnSpectrumWorkbench();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

void CQuarvexDlg::OnSpectrumWorkbench() {
    if (!m_pWorkbench) {
        workbench::WorkbenchServices services;
        services.pSettings = m_services.pSettings;
        services.pClipboard = m_services.pClipboard;
        // A child of this window, so that it takes input while this modal window runs.
        m_pWorkbench = new workbench::SpectrumWorkbench(services, this);
        m_pWorkbench->setAttribute(Qt::WA_DeleteOnClose);
        // A formula picked in the workbench's finder: typed into the formula entry and
        // calculated, as the Calculate button would.
        connect(m_pWorkbench, &workbench::SpectrumWorkbench::FormulaChosen, this,
                [this](const QString& formula) {
                    if (m_bBusy) return;
                    Required<QLineEdit>(m_controls, IDC_FORMULA)->setText(formula);
                    OnCommand(IDC_CALCULATE);
                });
    }
    m_pWorkbench->show();
    m_pWorkbench->raise();
    m_pWorkbench->activateWindow();
    FollowInWorkbench();
}

workbench::SpectrumWorkbench* CQuarvexDlg::Workbench() const { return m_pWorkbench.data(); }

void CQuarvexDlg::FollowInWorkbench() {
    if (!m_pWorkbench || !m_bFirstCalculationDone) return;
    m_pWorkbench->FollowMolecule(m_pCore->m_calc.m_strTypedFormula, m_pCore->m_calc.m_nCharge);
}

// ---- CAboutMwtDlg

CAboutMwtDlg::CAboutMwtDlg(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    if (!platform::BuildDialogResource(kAboutDialogTemplate, this, m_controls)) return;
    setFixedSize(size());  // a modal frame, not resizable
    if (auto* ok = m_controls.Item<QPushButton>(IDOK)) {
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        ok->setFocus(Qt::OtherFocusReason);
    }
}

// ---- CQuarvexApp

void CQuarvexApp::SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("quarvex"));
    // The desktop entry the package installs, org.quarvex.Quarvex.desktop: the window's app id
    // on Wayland, so that its taskbar entry shows that entry's name and icon.
    QApplication::setDesktopFileName(QStringLiteral(QUARVEX_APP_ID));
    QApplication::setWindowIcon(platform::LoadIconResource(kIcon));
}

bool CQuarvexApp::InitInstance() {
    // The settings store is the user's INI file of "Tarnveld Software quarvex"
    // (platform/qt/qt_settings_store.h).
    {
        CQuarvexDlg dlg;
        dlg.exec();
    }  // the destructor stores the settings
    return false;
}

}  // namespace quarvex
