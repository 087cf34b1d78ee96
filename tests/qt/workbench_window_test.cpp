// SPDX-License-Identifier: MIT
// The spectrum workbench window offscreen: its controls (ion field, resolution presets and
// custom value, instrument, show/hide switches), the centroid table and its copy text, the
// exports written as files, printing, the progress meter's Cancel, the settings saved and
// restored, and the three ways to open it from the main window, which it then follows.
#include "workbench/qt/workbench_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <string>

#include "app/quarvex_dlg.h"
#include "platform/memory/memory_clipboard.h"
#include "platform/memory/memory_message_boxes.h"
#include "platform/memory/memory_settings.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_settings_store.h"
#include "tests/support/run_cli.h"

namespace quarvex::workbench {
namespace {

using testing::Shell;

// A meter that shows nothing and cancels from its n-th report on (0: never).
class ScriptedProgress final : public platform::ProgressMeter {
  public:
    void Begin() override { ++m_nBegun; }
    bool Report(long long, long long) override {
        return m_nCancelAt == 0 || ++m_nReports < m_nCancelAt;
    }
    void End() override { ++m_nEnded; }
    int m_nCancelAt = 0;
    int m_nReports = 0;
    int m_nBegun = 0;
    int m_nEnded = 0;
};

class WorkbenchWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Open();
    }
    void Open() {
        WorkbenchServices services;
        services.pSettings = &m_settings;
        services.pClipboard = &m_clipboard;
        services.pProgress = &m_progress;
        services.pPrintDialogs = &m_printDialogs;
        services.chooseExportFile = [this](const QString&) { return m_strExportName; };
        services.chooseSpectrumFile = [this] { return m_strSpectrumName; };
        services.clipboardText = [this] { return m_strClipboardText; };
        m_pWindow = std::make_unique<SpectrumWorkbench>(services);
        m_pWindow->show();
    }
    void TypeIon(const QString& text) {
        QLineEdit& ion = m_pWindow->IonEdit();
        ion.setFocus();
        ion.clear();
        QTest::keyClicks(&ion, text);
        QTest::keyClick(&ion, Qt::Key_Return);
    }
    void TypeLabel(const QString& text) {
        QLineEdit& label = m_pWindow->LabelEdit();
        label.setFocus();
        label.clear();
        QTest::keyClicks(&label, text);
        QTest::keyClick(&label, Qt::Key_Return);
    }
    QString Cell(int row, int column) { return m_pWindow->Table().item(row, column)->text(); }

    QTemporaryDir m_dir;
    platform::MemorySettings m_settings;
    platform::MemoryClipboard m_clipboard;
    ScriptedProgress m_progress;
    QString m_strPdf = m_dir.filePath(QStringLiteral("printed.pdf"));
    platform::QtPrintDialogs m_printDialogs{
        nullptr, [this](QPrintDialog& dialog) {
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(m_strPdf);
            return int{QDialog::Accepted};
        }};
    QString m_strExportName;
    QString m_strSpectrumName;
    QString m_strClipboardText;
    std::unique_ptr<SpectrumWorkbench> m_pWindow;
};

