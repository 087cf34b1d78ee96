// SPDX-License-Identifier: MIT
#include "workbench/qt/workbench_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QSaveFile>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_drawing_device.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/qt_progress_meter.h"

namespace quarvex::workbench {

namespace {

constexpr int kHoverRadius = 6;       // pixels
constexpr double kWheelFactor = 0.8;  // span per wheel notch (120 units) towards the cursor
constexpr int kUnitIndex = 0;
constexpr int kCustomIndex = 1 + static_cast<int>(std::size(kResolutionPresets));
constexpr int kClickSlop = 3;  // pixels a press may move and still be a click
const char* const kMouseHint =
    "Wheel: zoom  -  drag: pan  -  right-drag: zoom to band  -  double-click or Home: show all";

QString Grouped(double r) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(std::llround(r)));
}

}  // namespace

// ---- PlotWidget

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 220);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QString());
}

void PlotWidget::SetFigure(const FigureData* figure, bool keepView) {
    const Range before = m_view.X();
    const bool wasHome = m_view.IsHome();
    m_pData = figure;
    m_view.SetHome(figure ? figure->HomeRange() : Range{0, 1});
    if (keepView && !wasHome && before.lo >= m_view.Home().lo - before.Span() &&
        before.hi <= m_view.Home().hi + before.Span()) {
        m_view.SetX(before);
    }
    update();
}

void PlotWidget::SetLayers(const FigureLayers& layers) {
    m_layers = layers;
    update();
}

void PlotWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    static const FigureData kEmpty;
    platform::QtDrawingDevice dc(painter, *this, platform::DeviceMetrics::Of(*this),
                                 platform::QtDrawingDevice::DefaultFontFor(*this));
    m_layout = DrawFigure(dc, {0, 0, width(), height()}, m_pData ? *m_pData : kEmpty, m_layers,
                          m_view.X());
    if (!(m_view.X() == m_drawn)) {
        m_drawn = m_view.X();
        emit ViewChanged();
    }
}

QString PlotWidget::HoverAt(const QPoint& point) const {
    if (!m_pData) return {};
    HoverHit hit;
    if (!HitTest(m_layout, *m_pData, m_layers, point.x(), point.y(), kHoverRadius, hit)) return {};
    return QString::fromStdString(hit.text);
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || m_layout.frame.Width() <= 0) return;
    const double anchor = m_layout.x.ToValue(event->position().x());
    m_view.ZoomAround(anchor, std::pow(kWheelFactor, notches));
    update();
    event->accept();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
    m_ptPress = event->pos();
    m_fPressLo = m_view.X().lo;
    m_fPressHi = m_view.X().hi;
    const bool band =
        event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    if (band) {
        m_drag = Drag::Band;
        if (!m_pBand) m_pBand = new QRubberBand(QRubberBand::Rectangle, this);
        m_pBand->setGeometry(QRect(m_ptPress, QSize(1, m_layout.frame.Height())));
        m_pBand->show();
    } else if (event->button() == Qt::LeftButton) {
        m_drag = Drag::Pan;
        setCursor(Qt::ClosedHandCursor);
    }
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    if (m_drag == Drag::Pan) {
        // The m/z under the press point follows the mouse.
        const double perPixel = (m_fPressHi - m_fPressLo) / std::max(1, m_layout.frame.Width() - 1);
        m_view.SetX({m_fPressLo, m_fPressHi});
        m_view.Pan(-(pos.x() - m_ptPress.x()) * perPixel);
        update();
        return;
    }
    if (m_drag == Drag::Band) {
        const int left = std::min(pos.x(), m_ptPress.x());
        m_pBand->setGeometry(QRect(left, m_layout.frame.top, std::abs(pos.x() - m_ptPress.x()) + 1,
                                   m_layout.frame.Height()));
        return;
    }
    const QString text = HoverAt(pos);
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(mapToGlobal(pos), text, this);
    }
    emit HoverChanged(text);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag == Drag::Pan && event->button() == Qt::LeftButton &&
        (event->pos() - m_ptPress).manhattanLength() <= kClickSlop && m_pData != nullptr) {
        // A click, not a pan: on a measured peak it asks for that peak's formula.
        HoverHit hit;
        if (HitTest(m_layout, *m_pData, m_layers, event->pos().x(), event->pos().y(), kHoverRadius,
                    hit) &&
            hit.layer == Layer::Measured && hit.index < m_pData->measured.size()) {
            const double mz = m_pData->measured[hit.index].mz;
            m_drag = Drag::None;
            unsetCursor();
            emit MeasuredPeakClicked(mz);
            return;
        }
    }
    if (m_drag == Drag::Band) {
        m_pBand->hide();
        // A band of a few pixels is a click, not a zoom.
        if (std::abs(event->pos().x() - m_ptPress.x()) >= 4) {
            m_view.ZoomTo(m_layout.x.ToValue(m_ptPress.x()), m_layout.x.ToValue(event->pos().x()));
        }
        update();
    }
    m_drag = Drag::None;
    unsetCursor();
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent*) {
    m_view.ShowHome();
    update();
}

