// SPDX-License-Identifier: MIT
// The workbench's formula finder panel offscreen: caffeine found first, a measured peak
// clicked in the plot searched (a drag still pans), the ranking by the pasted spectrum,
// a selected formula shown against it, bad fields and a cut search told in the panel with no
// rows, the settings kept, and a double-click calculating the formula in the real main window
// while the workbench keeps showing the ion.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/calculation_display.h"
#include "app/dialog_ids.h"
#include "app/quarvex_dlg.h"
#include "platform/memory/memory_clipboard.h"
#include "platform/memory/memory_message_boxes.h"
#include "platform/memory/memory_settings.h"
#include "platform/qt/qt_list_view.h"
#include "tests/app/window_fixture.h"
#include "workbench/qt/workbench_window.h"

namespace quarvex::workbench {
namespace {

constexpr const char* kEightElements = "C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3";

// Types into a field of the panel as a user would; Enter starts the search.
void Type(QLineEdit& edit, const QString& text, bool enter = false) {
    edit.setFocus();
    edit.selectAll();
    if (text.isEmpty()) {
        edit.clear();
    } else {
        QTest::keyClicks(&edit, text);
    }
    if (enter) QTest::keyClick(&edit, Qt::Key_Return);
}

// Waits for the search started (by Enter, a click or Find()) to deliver its rows.
bool WaitForRows(FormulaFinderPanel& panel, QSignalSpy& finished) {
    if (!panel.Searching()) return true;
    return finished.wait(10000);
}

QString Cell(FormulaFinderPanel& panel, int row, int column) {
    const QAbstractItemModel* model = panel.Table().model();
    return model->data(model->index(row, column)).toString();
}

// Chooses a row as the mouse does.
void ClickRow(FormulaFinderPanel& panel, int row, bool twice = false) {
    QTableView& table = panel.Table();
    const QPoint at = table.visualRect(table.model()->index(row, 0)).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at);
}

class FinderPanel : public ::testing::Test {
  protected:
    void SetUp() override { Open(); }
    void Open() {
        WorkbenchServices services;
        services.pSettings = &m_settings;
        services.pClipboard = &m_clipboard;
        services.clipboardText = [this] { return m_strClipboardText; };
        m_pWindow = std::make_unique<SpectrumWorkbench>(services);
        m_pWindow->resize(1200, 720);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        m_pWindow->FollowMolecule("C8H10N4O2", kNeutral);
    }
    FormulaFinderPanel& Panel() { return m_pWindow->Finder(); }
    // Caffeine [M+H]+ measured: its centroids at R = 60,000 @ 200 (Orbitrap), 1 ppm high.
    void PasteCaffeine() {
        m_pWindow->IonEdit().setText(QStringLiteral("[M+H]+"));
        emit m_pWindow->IonEdit().editingFinished();
        m_pWindow->ResolutionCombo().setCurrentIndex(3);  // 60,000
        m_strClipboardText.clear();
        for (const StickPeak& p : m_pWindow->Core().Figure().centroids) {
            m_strClipboardText += QString::number(p.mz * (1 + 1e-6), 'f', 6) + QLatin1Char('\t') +
                                  QString::number(p.intensity * 1000, 'f', 1) + QLatin1Char('\n');
        }
        ASSERT_TRUE(m_pWindow->OnPasteSpectrum());
    }

