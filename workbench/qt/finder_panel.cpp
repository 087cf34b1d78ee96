// SPDX-License-Identifier: MIT
#include "workbench/qt/finder_panel.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "engine/numbers.h"

namespace quarvex::workbench {

namespace {

constexpr FormulaRule kRuleBoxes[] = {kRuleRdbe, kRuleLewis, kRuleSenior, kRuleRatios};
constexpr int kPatternColumn = 5;  // the model's columns, as FinderModel numbers them
constexpr int kScoreColumn = 6;

QString Fixed(const char* format, double value) {
    return QString::fromStdString(FormatNumber(format, value));
}

// The table under the pressed key: Enter on a row chooses it as a double-click does.
class FinderTable final : public QTableView {
  public:
    using QTableView::QTableView;
    std::function<void(const QModelIndex&)> onEnter;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            currentIndex().isValid() && onEnter) {
            onEnter(currentIndex());
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

}  // namespace

// The ranked formulas: Formula, Ion, m/z (Mass (Da) for a neutral mass), Error (ppm), RDBE,
// and with a measured spectrum Pattern and Score, with the decimals of quarvex-cli --find.
// (The table shows Score and Pattern beside Formula: see TakeResult.)
class FinderModel final : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void Reset(std::vector<FinderCandidate> candidates, QString ion, bool neutral, bool scored) {
        beginResetModel();
        m_candidates = std::move(candidates);
        m_strIon = std::move(ion);
        m_bNeutral = neutral;
        m_bScored = scored;
        endResetModel();
    }
    const std::vector<FinderCandidate>& Candidates() const { return m_candidates; }
    const QString& Ion() const { return m_strIon; }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_candidates.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_bScored ? 7 : 5;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(section < 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignRight | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole) return {};
        switch (section) {
            case 0:
                return QStringLiteral("Formula");
            case 1:
                return QStringLiteral("Ion");
            case 2:
                return m_bNeutral ? QStringLiteral("Mass (Da)") : QStringLiteral("m/z");
            case 3:
                return QStringLiteral("Error (ppm)");
            case 4:
                return QStringLiteral("RDBE");
            case kPatternColumn:
                return QStringLiteral("Pattern");
            case kScoreColumn:
                return QStringLiteral("Score");
            default:
                return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(m_candidates.size())) return {};
        const FinderCandidate& c = m_candidates[static_cast<size_t>(index.row())];
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(index.column() < 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                                          : Qt::AlignRight | Qt::AlignVCenter);
        }
        if (role == Qt::ToolTipRole && index.column() == 0) {
            return QStringLiteral(
                "Select: show it against the spectrum. Double-click: calculate it in the main "
                "window");
        }
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
            case 0:
                return QString::fromStdString(c.formula);
            case 1:
                return m_bNeutral ? QStringLiteral("M") : m_strIon;
            case 2:
                return Fixed("%.6f", c.mz);
            case 3:
                return Fixed("%.2f", c.errorPpm);
            case 4:
                return Fixed("%.1f", c.rdbe);
            case kPatternColumn:
                return std::isnan(c.patternScore) ? QString() : Fixed("%.3f", c.patternScore);
            case kScoreColumn:
                return std::isnan(c.score) ? QString() : Fixed("%.3f", c.score);
            default:
                return {};
        }
    }

  private:
    std::vector<FinderCandidate> m_candidates;
    QString m_strIon;
    bool m_bNeutral = false;
    bool m_bScored = false;
};