void PlotWidget::keyPressEvent(QKeyEvent* event) {
    const Range x = m_view.X();
    switch (event->key()) {
        case Qt::Key_Home:
            m_view.ShowHome();
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            m_view.ZoomAround((x.lo + x.hi) / 2, kWheelFactor);
            break;
        case Qt::Key_Minus:
            m_view.ZoomAround((x.lo + x.hi) / 2, 1 / kWheelFactor);
            break;
        case Qt::Key_Left:
            m_view.Pan(-x.Span() / 10);
            break;
        case Qt::Key_Right:
            m_view.Pan(x.Span() / 10);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    update();
}

void PlotWidget::leaveEvent(QEvent*) { emit HoverChanged(QString()); }

// ---- SpectrumWorkbench

SpectrumWorkbench::SpectrumWorkbench(const WorkbenchServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_services(services) {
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
    setWindowTitle(QStringLiteral("Spectrum Workbench - Quarvex"));
    BuildControls();
    if (m_services.pSettings) m_settings.Load(*m_services.pSettings);
    ApplySettings();
    m_pPlot->setFocus(Qt::OtherFocusReason);  // the keys of the plot work at once
    if (!m_settings.geometry.empty()) {
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(m_settings.geometry)));
    } else {
        resize(1100, 680);
    }
}