TEST_F(WorkbenchWindow, IonFieldResolutionPresetsAndTable) {
    m_pWindow->FollowMolecule("C8H10N4O2", kNeutral);
    EXPECT_EQ(m_pWindow->Core().Composition(), "C8H10N4O2");
    EXPECT_EQ(m_pWindow->Core().IonCharge(), 0);

    TypeIon(QStringLiteral("[M+H]+"));
    EXPECT_EQ(m_pWindow->Core().Composition(), "C8H11N4O2");
    EXPECT_EQ(m_pWindow->Core().IonCharge(), 1);

    // The presets: unit resolution, 10k ... 500k, custom.
    QComboBox& resolution = m_pWindow->ResolutionCombo();
    ASSERT_EQ(resolution.count(), 8);
    EXPECT_EQ(resolution.itemText(1), QStringLiteral("10,000"));
    EXPECT_EQ(resolution.itemText(6), QStringLiteral("500,000"));
    resolution.setCurrentIndex(6);
    EXPECT_EQ(m_pWindow->Core().Resolution(), 500000);
    EXPECT_EQ(m_pWindow->Table().rowCount(),
              static_cast<int>(m_pWindow->Core().Figure().centroids.size()));
    EXPECT_EQ(m_pWindow->Table().horizontalHeaderItem(0)->text(), QStringLiteral("m/z"));
    // The M+1 split: a 15N and a 13C row, m/z to 5 decimals.
    bool n15 = false;
    bool c13 = false;
    for (int row = 0; row < m_pWindow->Table().rowCount(); ++row) {
        n15 = n15 || (Cell(row, 0).startsWith(QStringLiteral("196.084")) &&
                      Cell(row, 3).contains(QStringLiteral("15N")));
        c13 = c13 || (Cell(row, 0).startsWith(QStringLiteral("196.091")) &&
                      Cell(row, 3).contains(QStringLiteral("13C")));
        EXPECT_EQ(Cell(row, 0).size() - Cell(row, 0).indexOf(u'.') - 1, 5);
    }
    EXPECT_TRUE(n15);
    EXPECT_TRUE(c13);

    // Unit resolution lists the unit peaks.
    resolution.setCurrentIndex(0);
    EXPECT_EQ(m_pWindow->Core().Resolution(), 0);
    EXPECT_EQ(m_pWindow->Table().rowCount(),
              static_cast<int>(m_pWindow->Core().Figure().unitSticks.size()));
    EXPECT_FALSE(m_pWindow->CustomEdit().isEnabled());

    // A custom value, and the instrument model with its usual reference m/z.
    resolution.setCurrentIndex(7);
    EXPECT_TRUE(m_pWindow->CustomEdit().isEnabled());
    m_pWindow->CustomEdit().setText(QStringLiteral("75000"));
    emit m_pWindow->CustomEdit().editingFinished();
    EXPECT_EQ(m_pWindow->Core().Resolution(), 75000);
    m_pWindow->InstrumentCombo().setCurrentIndex(2);
    EXPECT_EQ(m_pWindow->Core().Power().instrument, Instrument::FtIcr);
    EXPECT_EQ(m_pWindow->Core().Power().referenceMz, 400);
    m_pWindow->InstrumentCombo().setCurrentIndex(0);
    EXPECT_FALSE(m_pWindow->ReferenceEdit().isEnabled());

    // A bad ion says why and keeps the last one.
    TypeIon(QStringLiteral("[M+H"));
    EXPECT_TRUE(m_pWindow->StatusText().startsWith(QStringLiteral("Ion: ")))
        << m_pWindow->StatusText().toStdString();
    EXPECT_EQ(m_pWindow->Core().IonText(), "[M+H]+");
    // Empty: the molecule of the charge radios again.
    TypeIon(QString());
    EXPECT_EQ(m_pWindow->Core().Composition(), "C8H10N4O2");
}