FormulaFinderPanel::FormulaFinderPanel(std::function<FinderContext()> context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        return l;
    };

    m_pMz = new QLineEdit(this);
    m_pMz->setPlaceholderText(QStringLiteral("195.0877, or click a measured peak"));
    m_pMz->setToolTip(
        QStringLiteral("The measured m/z; a click on a measured peak of the plot fills it"));
    m_pIon = new QLineEdit(this);
    m_pIon->setPlaceholderText(QStringLiteral("none: a neutral mass"));
    m_pIon->setToolTip(QStringLiteral(
        "The ion, as quarvex-cli --ion writes it: [M+H]+, [M+Na]+, [M-H]-, [M+2H]2+, [M]+.\n"
        "Empty: the m/z is the neutral mass of M in Da."));
    grid->addWidget(label("m/&z:", m_pMz), 0, 0);
    grid->addWidget(m_pMz, 0, 1, 1, 2);
    grid->addWidget(label("I&on:", m_pIon), 0, 3);
    grid->addWidget(m_pIon, 0, 4, 1, 2);

    m_pTolerance = new QLineEdit(this);
    m_pTolerance->setToolTip(QStringLiteral("Up to 1000 ppm or 1000 mDa"));
    m_pTolerance->setMaximumWidth(70);
    m_pUnit = new QComboBox(this);
    m_pUnit->addItem(QStringLiteral("ppm"));
    m_pUnit->addItem(QStringLiteral("mDa"));
    m_pRdbe = new QLineEdit(this);
    m_pRdbe->setToolTip(
        QStringLiteral("Rings plus double bonds of M: MIN-MAX, as 0-40 or -0.5-40"));
    m_pRdbe->setMaximumWidth(70);
    grid->addWidget(label("&Tolerance:", m_pTolerance), 1, 0);
    grid->addWidget(m_pTolerance, 1, 1);
    grid->addWidget(m_pUnit, 1, 2);

    m_pRanges = new QLineEdit(this);
    m_pRanges->setToolTip(QStringLiteral(
        "Element ranges as quarvex-cli --ranges reads them: C0-60 H0-120 N0-10 O0-20 ...\n"
        "Empty: the default ranges"));
    m_pRanges->setPlaceholderText(QString::fromLatin1(kDefaultRanges));
    grid->addWidget(label("R&anges:", m_pRanges), 2, 0);
    grid->addWidget(m_pRanges, 2, 1, 1, 5);

    const char* const ruleNames[] = {"&RDBE", "&Lewis", "S&enior", "Rat&ios"};
    const char* const ruleTips[] = {
        "RDBE of M within the range and a whole number",
        "Every electron paired in a bond, and bonds enough to join all atoms",
        "Senior's three valence conditions",
        "Element-to-carbon ratios within wide ranges (H/C 0-6, O/C 0-3, ...)",
    };
    auto* rules = new QHBoxLayout;
    rules->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        m_pRules[i] = new QCheckBox(QString::fromLatin1(ruleNames[i]), this);
        m_pRules[i]->setToolTip(QString::fromLatin1(ruleTips[i]));
        rules->addWidget(m_pRules[i]);
        if (i == 0) rules->addWidget(m_pRdbe);
    }
    rules->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Rules:"), this), 3, 0);
    grid->addLayout(rules, 3, 1, 1, 5);
    connect(m_pRules[0], &QCheckBox::toggled, m_pRdbe, &QWidget::setEnabled);

    m_pFind = new QPushButton(QStringLiteral("&Find formulas"), this);
    m_pFind->setToolTip(
        QStringLiteral("List the formulas whose ion lies within the tolerance (Enter in a field)"));
    m_pFind->setAutoDefault(false);
    grid->addWidget(m_pFind, 1, 4, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    m_pMessage = new QLabel(this);
    m_pMessage->setWordWrap(true);
    m_pMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_pModel = new FinderModel(this);
    auto* table = new FinderTable(this);
    m_pTable = table;
    m_pTable->setModel(m_pModel);
    m_pTable->verticalHeader()->setVisible(false);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setWordWrap(false);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 6);

    auto* hint = new QLabel(QStringLiteral("Select a formula to see its pattern; double-click to "
                                           "calculate it in the main window."),
                            this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #555"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(grid);
    layout->addWidget(m_pMessage);
    layout->addWidget(m_pTable, 1);
    layout->addWidget(hint);

    connect(m_pFind, &QPushButton::clicked, this, [this] { Find(); });
    for (QLineEdit* edit : {m_pMz, m_pIon, m_pTolerance, m_pRanges, m_pRdbe}) {
        connect(edit, &QLineEdit::returnPressed, this, [this] { Find(); });
    }
    connect(m_pTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid()) return;
                const FinderCandidate& c =
                    m_pModel->Candidates()[static_cast<size_t>(current.row())];
                emit CandidateSelected(QString::fromStdString(c.formula), m_pModel->Ion());
            });
    const auto choose = [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const FinderCandidate& c = m_pModel->Candidates()[static_cast<size_t>(index.row())];
        emit CandidateChosen(QString::fromStdString(c.formula), m_pModel->Ion());
    };
    connect(m_pTable, &QAbstractItemView::doubleClicked, this, choose);
    table->onEnter = choose;

    SetSettings(m_settings);
}

// A search still running finishes on its own copies in the thread pool; its watcher goes
// with this panel, so nothing reports back.
FormulaFinderPanel::~FormulaFinderPanel() = default;

void FormulaFinderPanel::SetSettings(const FinderSettings& settings) {
    m_settings = settings;
    m_pTolerance->setText(QString::fromStdString(ToleranceText(settings.tolerance)));
    m_pUnit->setCurrentIndex(settings.bMda ? 1 : 0);
    m_pRanges->setText(QString::fromStdString(settings.ranges));
    m_pRanges->setCursorPosition(0);
    for (int i = 0; i < 4; ++i) m_pRules[i]->setChecked((settings.rules & kRuleBoxes[i]) != 0);
    m_pRdbe->setText(QString::fromStdString(RdbeRangeText(settings.rdbeMin, settings.rdbeMax)));
    m_pRdbe->setEnabled(m_pRules[0]->isChecked());
}