SpectrumWorkbench::~SpectrumWorkbench() {
    SaveSettings();
    // The base destructor closes the window, and a line edit losing the focus then reports
    // editingFinished; this object's handlers must not run once its members are gone.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void SpectrumWorkbench::BuildControls() {
    auto* top = new QHBoxLayout;
    m_pMolecule = new QLabel(this);
    m_pMolecule->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(new QLabel(QStringLiteral("Molecule:"), this));
    top->addWidget(m_pMolecule, 1);
    auto* ionLabel = new QLabel(QStringLiteral("&Ion:"), this);
    m_pIon = new QLineEdit(this);
    m_pIon->setPlaceholderText(QStringLiteral("none: the molecule"));
    m_pIon->setToolTip(QStringLiteral(
        "An ion as quarvex-cli --ion writes it: [M+H]+, [M+Na]+, [M+2H]2+, [M-H]-, [2M+NH4]+.\n"
        "Empty: the neutral molecule or the radical ion of the main window's charge radios."));
    m_pIon->setMinimumWidth(140);
    ionLabel->setBuddy(m_pIon);
    top->addWidget(ionLabel);
    top->addWidget(m_pIon);

    auto* resolutionLabel = new QLabel(QStringLiteral("&Resolution:"), this);
    m_pResolution = new QComboBox(this);
    m_pResolution->addItem(QStringLiteral("Unit resolution"));
    for (const double r : kResolutionPresets) m_pResolution->addItem(Grouped(r));
    m_pResolution->addItem(QStringLiteral("Custom"));
    resolutionLabel->setBuddy(m_pResolution);
    m_pCustom = new QLineEdit(this);
    m_pCustom->setValidator(new QDoubleValidator(1, 1e8, 0, m_pCustom));
    m_pCustom->setPlaceholderText(QStringLiteral("R"));
    m_pCustom->setMaximumWidth(90);
    m_pReference = new QLineEdit(this);
    m_pReference->setValidator(new QDoubleValidator(1, 1e6, 3, m_pReference));
    m_pReference->setMaximumWidth(60);
    m_pReference->setToolTip(
        QStringLiteral("The m/z at which R is given (Orbitrap 200, FT-ICR 400)"));
    m_pInstrument = new QComboBox(this);
    for (const Instrument instrument : kInstruments) {  // in the order of Instrument's values
        const std::string_view name = InstrumentDisplayName(instrument);
        m_pInstrument->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    m_pInstrument->setToolTip(QStringLiteral(
        "How R changes with m/z: TOF constant, Orbitrap R0 sqrt(m0/m), FT-ICR R0 m0/m"));
    top->addWidget(resolutionLabel);
    top->addWidget(m_pResolution);
    top->addWidget(m_pCustom);
    top->addWidget(new QLabel(QStringLiteral("@ m/z"), this));
    top->addWidget(m_pReference);
    top->addWidget(m_pInstrument);

    auto* second = new QHBoxLayout;
    const char* names[] = {"&Unit sticks", "&Fine structure", "&Profile", "&Centroids"};
    for (int i = 0; i < 4; ++i) {
        m_pLayers[i] = new QCheckBox(QString::fromLatin1(names[i]), this);
        second->addWidget(m_pLayers[i]);
        connect(m_pLayers[i], &QCheckBox::toggled, this, [this] { OnLayersChanged(); });
    }
    m_pLegend = new QCheckBox(QStringLiteral("&Legend"), this);
    second->addWidget(m_pLegend);
    connect(m_pLegend, &QCheckBox::toggled, this, [this] { OnLayersChanged(); });
    second->addStretch(1);
    auto* rangeLabel = new QLabel(QStringLiteral("&View m/z:"), this);
    m_pRange = new QLineEdit(this);
    m_pRange->setToolTip(
        QStringLiteral("The m/z range shown; type one (\"196.08 - 196.10\") and press Enter"));
    m_pRange->setMinimumWidth(160);
    rangeLabel->setBuddy(m_pRange);
    second->addWidget(rangeLabel);
    second->addWidget(m_pRange);
    connect(m_pRange, &QLineEdit::editingFinished, this, [this] {
        Range range;
        if (ParseMzRange(m_pRange->text().toStdString(), range)) {
            m_pPlot->View().ZoomTo(range.lo, range.hi);
            m_pPlot->update();
        } else {
            SetStatus(QStringLiteral("View: two m/z values, as in 196.08 - 196.10"));
        }
    });
    const struct {
        const char* text;
        const char* tip;
        void (SpectrumWorkbench::*handler)();
    } buttons[] = {
        {"Show &all", "Show the whole pattern (Home, or double-click on the plot)", nullptr},
        {"C&opy table", "Copy the centroid table as text (Ctrl+C)",
         &SpectrumWorkbench::OnCopyTable},
        {"&Export...", "Export the current view as SVG, PNG or PDF (Ctrl+E)",
         &SpectrumWorkbench::OnExport},
        {"Pri&nt...", "Print the current view (Ctrl+P)", &SpectrumWorkbench::OnPrint},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setAutoDefault(false);
        second->addWidget(button);
        if (b.handler) {
            connect(button, &QPushButton::clicked, this, b.handler);
        } else {
            connect(button, &QPushButton::clicked, this, [this] {
                m_pPlot->View().ShowHome();
                m_pPlot->update();
            });
        }
    }

    // The measured spectrum and the candidates.
    auto* third = new QHBoxLayout;
    const struct {
        const char* text;
        const char* tip;
        void (SpectrumWorkbench::*handler)();
    } spectrumButtons[] = {
        {"Open &spectrum...",
         "Open a measured spectrum (peak list, MassBank record, mzML) to compare; "
         "or drop its file on the window",
         &SpectrumWorkbench::OnOpenSpectrum},
        {"Paste spectru&m", "Paste a copied peak list: m/z and intensity a line (Ctrl+Shift+V)",
         nullptr},
        {"Clear spec&trum", "Show the pattern alone again", &SpectrumWorkbench::OnClearSpectrum},
    };
    for (const auto& b : spectrumButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setAutoDefault(false);
        third->addWidget(button);
        if (b.handler) {
            connect(button, &QPushButton::clicked, this, b.handler);
        } else {
            connect(button, &QPushButton::clicked, this, [this] { OnPasteSpectrum(); });
        }
    }
    auto* candidatesLabel = new QLabel(QStringLiteral("Candi&date:"), this);
    m_pCandidates = new QComboBox(this);
    m_pCandidates->setEditable(true);
    m_pCandidates->setInsertPolicy(QComboBox::InsertAtBottom);
    m_pCandidates->setMinimumContentsLength(16);
    m_pCandidates->setToolTip(
        QStringLiteral("Type a formula and press Enter to add it; choose one to compare it"));
    candidatesLabel->setBuddy(m_pCandidates);
    third->addWidget(candidatesLabel);
    third->addWidget(m_pCandidates);
    m_pScore = new QLabel(this);
    m_pScore->setTextInteractionFlags(Qt::TextSelectableByMouse);
    third->addWidget(m_pScore, 1);
    connect(m_pCandidates, &QComboBox::textActivated, this, [this](const QString& text) {
        const QString formula = text.trimmed();
        if (formula.isEmpty()) return;
        AddCandidate(formula);
        m_core.SetMolecule(formula.toStdString(), m_core.Charge());
        m_pMolecule->setText(formula);
        Recalculate();
    });
    setAcceptDrops(true);

    m_pPlot = new PlotWidget(this);
    m_pTable = new QTableWidget(0, 3, this);
    m_pTable->setHorizontalHeaderLabels(
        {QStringLiteral("m/z"), QStringLiteral("Intensity (%)"), QStringLiteral("Composition")});
    m_pTable->verticalHeader()->setVisible(false);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->setWordWrap(false);
    m_pTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTable->setMinimumWidth(340);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_pPlot);
    m_pPeakErrors = new QLabel(this);
    m_pPeakErrors->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pPeakErrors->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pPeakErrors->setVisible(false);
    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(m_pTable, 1);
    sideLayout->addWidget(m_pPeakErrors);
    // The finder is a tab beside the table, so that the plot stays in view while its
    // formulas are tried against the spectrum.
    m_pFinder = new FormulaFinderPanel(
        [this] {
            return FinderContext{m_core.Measured(), m_core.MeasuredName(), m_core.Power()};
        },
        this);
    m_pSideTabs = new QTabWidget(this);
    m_pSideTabs->addTab(side, QStringLiteral("Centroids"));
    m_pSideTabs->addTab(m_pFinder, QStringLiteral("Formula finder"));
    m_pSideTabs->setTabToolTip(1, QStringLiteral("From a measured m/z to its formulas (Ctrl+F); "
                                                 "a click on a measured peak fills the m/z"));
    splitter->addWidget(m_pSideTabs);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    // Room for the finder's seven columns beside the plot at the window's usual 1100 pixels:
    // with a real record's candidates (formulas of 16 characters) they take 484 pixels.
    splitter->setSizes({560, 540});

    m_pStatus = new QLabel(this);
    m_pHover = new QLabel(this);
    m_pHover->setText(QString::fromLatin1(kMouseHint));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pStatus, 1);
    bottom->addWidget(m_pHover);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addLayout(third);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    connect(m_pPlot, &PlotWidget::ViewChanged, this, [this] {
        if (!m_pRange->hasFocus())
            m_pRange->setText(QString::fromStdString(MzRangeText(m_pPlot->View().X())));
    });
    connect(m_pPlot, &PlotWidget::HoverChanged, this, [this](const QString& text) {
        m_pHover->setText(text.isEmpty() ? QString::fromLatin1(kMouseHint) : text);
    });
    connect(m_pPlot, &PlotWidget::MeasuredPeakClicked, this, [this](double mz) {
        m_pFinder->SetMz(mz);
        m_pSideTabs->setCurrentWidget(m_pFinder);
        m_pFinder->Find();
    });
    connect(m_pFinder, &FormulaFinderPanel::CandidateSelected, this,
            &SpectrumWorkbench::ShowCandidate);
    connect(m_pFinder, &FormulaFinderPanel::CandidateChosen, this,
            [this](const QString& formula, const QString& ion) {
                ShowCandidate(formula, ion);
                emit FormulaChosen(formula);
            });
    connect(m_pIon, &QLineEdit::editingFinished, this, [this] {
        if (m_bApplying) return;
        if (QString::fromStdString(m_core.IonText()) == m_pIon->text().trimmed()) return;
        std::string error;
        if (!m_core.SetIonText(m_pIon->text().toStdString(), error)) {
            SetStatus(QStringLiteral("Ion: ") + QString::fromStdString(error));
            return;
        }
        m_settings.ion = m_core.IonText();
        m_pIon->setText(QString::fromStdString(m_core.IonText()));
        // The finder searches the ion shown unless told otherwise.
        if (!m_core.IonText().empty()) m_pFinder->SetIonText(m_pIon->text());
        Recalculate();
    });
    connect(m_pResolution, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_pCustom->setEnabled(index == kCustomIndex);
        if (!m_bApplying) {
            ReadResolutionControls();
            Recalculate();
        }
    });
    connect(m_pCustom, &QLineEdit::editingFinished, this, [this] {
        if (m_bApplying || m_pResolution->currentIndex() != kCustomIndex) return;
        ReadResolutionControls();
        Recalculate();
    });
    connect(m_pReference, &QLineEdit::editingFinished, this, [this] {
        if (m_bApplying) return;
        ReadResolutionControls();
        Recalculate();
    });
    connect(m_pInstrument, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_pReference->setEnabled(index != 0);
        if (m_bApplying) return;
        // The usual reference of the model: 200 for an Orbitrap, 400 for an FT-ICR.
        const Instrument instrument = static_cast<Instrument>(std::clamp(index, 0, 2));
        m_pReference->setText(QString::number(DefaultReferenceMz(instrument), 'g', 10));
        ReadResolutionControls();
        Recalculate();
    });

    const struct {
        QKeySequence keys;
        void (SpectrumWorkbench::*handler)();
    } shortcuts[] = {
        {QKeySequence::Copy, &SpectrumWorkbench::OnCopyTable},
        {QKeySequence(Qt::CTRL | Qt::Key_E), &SpectrumWorkbench::OnExport},
        {QKeySequence::Print, &SpectrumWorkbench::OnPrint},
    };
    for (const auto& s : shortcuts) {
        auto* shortcut = new QShortcut(s.keys, this);
        connect(shortcut, &QShortcut::activated, this, s.handler);
    }
    auto* paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), this);
    connect(paste, &QShortcut::activated, this, [this] { OnPasteSpectrum(); });
    auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this);
    connect(home, &QShortcut::activated, this, [this] {
        m_pPlot->View().ShowHome();
        m_pPlot->update();
    });
    auto* range = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(range, &QShortcut::activated, this, [this] {
        m_pRange->setFocus(Qt::ShortcutFocusReason);
        m_pRange->selectAll();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_pSideTabs->setCurrentWidget(m_pFinder);
        m_pFinder->MzEdit().setFocus(Qt::ShortcutFocusReason);
        m_pFinder->MzEdit().selectAll();
    });
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void SpectrumWorkbench::ApplySettings() {
    m_bApplying = true;
    std::string error;
    if (!m_core.SetIonText(m_settings.ion, error)) m_settings.ion.clear();
    m_pIon->setText(QString::fromStdString(m_core.IonText()));
    int index = kCustomIndex;
    if (m_settings.resolution == 0) index = kUnitIndex;
    for (size_t i = 0; i < std::size(kResolutionPresets); ++i) {
        if (m_settings.resolution == kResolutionPresets[i]) index = static_cast<int>(i) + 1;
    }
    m_pResolution->setCurrentIndex(index);
    m_pCustom->setEnabled(index == kCustomIndex);
    m_pCustom->setText(m_settings.resolution > 0 ? QString::number(m_settings.resolution, 'g', 10)
                                                 : QString());
    m_pInstrument->setCurrentIndex(static_cast<int>(m_settings.instrument));
    m_pReference->setEnabled(m_settings.instrument != Instrument::Tof);
    m_pReference->setText(QString::number(m_settings.referenceMz, 'g', 10));
    const bool shown[] = {m_settings.layers.bUnit, m_settings.layers.bFine,
                          m_settings.layers.bProfile, m_settings.layers.bCentroids};
    for (int i = 0; i < 4; ++i) m_pLayers[i]->setChecked(shown[i]);
    m_pLegend->setChecked(m_settings.layers.bLegend);
    m_core.SetResolution(m_settings.resolution, m_settings.referenceMz, m_settings.instrument);
    m_pPlot->SetLayers(m_settings.layers);
    m_pFinder->SetSettings(m_settings.finder);
    m_pFinder->SetIonText(m_core.IonText().empty() ? QString::fromLatin1(kFinderDefaultIon)
                                                   : QString::fromStdString(m_core.IonText()));
    m_bApplying = false;
}