// The label field beside the ion field: 13C6-glucose as [M+H]+ at m/z 187.09079 (six 13C
// instead of 12C: 6 x 1.00335484 above natural glucose's 181.07066), marked in the table's
// Peak column; a bad label says why in the status line and keeps the last one.
TEST_F(WorkbenchWindow, LabelFieldAndPeakColumn) {
    m_pWindow->FollowMolecule("C6H12O6", kNeutral);
    TypeIon(QStringLiteral("[M+H]+"));
    m_pWindow->ResolutionCombo().setCurrentIndex(0);
    ASSERT_GE(m_pWindow->Table().rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("181.07066"));
    TypeLabel(QStringLiteral(" 13C6"));
    EXPECT_EQ(m_pWindow->LabelEdit().text(), QStringLiteral("13C6"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("187.09079"));
    EXPECT_EQ(m_pWindow->Table().horizontalHeaderItem(2)->text(), QStringLiteral("Peak"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("lightest, monoisotopic, most abundant"));
    EXPECT_TRUE(m_pWindow->StatusText().contains(QStringLiteral("labelled 13C6")))
        << m_pWindow->StatusText().toStdString();

    TypeLabel(QStringLiteral("13C6,"));
    EXPECT_TRUE(m_pWindow->StatusText().startsWith(QStringLiteral("Label: ")))
        << m_pWindow->StatusText().toStdString();
    EXPECT_EQ(m_pWindow->Core().LabelText(), "13C6");
    // a label that does not fit the molecule: the reason, and an empty table
    TypeLabel(QStringLiteral("15N"));
    EXPECT_EQ(m_pWindow->StatusText(), QStringLiteral("label 15N: C6H12O6 has no N"));
    EXPECT_EQ(m_pWindow->Table().rowCount(), 0);
    TypeLabel(QString());
    EXPECT_EQ(Cell(0, 0), QStringLiteral("181.07066"));
}

TEST_F(WorkbenchWindow, CopyTextShowHideSwitchesAndHover) {
    m_pWindow->FollowMolecule("C8H10N4O2", kNeutral);
    TypeIon(QStringLiteral("[M+H]+"));
    m_pWindow->ResolutionCombo().setCurrentIndex(6);
    m_pWindow->OnCopyTable();
    const std::string text = m_clipboard.Data("text/plain");
    EXPECT_EQ(text, m_pWindow->Core().TableText());
    EXPECT_EQ(text.rfind("C8H10N4O2 [M+H]+, R = 500,000 @ m/z 200 (Orbitrap)\n"
                         "m/z\tIntensity (%)\tPeak\tComposition\n",
                         0),
              0u);

    // Hover over the tallest centroid, then with centroids and fine sticks hidden.
    m_pWindow->resize(1000, 700);
    QApplication::processEvents();
    m_pWindow->Plot().repaint();
    const FigureLayout& layout = m_pWindow->Plot().Layout();
    const StickPeak& base = m_pWindow->Core().Figure().centroids.front();
    const QPoint apex(static_cast<int>(std::lround(layout.x.ToPixel(base.mz))),
                      static_cast<int>(std::lround(layout.y.ToPixel(base.intensity))));
    EXPECT_TRUE(m_pWindow->Plot().HoverAt(apex).startsWith(QStringLiteral("m/z 195.087")))
        << m_pWindow->Plot().HoverAt(apex).toStdString();
    m_pWindow->LayerBox(Layer::Centroids).setChecked(false);
    m_pWindow->LayerBox(Layer::Fine).setChecked(false);
    m_pWindow->LayerBox(Layer::Unit).setChecked(false);
    m_pWindow->Plot().repaint();
    EXPECT_EQ(m_pWindow->Plot().HoverAt(apex), QString());
    m_pWindow->LayerBox(Layer::Unit).setChecked(true);
    m_pWindow->Plot().repaint();
    EXPECT_TRUE(m_pWindow->Plot().HoverAt(apex).endsWith(QStringLiteral("(unit resolution)")));
}

TEST_F(WorkbenchWindow, ExportsArePublicationFiles) {
    m_pWindow->FollowMolecule("C8H10N4O2", kNeutral);
    TypeIon(QStringLiteral("[M+H]+"));
    m_pWindow->ResolutionCombo().setCurrentIndex(6);
    ExportSetup setup;
    setup.widthMm = 100;
    setup.heightMm = 60;
    setup.dpi = 150;
    QString error;

    const QString svg = m_dir.filePath(QStringLiteral("view.svg"));
    ASSERT_TRUE(m_pWindow->ExportTo(svg, setup, error)) << error.toStdString();
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    EXPECT_TRUE(svgText.contains("<text"));           // vector text
    EXPECT_TRUE(svgText.contains(", sans-serif\""));  // the face with a generic fallback
    EXPECT_TRUE(svgText.contains("Relative intensity (%)"));

    const QString png = m_dir.filePath(QStringLiteral("view.png"));
    ASSERT_TRUE(m_pWindow->ExportTo(png, setup, error)) << error.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.width(), 591);  // 100 mm at 150 dpi
    EXPECT_EQ(image.height(), 354);
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 150, 0.5);

    // The PDF through the menu's way, with its fonts embedded.
    m_strExportName = m_dir.filePath(QStringLiteral("view.pdf"));
    m_pWindow->LastExportSetup() = setup;
    m_pWindow->OnExport();
    const std::string pdf = m_strExportName.toStdString();
    ASSERT_TRUE(QFile::exists(m_strExportName)) << m_pWindow->StatusText().toStdString();
    EXPECT_NE(Shell("pdfinfo '" + pdf + "'").find("Page size:       283 x 170 pts"),
              std::string::npos)
        << Shell("pdfinfo '" + pdf + "'");
    // Every font embedded: the "emb" column of each font line reads "yes".
    const std::string fonts =
        Shell("pdffonts '" + pdf + "' | tail -n +3 | awk '{print $(NF-4)}' | sort -u");
    EXPECT_EQ(fonts, "yes\n");
    EXPECT_NE(Shell("pdftotext '" + pdf + "' -").find("m/z"), std::string::npos);

    // Bad names and sizes write nothing.
    const struct {
        const char* name;
        const char* file;
        double width;
        int dpi;
    } bad[] = {{"extension", "view.txt", 100, 150},
               {"too_small", "small.png", 10, 150},
               {"too_fine", "fine.png", 100, 5000},
               {"no_directory", "missing/view.svg", 100, 150}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        ExportSetup odd = setup;
        odd.widthMm = b.width;
        odd.dpi = b.dpi;
        const QString path = m_dir.filePath(QString::fromLatin1(b.file));
        EXPECT_FALSE(m_pWindow->ExportTo(path, odd, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(WorkbenchWindow, PrintsTheViewAndCancelsLongWork) {
    m_pWindow->FollowMolecule("C8H10N4O2", kNeutral);
    m_pWindow->OnPrint();
    ASSERT_TRUE(QFile::exists(m_strPdf));
    const std::string text = Shell("pdftotext -raw '" + m_strPdf.toStdString() + "' -");
    EXPECT_NE(text.find("Relative intensity (%)"), std::string::npos) << text;

    // Cancel from the progress meter: nothing is shown, and the status says so.
    m_progress.m_nCancelAt = 1;
    m_pWindow->FollowMolecule("C5000H8000N1400O1500S40", kNeutral);
    EXPECT_TRUE(m_pWindow->Core().Figure().Empty());
    EXPECT_EQ(m_pWindow->StatusText(), QStringLiteral("Cancelled"));
    EXPECT_EQ(m_pWindow->Table().rowCount(), 0);
    EXPECT_EQ(m_progress.m_nBegun, m_progress.m_nEnded);
}

TEST_F(WorkbenchWindow, SettingsAreRememberedInTheirSection) {
    m_pWindow->FollowMolecule("C8H10N4O2", kNeutral);
    TypeIon(QStringLiteral("[M+Na]+"));
    TypeLabel(QStringLiteral("13C3"));
    m_pWindow->ResolutionCombo().setCurrentIndex(4);  // 120,000
    m_pWindow->InstrumentCombo().setCurrentIndex(2);  // FT-ICR
    m_pWindow->LayerBox(Layer::Fine).setChecked(false);
    m_pWindow->LegendBox().setChecked(false);
    const QSize size = m_pWindow->minimumSizeHint().expandedTo(QSize(900, 640)) + QSize(13, 7);
    m_pWindow->setGeometry(40, 50, size.width(), size.height());
    m_pWindow.reset();  // closing stores them
    EXPECT_EQ(m_settings.GetProfileString("Spectrum Workbench", "Resolution", ""), "120000");
    EXPECT_EQ(m_settings.GetProfileString("Spectrum Workbench", "Instrument", ""), "fticr");
    EXPECT_EQ(m_settings.GetProfileString("Spectrum Workbench", "Label", ""), "13C3");

    Open();
    EXPECT_EQ(m_pWindow->IonEdit().text(), QStringLiteral("[M+Na]+"));
    EXPECT_EQ(m_pWindow->LabelEdit().text(), QStringLiteral("13C3"));
    EXPECT_EQ(m_pWindow->Core().LabelText(), "13C3");
    EXPECT_EQ(m_pWindow->ResolutionCombo().currentIndex(), 4);
    EXPECT_EQ(m_pWindow->InstrumentCombo().currentIndex(), 2);
    EXPECT_EQ(m_pWindow->ReferenceEdit().text(), QStringLiteral("400"));
    EXPECT_FALSE(m_pWindow->LayerBox(Layer::Fine).isChecked());
    EXPECT_TRUE(m_pWindow->LayerBox(Layer::Profile).isChecked());
    EXPECT_FALSE(m_pWindow->LegendBox().isChecked());
    EXPECT_EQ(m_pWindow->size(), size);
    EXPECT_EQ(m_pWindow->Core().Resolution(), 120000);

    // In the settings file: a section of its own beside the main window's.
    const QString ini = m_dir.filePath(QStringLiteral("quarvex.ini"));
    {
        platform::QtSettingsStore store(ini);
        store.WriteProfileString("ISO", "Formula", "C6H6");
        WorkbenchSettings settings;
        settings.resolution = 240000;
        settings.Save(store);
    }
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("[ISO]\nFormula=C6H6"));
    EXPECT_TRUE(content.contains("[Spectrum%20Workbench]"));
    EXPECT_TRUE(content.contains("Resolution=240000"));
    platform::QtSettingsStore reread(ini);
    WorkbenchSettings settings;
    settings.Load(reread);
    EXPECT_EQ(settings.resolution, 240000);
}

// The main window opens the workbench three ways and is otherwise unchanged; the workbench
// follows its formula and charge.
class MainWindowOpens : public ::testing::Test {
  protected:
    void SetUp() override {
        m_settings.WriteProfileString("ISO", "Formula", "C8H10N4O2");
        QuarvexServices services;
        services.pSettings = &m_settings;
        services.pMessages = &m_messages;
        m_pDlg = std::make_unique<CQuarvexDlg>(services);
        m_pDlg->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_pDlg->Initialized(); }, 5000));
        ASSERT_EQ(m_pDlg->Workbench(), nullptr);
    }
    void TearDown() override { m_pDlg.reset(); }
    void ExpectOpenOn(const char* molecule) {
        ASSERT_NE(m_pDlg->Workbench(), nullptr);
        EXPECT_TRUE(m_pDlg->Workbench()->isVisible());
        EXPECT_EQ(m_pDlg->Workbench()->Core().Molecule(), molecule);
    }

    platform::MemorySettings m_settings;
    platform::MemoryMessageBoxes m_messages;
    std::unique_ptr<CQuarvexDlg> m_pDlg;
};

