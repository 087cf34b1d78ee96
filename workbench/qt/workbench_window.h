// SPDX-License-Identifier: MIT
// The spectrum workbench window on Qt Widgets: the controls in front of WorkbenchCore and the
// plot widget in front of DrawFigure. It follows the main window's molecule and charge
// (FollowMolecule), keeps its own ion and label fields and resolving power, and remembers
// its settings in the section "Spectrum Workbench" of the settings file.
//
// Mouse and keys on the plot: wheel zooms around the cursor; drag pans; right-drag (or
// Ctrl+drag) zooms to the band; double-click or Home shows everything; + and - zoom about
// the middle; hovering near a peak shows its m/z, intensity and composition; a click (no
// drag) on a measured peak of the mirror plot searches its formula in the finder panel.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/clipboard.h"
#include "platform/printer.h"
#include "platform/progress.h"
#include "platform/settings_store.h"
#include "workbench/qt/figure_export.h"
#include "workbench/qt/finder_panel.h"
#include "workbench/workbench_core.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRubberBand;
class QTableWidget;
class QTabWidget;

namespace quarvex::workbench {

class PlotWidget final : public QWidget {
    Q_OBJECT
  public:
    explicit PlotWidget(QWidget* parent = nullptr);

    // The data to draw (owned by the caller, alive while shown). `keepView`: the m/z range
    // stays where it is when it still lies within the new data (a change of resolving
    // power); otherwise the plot shows everything.
    void SetFigure(const FigureData* figure, bool keepView);
    void SetLayers(const FigureLayers& layers);
    PlotView& View() { return m_view; }
    const FigureLayout& Layout() const { return m_layout; }
    // The hover text at a point of the widget ("" for none), as the mouse would show it.
    QString HoverAt(const QPoint& point) const;

  signals:
    void HoverChanged(const QString& text);
    // The m/z range shown changed (zoom, pan, home, new data).
    void ViewChanged();
    // A left click that did not drag, on a measured peak of a mirror plot: its m/z.
    void MeasuredPeakClicked(double mz);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    const FigureData* m_pData = nullptr;
    FigureLayers m_layers;
    PlotView m_view;
    Range m_drawn{0, 0};  // the range of the last paint
    FigureLayout m_layout;
    enum class Drag { None, Pan, Band } m_drag = Drag::None;
    QPoint m_ptPress;
    double m_fPressLo = 0;
    double m_fPressHi = 0;
    QRubberBand* m_pBand = nullptr;
};

struct WorkbenchServices {
    platform::SettingsStore* pSettings = nullptr;     // required
    platform::Clipboard* pClipboard = nullptr;        // null: the system clipboard
    platform::ProgressMeter* pProgress = nullptr;     // null: a progress dialog over the window
    platform::PrintDialogs* pPrintDialogs = nullptr;  // null: Qt's print dialog
    // Asks for the export file name, starting from `proposed`; empty when cancelled. Null:
    // Qt's save dialog.
    std::function<QString(const QString& proposed)> chooseExportFile;
    // Asks for a measured spectrum to open; empty when cancelled. Null: Qt's open dialog.
    std::function<QString()> chooseSpectrumFile;
    // The clipboard's text for Paste spectrum. Null: the system clipboard's.
    std::function<QString()> clipboardText;
};

class SpectrumWorkbench final : public QWidget {
    Q_OBJECT
  public:
    explicit SpectrumWorkbench(const WorkbenchServices& services, QWidget* parent = nullptr);
    ~SpectrumWorkbench() override;

    // The main window's molecule as typed and its charge radio; recalculates when either
    // changed.
    void FollowMolecule(const std::string& formula, ChargeState charge);
    // Calculates again with the controls as they are; false when it failed or was cancelled
    // (the message is in the status line).
    bool Recalculate();