void SpectrumWorkbench::ReadResolutionControls() {
    const int index = m_pResolution->currentIndex();
    double r = 0;
    if (index >= 1 && index < kCustomIndex) r = kResolutionPresets[index - 1];
    bool ok = true;
    if (index == kCustomIndex) {
        r = m_pCustom->text().toDouble(&ok);
        if (!ok || !(r > 0) || r > 1e8) {
            SetStatus(QStringLiteral("Resolution: a number above 0 and at most 100,000,000"));
            r = m_core.Resolution();
        }
    }
    const Instrument instrument =
        static_cast<Instrument>(std::clamp(m_pInstrument->currentIndex(), 0, 2));
    double reference = m_pReference->text().toDouble(&ok);
    if (!ok || !(reference > 0)) reference = DefaultReferenceMz(instrument);
    m_core.SetResolution(r, reference, instrument);
    m_settings.resolution = m_core.Resolution();
    m_settings.referenceMz = reference;
    m_settings.instrument = instrument;
}

QCheckBox& SpectrumWorkbench::LayerBox(Layer layer) { return *m_pLayers[static_cast<int>(layer)]; }

void SpectrumWorkbench::OnLayersChanged() {
    if (m_bApplying) return;
    m_settings.layers.bUnit = m_pLayers[0]->isChecked();
    m_settings.layers.bFine = m_pLayers[1]->isChecked();
    m_settings.layers.bProfile = m_pLayers[2]->isChecked();
    m_settings.layers.bCentroids = m_pLayers[3]->isChecked();
    m_settings.layers.bLegend = m_pLegend->isChecked();
    m_pPlot->SetLayers(m_settings.layers);
}