TEST_F(MainWindowOpens, WithTheShortcut) {
    QTest::keyClick(m_pDlg.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectOpenOn("C8H10N4O2");
    // It follows a new calculation and the charge radios.
    m_pDlg->Core().m_calc.m_strFormula = "C6H12O6";
    m_pDlg->Core().UpdateData(false);
    m_pDlg->OnCommand(IDC_CALCULATE);
    EXPECT_EQ(m_pDlg->Workbench()->Core().Molecule(), "C6H12O6");
    m_pDlg->OnCommand(IDC_POSITIVE);
    EXPECT_EQ(m_pDlg->Workbench()->Core().Charge(), kPositive);
    EXPECT_EQ(m_pDlg->Workbench()->Core().IonCharge(), 1);
    // Opening again raises the same window.
    SpectrumWorkbench* first = m_pDlg->Workbench();
    m_pDlg->OnSpectrumWorkbench();
    EXPECT_EQ(m_pDlg->Workbench(), first);
    // Closing the main window closes the workbench, which stores its settings.
    first->ResolutionCombo().setCurrentIndex(2);
    m_pDlg.reset();
    EXPECT_EQ(m_settings.GetProfileString("Spectrum Workbench", "Resolution", ""), "30000");
}

TEST_F(MainWindowOpens, WithADoubleClickOnThePlot) {
    const platform::Rect& plot = m_pDlg->PlotArea();
    // Outside the plot nothing opens.
    QTest::mouseDClick(m_pDlg.get(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(plot.left + 5, plot.top - 30));
    EXPECT_EQ(m_pDlg->Workbench(), nullptr);
    QTest::mouseDClick(m_pDlg.get(), Qt::LeftButton, Qt::NoModifier,
                       QPoint((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2));
    ExpectOpenOn("C8H10N4O2");
}

TEST_F(MainWindowOpens, FromTheContextMenuBesideHelp) {
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) items << action->text();
        menu->actions().front()->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            m_pDlg->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(m_pDlg.get(), &event);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Spectrum Workbench..."),
                                  QStringLiteral("Help on Quarvex")}));
    ExpectOpenOn("C8H10N4O2");
}