    platform::MemorySettings m_settings;
    platform::MemoryClipboard m_clipboard;
    QString m_strClipboardText;
    std::unique_ptr<SpectrumWorkbench> m_pWindow;
};

TEST_F(FinderPanel, FindsCaffeineFirstAndShowsTheSelectedFormula) {
    FormulaFinderPanel& panel = Panel();
    // The workbench shows the neutral molecule: the finder starts with [M+H]+ and the
    // engine's default ranges.
    EXPECT_EQ(panel.IonEdit().text(), QStringLiteral("[M+H]+"));
    EXPECT_EQ(panel.RangesEdit().text().toStdString(), kDefaultRanges);
    EXPECT_EQ(panel.ToleranceEdit().text(), QStringLiteral("5"));
    EXPECT_EQ(panel.UnitCombo().currentText(), QStringLiteral("ppm"));
    EXPECT_TRUE(panel.RuleBox(kRuleSenior).isChecked());

    QSignalSpy finished(&panel, &FormulaFinderPanel::SearchFinished);
    Type(panel.RangesEdit(), QString::fromLatin1(kEightElements));
    Type(panel.MzEdit(), QStringLiteral("195.0877"), true);
    ASSERT_TRUE(WaitForRows(panel, finished));
    ASSERT_FALSE(panel.MessageIsError()) << panel.MessageText().toStdString();
    const int rows = panel.Table().model()->rowCount();
    ASSERT_GE(rows, 2);
    EXPECT_EQ(panel.MessageText(),
              QStringLiteral("m/z 195.0877 as [M+H]+, within 5 ppm: %1 formulas").arg(rows));
    // Ranked by mass error alone: no score columns.
    EXPECT_EQ(panel.Table().model()->columnCount(), 5);
    const QStringList first = {Cell(panel, 0, 0), Cell(panel, 0, 1), Cell(panel, 0, 2),
                               Cell(panel, 0, 3), Cell(panel, 0, 4)};
    EXPECT_EQ(first, (QStringList{"C8H10N4O2", "[M+H]+", "195.087652", "0.25", "6.0"}));

    // Selecting another formula shows it as the ion, in the plot and the candidate list.
    const QString second = Cell(panel, 1, 0);
    ClickRow(panel, 1);
    EXPECT_EQ(m_pWindow->Core().Molecule(), second.toStdString());
    EXPECT_EQ(m_pWindow->Core().IonText(), "[M+H]+");
    EXPECT_EQ(m_pWindow->IonEdit().text(), QStringLiteral("[M+H]+"));
    EXPECT_EQ(m_pWindow->Core().IonCharge(), 1);
    EXPECT_FALSE(m_pWindow->Core().Figure().centroids.empty());
    EXPECT_EQ(m_pWindow->Core().Figure().title.rfind(second.toStdString() + " [M+H]+", 0), 0u)
        << m_pWindow->Core().Figure().title;
    EXPECT_GE(m_pWindow->CandidateCombo().findText(second), 0);
    // The arrow keys move through the rows as well.
    QTest::keyClick(&panel.Table(), Qt::Key_Up);
    EXPECT_EQ(m_pWindow->Core().Molecule(), "C8H10N4O2");
}

TEST_F(FinderPanel, AMeasuredPeakClickedIsSearchedAndRankedByTheSpectrum) {
    PasteCaffeine();
    FormulaFinderPanel& panel = Panel();
    PlotWidget& plot = m_pWindow->Plot();
    plot.repaint();
    const FigureData& figure = m_pWindow->Core().Figure();
    ASSERT_FALSE(figure.measured.empty());
    const StickPeak& peak = figure.measured.front();  // the monoisotopic peak, the tallest
    const auto pointOn = [&] {
        plot.repaint();
        return QPoint(static_cast<int>(std::lround(plot.Layout().x.ToPixel(peak.mz))),
                      static_cast<int>(std::lround(plot.Layout().y.ToPixel(-peak.intensity / 2))));
    };

    // Zoomed in, a drag starting on the peak pans and searches nothing.
    plot.View().ZoomAround(peak.mz, 0.5);
    QPoint at = pointOn();
    const Range before = plot.View().X();
    const auto send = [&plot](QEvent::Type type, QPoint point, Qt::MouseButton button,
                              Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(point), plot.mapToGlobal(QPointF(point)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&plot, &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(plot.View().X() == before);
    EXPECT_TRUE(panel.MzEdit().text().isEmpty());
    // Double-click still shows everything.
    QTest::mouseDClick(&plot, Qt::LeftButton, {}, QPoint(plot.width() / 2, 20));
    EXPECT_TRUE(plot.View().IsHome());
    at = pointOn();

    // A click fills the m/z (5 decimals), brings the finder forward and searches.
    QSignalSpy finished(&panel, &FormulaFinderPanel::SearchFinished);
    QTest::mouseClick(&plot, Qt::LeftButton, {}, at);
    EXPECT_EQ(panel.MzEdit().text(), QString::number(peak.mz, 'f', 5));
    EXPECT_EQ(m_pWindow->SideTabs().currentWidget(), &panel);
    ASSERT_TRUE(WaitForRows(panel, finished));
    ASSERT_FALSE(panel.MessageIsError()) << panel.MessageText().toStdString();
    // The default ranges: by mass C6H16FN2PSi would come first; the pattern puts caffeine
    // first, with the Pattern and Score columns of --find --compare.
    EXPECT_TRUE(panel.MessageText().endsWith(
        QStringLiteral("ranked by the pattern of pasted peaks at R = 60,000 @ m/z 200 (Orbitrap)")))
        << panel.MessageText().toStdString();
    ASSERT_EQ(panel.Table().model()->columnCount(), 7);
    EXPECT_EQ(Cell(panel, 0, 0), QStringLiteral("C8H10N4O2"));
    EXPECT_EQ(Cell(panel, 0, 6), QString::number(panel.Candidates().front().score, 'f', 3));
    // Judged among every candidate's window (wider than its own): 0.83.
    EXPECT_GT(panel.Candidates().front().patternScore, 0.8);

    // Selecting a wrong formula puts its pattern against the spectrum: a mirror plot that
    // scores low; caffeine again scores high.
    const int last = panel.Table().model()->rowCount() - 1;
    ASSERT_GT(last, 0);
    const QString wrong = Cell(panel, last, 0);
    ClickRow(panel, last);
    EXPECT_EQ(m_pWindow->Core().Molecule(), wrong.toStdString());
    EXPECT_FALSE(m_pWindow->Core().Figure().measured.empty());
    ASSERT_NE(m_pWindow->Core().Comparison(), nullptr);
    EXPECT_LT(m_pWindow->Core().Comparison()->score, 0.8);
    ClickRow(panel, 0);
    EXPECT_EQ(m_pWindow->Core().Molecule(), "C8H10N4O2");
    EXPECT_FALSE(m_pWindow->Core().Figure().measured.empty());
    EXPECT_GT(m_pWindow->Core().Comparison()->score, 0.95);
    // The plot scores the formula on its own window, the row among every candidate's (whose
    // union holds more measured peaks): the plot's score is at least the row's.
    EXPECT_GE(m_pWindow->Core().Comparison()->score + 5e-4, Cell(panel, 0, 5).toDouble());
}

TEST_F(FinderPanel, BadFieldsAndCutSearchesAreToldWithNoRows) {
    FormulaFinderPanel& panel = Panel();
    QSignalSpy finished(&panel, &FormulaFinderPanel::SearchFinished);
    struct Case {
        const char* name;
        const char* mz;
        const char* ion;
        const char* tolerance;
        const char* ranges;
        const char* message;  // nullptr: a search that runs and is cut
    };
    const Case cases[] = {
        {"mz_text", "abc", "[M+H]+", "5", kEightElements, "m/z: 'abc' is not a number"},
        {"mz_empty", "", "[M+H]+", "5", kEightElements,
         "m/z: type the measured m/z, or click a measured peak"},
        {"ion", "195.0877", "[M+Xq]+", "5", kEightElements,
         "Ion: 'Xq' in the ion is not an element"},
        {"ranges", "195.0877", "[M+H]+", "5", "C5-2 H0-10",
         "Ranges: 'C5-2' is empty: 5 is above 2"},
        {"tolerance_absurd", "195.0877", "[M+H]+", "5000", kEightElements,
         "Tolerance: '5000' is above 1000 ppm"},
        {"tolerance_negative", "195.0877", "[M+H]+", "-2", kEightElements,
         "Tolerance: '-2' is negative"},
        {"cut", "600", "[M+H]+", "1000", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows from a good search first: a bad one must clear them.
        Type(panel.IonEdit(), QStringLiteral("[M+H]+"));
        Type(panel.ToleranceEdit(), QStringLiteral("5"));
        Type(panel.RangesEdit(), QString::fromLatin1(kEightElements));
        Type(panel.MzEdit(), QStringLiteral("195.0877"), true);
        ASSERT_TRUE(WaitForRows(panel, finished));
        ASSERT_GT(panel.Table().model()->rowCount(), 0);

        Type(panel.IonEdit(), QString::fromLatin1(c.ion));
        Type(panel.ToleranceEdit(), QString::fromLatin1(c.tolerance));
        Type(panel.RangesEdit(), QString::fromLatin1(c.ranges));
        Type(panel.MzEdit(), QString::fromLatin1(c.mz));
        const bool started = panel.Find();
        EXPECT_EQ(started, c.message == nullptr);
        ASSERT_TRUE(WaitForRows(panel, finished));
        EXPECT_TRUE(panel.MessageIsError());
        if (c.message) {
            EXPECT_EQ(panel.MessageText().toStdString(), c.message);
        } else {
            EXPECT_EQ(panel.MessageText().toStdString(),
                      "more than 1000000 formulas before the rules; the search was cut and nothing "
                      "is listed: "
                      "narrow the ranges or the tolerance");
        }
        EXPECT_EQ(panel.Table().model()->rowCount(), 0);
        EXPECT_TRUE(panel.Candidates().empty());
    }
    // The workbench still shows its molecule.
    EXPECT_EQ(m_pWindow->Core().Molecule(), "C8H10N4O2");
}

TEST_F(FinderPanel, RemembersToleranceRangesAndRules) {
    FormulaFinderPanel& panel = Panel();
    Type(panel.ToleranceEdit(), QStringLiteral("2.5"));
    panel.UnitCombo().setCurrentIndex(1);
    Type(panel.RangesEdit(), QStringLiteral("C0-30 H0-60 N0-5 O0-10"));
    panel.RuleBox(kRuleSenior).setChecked(false);
    Type(panel.RdbeEdit(), QStringLiteral("-0.5-20"));
    m_pWindow.reset();  // closing stores the settings
    const auto stored = [this](const char* entry) {
        return m_settings.GetProfileString(kSettingsSection, entry, "(none)");
    };
    EXPECT_EQ(stored("FinderTolerance"), "2.5");
    EXPECT_EQ(stored("FinderUnit"), "mDa");
    EXPECT_EQ(stored("FinderRanges"), "C0-30 H0-60 N0-5 O0-10");
    EXPECT_EQ(stored("FinderRules"), "rdbe,lewis,ratios");
    EXPECT_EQ(stored("FinderRdbe"), "-0.5-20");

    Open();
    FormulaFinderPanel& again = Panel();
    EXPECT_EQ(again.ToleranceEdit().text(), QStringLiteral("2.5"));
    EXPECT_EQ(again.UnitCombo().currentText(), QStringLiteral("mDa"));
    EXPECT_EQ(again.RangesEdit().text(), QStringLiteral("C0-30 H0-60 N0-5 O0-10"));
    EXPECT_FALSE(again.RuleBox(kRuleSenior).isChecked());
    EXPECT_TRUE(again.RuleBox(kRuleLewis).isChecked());
    EXPECT_EQ(again.RdbeEdit().text(), QStringLiteral("-0.5-20"));
    // A field that cannot be read keeps the value stored before.
    Type(again.ToleranceEdit(), QStringLiteral("lots"));
    m_pWindow.reset();
    EXPECT_EQ(stored("FinderTolerance"), "2.5");
}

// As a user first meets the finder: the window at its usual size (no saved geometry:
// 1100 x 680), a real MassBank record pasted (C15H18N4O7S [M-H]-, a SCIEX QTOF) and its
// tallest peak searched. Every column of the ranked list lies within the table's viewport,
// Pattern and Score, by which it is ranked, among them; none is narrower than its texts and
// nothing is to be scrolled sideways.
TEST(FinderPanelAtDefaultSize, EveryColumnShowsWithoutScrolling) {
    std::ifstream file(std::string(QUARVEX_REAL_SPECTRA_DIR) + "/MSBNK-MSSJ-MSJ02548.txt");
    std::stringstream record;
    record << file.rdbuf();
    ASSERT_FALSE(record.str().empty());
    platform::MemorySettings settings;
    platform::MemoryClipboard clipboard;
    WorkbenchServices services;
    services.pSettings = &settings;
    services.pClipboard = &clipboard;
    const QString text = QString::fromStdString(record.str());
    services.clipboardText = [text] { return text; };
    SpectrumWorkbench window(services);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(1100, 680));
    window.FollowMolecule("C15H18N4O7S", kNeutral);
    window.IonEdit().setText(QStringLiteral("[M-H]-"));
    emit window.IonEdit().editingFinished();
    ASSERT_TRUE(window.OnPasteSpectrum());

    FormulaFinderPanel& panel = window.Finder();
    window.SideTabs().setCurrentWidget(&panel);
    QSignalSpy finished(&panel, &FormulaFinderPanel::SearchFinished);
    Type(panel.IonEdit(), QStringLiteral("[M-H]-"));
    Type(panel.MzEdit(), QStringLiteral("397.0820"), true);
    ASSERT_TRUE(WaitForRows(panel, finished));
    ASSERT_FALSE(panel.MessageIsError()) << panel.MessageText().toStdString();
    QTableView& table = panel.Table();
    ASSERT_EQ(table.model()->columnCount(), 7);
    ASSERT_GT(table.model()->rowCount(), 10);
    QCoreApplication::processEvents();

    const QHeaderView& header = *table.horizontalHeader();
    const int viewport = table.viewport()->width();
    for (int c = 0; c < table.model()->columnCount(); ++c) {
        const QString name = table.model()->headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(name.toStdString());
        const int left = header.sectionViewportPosition(c);
        EXPECT_GE(left, 0);
        EXPECT_LE(left + header.sectionSize(c), viewport);
        int widest = 0;
        for (int r = 0; r < table.model()->rowCount(); ++r) {
            widest = std::max(widest, table.sizeHintForIndex(table.model()->index(r, c)).width());
        }
        EXPECT_GE(header.sectionSize(c), widest);
        EXPECT_GE(header.sectionSize(c), header.sectionSizeHint(c));
    }
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);

    // In a narrower window the columns that rank the list stay in view beside the formulas.
    window.resize(900, 680);
    QCoreApplication::processEvents();
    for (const char* name : {"Score", "Pattern"}) {
        SCOPED_TRACE(name);
        int c = 0;
        while (c < 7 && table.model()->headerData(c, Qt::Horizontal).toString() != name) ++c;
        ASSERT_LT(c, 7);
        EXPECT_GE(header.sectionViewportPosition(c), 0);
        EXPECT_LE(header.sectionViewportPosition(c) + header.sectionSize(c),
                  table.viewport()->width());
    }
}

// Through the real main window: a double-click on a formula types M into the formula entry
// and calculates it there; the workbench keeps showing the ion.
TEST(FinderPanelInMainWindow, DoubleClickCalculatesTheFormulaInTheMainWindow) {
    platform::MemorySettings settings;
    platform::MemoryMessageBoxes messages;
    settings.WriteProfileString("ISO", "Formula", "C6H12O6");
    QuarvexServices services;
    services.pSettings = &settings;
    services.pMessages = &messages;
    auto dlg = std::make_unique<CQuarvexDlg>(services);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->Initialized(); }, 5000));
    dlg->OnSpectrumWorkbench();
    SpectrumWorkbench* workbench = dlg->Workbench();
    ASSERT_NE(workbench, nullptr);
    EXPECT_EQ(workbench->Core().Molecule(), "C6H12O6");

    FormulaFinderPanel& panel = workbench->Finder();
    QSignalSpy finished(&panel, &FormulaFinderPanel::SearchFinished);
    Type(panel.RangesEdit(), QString::fromLatin1(kEightElements));
    Type(panel.MzEdit(), QStringLiteral("195.0877"), true);
    ASSERT_TRUE(WaitForRows(panel, finished));
    ASSERT_EQ(Cell(panel, 0, 0), QStringLiteral("C8H10N4O2"));
    ClickRow(panel, 0, true);

    auto* formula = dlg->Controls().Item<QLineEdit>(IDC_FORMULA);
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->text(), QStringLiteral("C8H10N4O2"));
    EXPECT_EQ(dlg->Core().m_calc.m_strTypedFormula, "C8H10N4O2");
    // The main window's results are caffeine's, as if typed and calculated there.
    testing::Window reference;
    reference.Calculate("C8H10N4O2");
    auto* mono = dlg->Controls().Item<QWidget>(IDC_MONOISOTOPIC);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->property("text").toString().toStdString(),
              reference.items.Text(IDC_MONOISOTOPIC));
    EXPECT_EQ(dlg->ResultsList().GetItemCount(), reference.list.GetItemCount());
    EXPECT_TRUE(messages.Messages().empty());
    // The workbench shows the ion it was found as.
    EXPECT_EQ(workbench->Core().Molecule(), "C8H10N4O2");
    EXPECT_EQ(workbench->Core().IonText(), "[M+H]+");
    EXPECT_EQ(workbench->Core().Composition(), "C8H11N4O2");
    dlg.reset();
}

}  // namespace
}  // namespace quarvex::workbench