void SpectrumWorkbench::FollowMolecule(const std::string& formula, ChargeState charge) {
    if (m_bFollowed && formula == m_core.Molecule() && charge == m_core.Charge()) return;
    m_bFollowed = true;
    m_core.SetMolecule(formula, charge);
    static const char* const kCharges[] = {"Negative: radical anion", "Neutral",
                                           "Positive: radical cation"};
    m_pMolecule->setText(QString::fromStdString(formula) + QStringLiteral("  (") +
                         QString::fromLatin1(kCharges[std::clamp(charge + 1, 0, 2)]) +
                         QStringLiteral(")"));
    AddCandidate(QString::fromStdString(formula));
    Recalculate();
}

void SpectrumWorkbench::ShowCandidate(const QString& formula, const QString& ion) {
    if (formula.isEmpty()) return;
    std::string error;
    if (ion.toStdString() != m_core.IonText() && m_core.SetIonText(ion.toStdString(), error)) {
        m_settings.ion = m_core.IonText();
        const QSignalBlocker blocker(m_pIon);
        m_pIon->setText(QString::fromStdString(m_core.IonText()));
    }
    AddCandidate(formula);
    m_core.SetMolecule(formula.toStdString(), m_core.Charge());
    m_pMolecule->setText(formula);
    Recalculate();
}