// A measured caffeine [M+H]+ (its own centroids at R = 60,000, 1 ppm high) pasted, opened
// from a file, dropped, scored against caffeine and a wrong candidate, exported as a mirror
// plot, and cleared.
TEST_F(WorkbenchWindow, MeasuredSpectrumPastedOpenedScoredAndCleared) {
    m_pWindow->FollowMolecule("C8H10N4O2", kNeutral);
    TypeIon(QStringLiteral("[M+H]+"));
    m_pWindow->ResolutionCombo().setCurrentIndex(3);  // 60,000
    QString peaks;
    for (const StickPeak& p : m_pWindow->Core().Figure().centroids) {
        peaks += QString::number(p.mz * (1 + 1e-6), 'f', 6) + QLatin1Char('\t') +
                 QString::number(p.intensity * 1000, 'f', 1) + QLatin1Char('\n');
    }
    // Ctrl+Shift+V pastes.
    m_strClipboardText = peaks;
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    QTest::keyClick(&m_pWindow->Plot(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(m_pWindow->Core().HasMeasured());
    EXPECT_TRUE(m_pWindow->ScoreText().startsWith(QStringLiteral("Score 0.9")))
        << m_pWindow->ScoreText().toStdString();
    EXPECT_EQ(m_pWindow->StatusText(), m_pWindow->ScoreText());
    EXPECT_TRUE(m_pWindow->PeakErrorText().startsWith(
        QStringLiteral("m/z 195.08765  100.00 %  measured 100.00 %  +1.0 ppm")))
        << m_pWindow->PeakErrorText().toStdString();
    EXPECT_FALSE(m_pWindow->Core().Figure().measured.empty());

    // Bad text keeps the spectrum and says why.
    m_strClipboardText = QStringLiteral("no peaks here");
    EXPECT_FALSE(m_pWindow->OnPasteSpectrum());
    EXPECT_TRUE(m_pWindow->Core().HasMeasured());

    // A wrong candidate typed into the list scores low; choosing caffeine again scores high.
    QComboBox& candidates = m_pWindow->CandidateCombo();
    candidates.setFocus();
    candidates.lineEdit()->clear();
    QTest::keyClicks(candidates.lineEdit(), QStringLiteral("C7H10N6O"));
    QTest::keyClick(candidates.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(m_pWindow->Core().Molecule(), "C7H10N6O");
    EXPECT_EQ(candidates.count(), 2);
    ASSERT_NE(m_pWindow->Core().Comparison(), nullptr);
    EXPECT_LT(m_pWindow->Core().Comparison()->score, 0.5);
    emit candidates.textActivated(QStringLiteral("C8H10N4O2"));
    EXPECT_EQ(m_pWindow->Core().Molecule(), "C8H10N4O2");
    EXPECT_GT(m_pWindow->Core().Comparison()->score, 0.95);

    // The export draws the mirror plot.
    const QString svg = m_dir.filePath(QStringLiteral("mirror.svg"));
    ExportSetup setup;
    setup.widthMm = 200;
    setup.heightMm = 120;
    setup.dpi = 96;
    QString error;
    ASSERT_TRUE(m_pWindow->ExportTo(svg, setup, error)) << error.toStdString();
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("#009e73"));
    EXPECT_TRUE(bytes.contains("score 0.9"));

    // Clear, then the same peaks from a file through the button, and by a drop.
    m_pWindow->OnClearSpectrum();
    EXPECT_FALSE(m_pWindow->Core().HasMeasured());
    EXPECT_TRUE(m_pWindow->ScoreText().isEmpty());
    EXPECT_TRUE(m_pWindow->Core().Figure().measured.empty());
    const QString path = m_dir.filePath(QStringLiteral("caffeine.txt"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(peaks.toUtf8());
    }
    m_strSpectrumName = path;
    m_pWindow->OnOpenSpectrum();
    EXPECT_TRUE(m_pWindow->ScoreText().contains(QStringLiteral("against caffeine.txt")));
    m_pWindow->OnClearSpectrum();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pWindow.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pWindow.get(), &drop);
    EXPECT_TRUE(m_pWindow->Core().HasMeasured());
    // A file that cannot be read says so and changes nothing.
    EXPECT_FALSE(m_pWindow->OpenSpectrum(m_dir.filePath(QStringLiteral("missing.csv"))));
    EXPECT_TRUE(m_pWindow->StatusText().contains(QStringLiteral("missing.csv")));
    EXPECT_TRUE(m_pWindow->Core().HasMeasured());
}

}  // namespace
}  // namespace quarvex::workbench