FinderSettings FormulaFinderPanel::Settings() {
    const FinderTexts texts = Texts();
    std::string error;
    double tolerance = 0;
    if (ParseTolerance(texts.tolerance, texts.bMda, tolerance, error)) {
        m_settings.tolerance = tolerance;
        m_settings.bMda = texts.bMda;
    }
    std::vector<ElementRange> ranges;
    if (ParseElementRanges(texts.ranges, ranges, error)) m_settings.ranges = texts.ranges;
    m_settings.rules = texts.rules;
    double min = 0;
    double max = 0;
    if (ParseRdbeRange(texts.rdbe, min, max, error)) {
        m_settings.rdbeMin = min;
        m_settings.rdbeMax = max;
    }
    return m_settings;
}

void FormulaFinderPanel::SetIonText(const QString& ion) { m_pIon->setText(ion); }

void FormulaFinderPanel::SetMz(double mz) { m_pMz->setText(QString::number(mz, 'f', 5)); }

QCheckBox& FormulaFinderPanel::RuleBox(FormulaRule rule) {
    for (int i = 0; i < 4; ++i) {
        if (kRuleBoxes[i] == rule) return *m_pRules[i];
    }
    return *m_pRules[0];
}

FinderTexts FormulaFinderPanel::Texts() const {
    FinderTexts texts;
    texts.mz = m_pMz->text().toStdString();
    texts.ion = m_pIon->text().toStdString();
    texts.tolerance = m_pTolerance->text().toStdString();
    texts.bMda = m_pUnit->currentIndex() == 1;
    texts.ranges = m_pRanges->text().trimmed().toStdString();
    texts.rules = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_pRules[i]->isChecked()) texts.rules |= kRuleBoxes[i];
    }
    texts.rdbe = m_pRdbe->text().toStdString();
    return texts;
}

const std::vector<FinderCandidate>& FormulaFinderPanel::Candidates() const {
    return m_pModel->Candidates();
}

QString FormulaFinderPanel::MessageText() const { return m_pMessage->text(); }

void FormulaFinderPanel::ShowMessage(const QString& text, bool error) {
    m_bError = error;
    m_pMessage->setText(text);
    m_pMessage->setStyleSheet(error ? QStringLiteral("color: #b00020") : QString());
}

bool FormulaFinderPanel::Find() {
    const unsigned generation = ++m_nGeneration;
    m_pModel->Reset({}, {}, false, false);
    FinderQuery query;
    std::string error;
    if (!MakeFinderQuery(Texts(), query, error)) {
        m_bSearching = false;
        ShowMessage(QString::fromStdString(error), true);
        emit SearchFinished();
        return false;
    }
    Settings();  // the fields just read are the ones to remember
    FinderContext context = m_context ? m_context() : FinderContext{};
    m_bSearching = true;
    ShowMessage(context.measured.empty() ? QStringLiteral("Searching...")
                                         : QStringLiteral("Searching and scoring against %1...")
                                               .arg(QString::fromStdString(context.measuredName)),
                false);
    // The rows' ion: the field as read now, in its usual form ("" for a neutral mass).
    const bool neutral = query.ion.neutral;
    const QString ion = neutral ? QString() : QString::fromStdString(query.ion.text);
    auto* watcher = new QFutureWatcher<FinderResult>(this);
    connect(watcher, &QFutureWatcher<FinderResult>::finished, this,
            [this, watcher, generation, ion, neutral] {
                watcher->deleteLater();
                if (generation != m_nGeneration) return;  // a newer search replaced this one
                TakeResult(watcher->result(), ion, neutral);
            });
    // The worker owns copies of everything it reads.
    watcher->setFuture(QtConcurrent::run([query = std::move(query), context = std::move(context)] {
        return RunFinderQuery(query, context.measured, context.measuredName, context.power);
    }));
    return true;
}

void FormulaFinderPanel::TakeResult(FinderResult result, const QString& ion, bool neutral) {
    m_bSearching = false;
    m_pModel->Reset(std::move(result.candidates), ion, neutral, result.bScored);
    // Score and Pattern, by which the rows are ranked, beside the formulas they rank: in view
    // however long the formulas and narrow the panel (a reset puts the model's order back).
    QHeaderView* header = m_pTable->horizontalHeader();
    if (result.bScored) {
        header->moveSection(header->visualIndex(kScoreColumn), 1);
        header->moveSection(header->visualIndex(kPatternColumn), 2);
    }
    m_pTable->resizeColumnsToContents();
    ShowMessage(QString::fromStdString(result.message), result.status != FinderStatus::Done);
    emit SearchFinished();
}

}  // namespace quarvex::workbench