void SpectrumWorkbench::AddCandidate(const QString& formula) {
    int index = m_pCandidates->findText(formula);
    if (index < 0) {
        m_pCandidates->addItem(formula);
        index = m_pCandidates->count() - 1;
    }
    const QSignalBlocker blocker(m_pCandidates);
    m_pCandidates->setCurrentIndex(index);
}

bool SpectrumWorkbench::OpenSpectrum(const QString& path) {
    std::string error;
    if (!m_core.OpenMeasuredFile(path.toStdString(), error)) {
        SetStatus(QString::fromStdString(error));
        return false;
    }
    m_pPlot->SetFigure(&m_core.Figure(), false);
    ShowComparison();
    return true;
}

void SpectrumWorkbench::OnOpenSpectrum() {
    const QString path =
        m_services.chooseSpectrumFile
            ? m_services.chooseSpectrumFile()
            : QFileDialog::getOpenFileName(
                  this, QStringLiteral("Open a measured spectrum"), QString(),
                  QStringLiteral("Spectra (*.txt *.csv *.tsv *.mzML *.mzml);;All files (*)"));
    if (!path.isEmpty()) OpenSpectrum(path);
}

bool SpectrumWorkbench::OnPasteSpectrum() {
    const QString text =
        m_services.clipboardText ? m_services.clipboardText() : QApplication::clipboard()->text();
    std::string error;
    if (!m_core.PasteMeasured(text.toStdString(), error)) {
        SetStatus(QString::fromStdString(error));
        return false;
    }
    m_pPlot->SetFigure(&m_core.Figure(), false);
    ShowComparison();
    return true;
}