    // Writes the current view to `path` (format from its extension) at `setup`'s size and dpi.
    bool ExportTo(const QString& path, ExportSetup setup, QString& error);
    // Export...: the size and dpi, then the file name; the message box on failure.
    void OnExport();
    void OnPrint();
    void OnCopyTable();
    void SaveSettings();
    // The measured spectrum (mirrored against the pattern, scored): Open spectrum... (a file
    // dialog, or a file dropped on the window), Paste spectrum (Ctrl+Shift+V), Clear
    // spectrum. False, with the message in the status line, when it cannot be read.
    bool OpenSpectrum(const QString& path);
    void OnOpenSpectrum();
    bool OnPasteSpectrum();
    void OnClearSpectrum();
    // The candidate list: the formulas typed into it and the main window's molecule; choosing
    // one shows it against the measured spectrum.
    QComboBox& CandidateCombo() { return *m_pCandidates; }
    QString ScoreText() const;
    QString PeakErrorText() const;

    // The formula finder panel, a tab beside the centroid table. Selecting one of its
    // formulas shows it (as the ion searched) against the measured spectrum, as a formula of
    // the candidate list does; double-clicking one also emits FormulaChosen.
    FormulaFinderPanel& Finder() { return *m_pFinder; }
    QTabWidget& SideTabs() { return *m_pSideTabs; }
    // Shows `formula` as `ion` ("" for the molecule of the charge radios): the ion field
    // takes `ion`, the candidate list the formula.
    void ShowCandidate(const QString& formula, const QString& ion);

    WorkbenchCore& Core() { return m_core; }
    PlotWidget& Plot() { return *m_pPlot; }
    QLineEdit& IonEdit() { return *m_pIon; }
    QLineEdit& LabelEdit() { return *m_pLabel; }
    QComboBox& ResolutionCombo() { return *m_pResolution; }
    QLineEdit& CustomEdit() { return *m_pCustom; }
    QLineEdit& ReferenceEdit() { return *m_pReference; }
    QComboBox& InstrumentCombo() { return *m_pInstrument; }
    QLineEdit& RangeEdit() { return *m_pRange; }
    QCheckBox& LayerBox(Layer layer);
    QCheckBox& LegendBox() { return *m_pLegend; }
    QTableWidget& Table() { return *m_pTable; }
    QString StatusText() const;
    ExportSetup& LastExportSetup() { return m_exportSetup; }

  signals:
    // The neutral formula M the user picked in the finder (double-click): the main window
    // connects it to its formula entry and calculates it.
    void FormulaChosen(const QString& formula);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    void ApplySettings();
    void ReadResolutionControls();
    void OnLayersChanged();
    void FillTable();
    void SetStatus(const QString& text);
    void ShowComparison();
    void AddCandidate(const QString& formula);

    WorkbenchServices m_services;
    std::unique_ptr<platform::Clipboard> m_pOwnClipboard;
    std::unique_ptr<platform::ProgressMeter> m_pOwnProgress;
    std::unique_ptr<platform::PrintDialogs> m_pOwnPrintDialogs;

    WorkbenchCore m_core;
    WorkbenchSettings m_settings;
    ExportSetup m_exportSetup;
    bool m_bFollowed = false;
    bool m_bApplying = false;

    QLabel* m_pMolecule = nullptr;
    QLineEdit* m_pIon = nullptr;
    QLineEdit* m_pLabel = nullptr;
    QComboBox* m_pResolution = nullptr;
    QLineEdit* m_pCustom = nullptr;
    QLineEdit* m_pReference = nullptr;
    QComboBox* m_pInstrument = nullptr;
    QCheckBox* m_pLayers[4] = {};
    QCheckBox* m_pLegend = nullptr;
    QLineEdit* m_pRange = nullptr;
    PlotWidget* m_pPlot = nullptr;
    QTableWidget* m_pTable = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pHover = nullptr;
    QComboBox* m_pCandidates = nullptr;
    QLabel* m_pScore = nullptr;
    QLabel* m_pPeakErrors = nullptr;
    QTabWidget* m_pSideTabs = nullptr;
    FormulaFinderPanel* m_pFinder = nullptr;
};

}  // namespace quarvex::workbench