void SpectrumWorkbench::OnClearSpectrum() {
    m_core.ClearMeasured();
    m_pPlot->SetFigure(&m_core.Figure(), false);
    ShowComparison();
    SetStatus(QString::fromStdString(m_core.Figure().title));
}

void SpectrumWorkbench::ShowComparison() {
    m_pScore->setText(ScoreText());
    const QString errors = PeakErrorText();
    m_pPeakErrors->setText(errors);
    m_pPeakErrors->setVisible(!errors.isEmpty());
    if (m_core.HasMeasured()) SetStatus(ScoreText());
}

QString SpectrumWorkbench::ScoreText() const {
    return QString::fromStdString(m_core.ComparisonText());
}

QString SpectrumWorkbench::PeakErrorText() const {
    QStringList lines;
    for (const std::string& line : m_core.PeakErrorLines()) lines << QString::fromStdString(line);
    return lines.join(QLatin1Char('\n'));
}

void SpectrumWorkbench::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void SpectrumWorkbench::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().front().isLocalFile()) return;
    event->acceptProposedAction();
    OpenSpectrum(mime->urls().front().toLocalFile());
}

bool SpectrumWorkbench::Recalculate() {
    const std::string oldComposition = m_core.Composition();
    const int oldCharge = m_core.IonCharge();
    platform::ProgressMeter& meter = *m_services.pProgress;
    meter.Begin();
    QElapsedTimer sinceReport;
    const WorkProgress progress = [&](double fraction) {
        // The meter is asked at the first report and then at most every 20 ms: the engine
        // reports more often.
        if (sinceReport.isValid() && sinceReport.elapsed() < 20) return true;
        sinceReport.start();
        return meter.Report(static_cast<long long>(std::clamp(fraction, 0.0, 1.0) * 1000), 1000);
    };
    std::string message;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const WorkOutcome outcome = m_core.Calculate(progress, message);
    QApplication::restoreOverrideCursor();
    meter.End();
    // The view stays where it was when only the resolving power changed.
    const bool sameIon = oldComposition == m_core.Composition() && oldCharge == m_core.IonCharge();
    m_pPlot->SetFigure(&m_core.Figure(), sameIon && outcome == WorkOutcome::Done);
    FillTable();
    SetStatus(QString::fromStdString(
        outcome == WorkOutcome::Done && message.empty() ? m_core.Figure().title : message));
    if (outcome == WorkOutcome::Done && message.empty()) {
        ShowComparison();
    } else {
        m_pScore->setText(ScoreText());
    }
    return outcome == WorkOutcome::Done;
}

void SpectrumWorkbench::FillTable() {
    const std::vector<WorkbenchCore::TableRow> rows = m_core.TableRows();
    m_pTable->setHorizontalHeaderItem(
        0, new QTableWidgetItem(m_core.IonCharge() == 0 ? QStringLiteral("Mass (Da)")
                                                        : QStringLiteral("m/z")));
    m_pTable->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const WorkbenchCore::TableRow& row = rows[static_cast<size_t>(i)];
        const QString cells[] = {QString::fromStdString(row.mz),
                                 QString::fromStdString(row.intensity),
                                 QString::fromStdString(row.composition)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c < 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 2) item->setToolTip(cells[c]);
            m_pTable->setItem(i, c, item);
        }
    }
    m_pTable->resizeColumnsToContents();
}

void SpectrumWorkbench::SetStatus(const QString& text) { m_pStatus->setText(text); }

QString SpectrumWorkbench::StatusText() const { return m_pStatus->text(); }

void SpectrumWorkbench::OnCopyTable() {
    const std::string text = m_core.TableText();
    m_services.pClipboard->SetData({{"text/plain", text}});
    SetStatus(
        QStringLiteral("The table is on the clipboard (%1 rows)").arg(m_core.TableRows().size()));
}

bool SpectrumWorkbench::ExportTo(const QString& path, ExportSetup setup, QString& error) {
    if (!ExportFormatOf(path, setup.format)) {
        error = QStringLiteral("The file name must end in .svg, .png or .pdf.");
        return false;
    }
    error = CheckExportSetup(setup);
    if (!error.isEmpty()) return false;
    QByteArray bytes;
    QString drawError;
    if (!ExportFigure(m_core.Figure(), m_settings.layers, m_pPlot->View().X(), setup, bytes,
                      drawError)) {
        error = drawError;
        return false;
    }
    // Written whole or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

void SpectrumWorkbench::OnExport() {
    // Size and resolution first.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Export the view"));
    auto* form = new QFormLayout(&dialog);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    auto* dpi = new QSpinBox(&dialog);
    width->setRange(20, 1000);
    height->setRange(20, 1000);
    dpi->setRange(50, 1200);
    width->setSuffix(QStringLiteral(" mm"));
    height->setSuffix(QStringLiteral(" mm"));
    dpi->setSuffix(QStringLiteral(" dpi"));
    width->setValue(static_cast<int>(std::lround(m_exportSetup.widthMm)));
    height->setValue(static_cast<int>(std::lround(m_exportSetup.heightMm)));
    dpi->setValue(m_exportSetup.dpi);
    form->addRow(QStringLiteral("Width:"), width);
    form->addRow(QStringLiteral("Height:"), height);
    form->addRow(QStringLiteral("Resolution:"), dpi);
    form->addRow(new QLabel(QStringLiteral("The format follows the file name: .svg, .png or .pdf"),
                            &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (!m_services.chooseExportFile && dialog.exec() != QDialog::Accepted) return;
    if (!m_services.chooseExportFile) {
        m_exportSetup.widthMm = width->value();
        m_exportSetup.heightMm = height->value();
        m_exportSetup.dpi = dpi->value();
    }

    const QString proposed = QString::fromStdString(m_core.Molecule()) + QStringLiteral(".pdf");
    QString path;
    if (m_services.chooseExportFile) {
        path = m_services.chooseExportFile(proposed);
    } else {
        path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Export the view"), proposed,
                                         QStringLiteral("PDF (*.pdf);;SVG (*.svg);;PNG (*.png)"));
    }
    if (path.isEmpty()) return;
    QString error;
    if (ExportTo(path, m_exportSetup, error)) {
        SetStatus(QStringLiteral("Exported to ") + path);
    } else {
        SetStatus(error);
        if (!m_services.chooseExportFile)
            QMessageBox::warning(this, QStringLiteral("Export"), error);
    }
}

void SpectrumWorkbench::OnPrint() {
    platform::DevMode mode{true, platform::DevMode::kLandscape};
    platform::PrintDialogRequest request;
    request.ownedByMainWindow = true;
    request.pDevMode = &mode;
    request.noSelection = true;
    request.noPageNumbers = true;
    std::unique_ptr<platform::PrinterDevice> printer;
    if (m_services.pPrintDialogs->ShowPrintDialog(request, printer) !=
            platform::PrintDialogResult::Printer ||
        !printer) {
        return;
    }
    // The page's printable area, through the same drawing as the screen.
    const int width = printer->GetDeviceCaps(platform::DeviceCap::HorzRes);
    const int height = printer->GetDeviceCaps(platform::DeviceCap::VertRes);
    const bool printed = printer->StartDoc("Quarvex spectrum") && printer->StartPage();
    if (printed) {
        DrawFigure(*printer, {0, 0, width, height}, m_core.Figure(), m_settings.layers,
                   m_pPlot->View().X());
        printer->EndPage();
        printer->EndDoc();
    }
    SetStatus(printed ? QStringLiteral("Printed")
                      : QStringLiteral("The page could not be printed"));
}

void SpectrumWorkbench::SaveSettings() {
    if (!m_services.pSettings) return;
    m_settings.geometry = saveGeometry().toBase64().toStdString();
    m_settings.finder = m_pFinder->Settings();
    m_settings.Save(*m_services.pSettings);
}

void SpectrumWorkbench::closeEvent(QCloseEvent* event) {
    SaveSettings();
    QWidget::closeEvent(event);
}

}  // namespace quarvex::workbench
