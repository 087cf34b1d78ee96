// SPDX-License-Identifier: MIT
// The workbench's formula finder panel: an m/z (typed, or from a measured peak clicked in the
// plot), the ion, the tolerance, the element ranges and the rules in front of
// RunFinderQuery, and the ranked formulas in a table. The search runs on a worker thread, so
// that the window stays live through a long one (a spectrum's scoring can take a second);
// the panel knows nothing of the window around it: it asks `context` for the measured
// spectrum when a search starts and reports what the user picks by its signals.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "workbench/formula_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace quarvex::workbench {

class FinderModel;

// What a search ranks against: the measured centroids (sorted by m/z; none: by mass error
// alone), their name, and the resolving power they are simulated at.
struct FinderContext {
    std::vector<MeasuredPeak> measured;
    std::string measuredName;
    ResolvingPower power;
};

class FormulaFinderPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit FormulaFinderPanel(std::function<FinderContext()> context, QWidget* parent = nullptr);
    ~FormulaFinderPanel() override;

    void SetSettings(const FinderSettings& settings);
    // The tolerance, ranges and rules as the fields hold them; a field that cannot be read
    // keeps the value it had.
    FinderSettings Settings();
    void SetIonText(const QString& ion);
    // Puts an m/z into its field (5 decimals, as the plot names peaks).
    void SetMz(double mz);

    // Starts a search with the fields as they are. False, with the message in the panel and
    // no rows, when a field cannot be read; otherwise the rows arrive with SearchFinished.
    bool Find();
    bool Searching() const { return m_bSearching; }

    const std::vector<FinderCandidate>& Candidates() const;
    QString MessageText() const;
    bool MessageIsError() const { return m_bError; }

    QLineEdit& MzEdit() { return *m_pMz; }
    QLineEdit& IonEdit() { return *m_pIon; }
    QLineEdit& ToleranceEdit() { return *m_pTolerance; }
    QComboBox& UnitCombo() { return *m_pUnit; }
    QLineEdit& RangesEdit() { return *m_pRanges; }
    QLineEdit& RdbeEdit() { return *m_pRdbe; }
    QCheckBox& RuleBox(FormulaRule rule);
    QPushButton& FindButton() { return *m_pFind; }
    QTableView& Table() { return *m_pTable; }

  signals:
    // The row chosen (click, arrow keys): M and the ion it was searched as ("" for a neutral
    // mass).
    void CandidateSelected(const QString& formula, const QString& ion);
    // A row double-clicked or Enter on it.
    void CandidateChosen(const QString& formula, const QString& ion);
    void SearchFinished();

  private:
    void ShowMessage(const QString& text, bool error);
    void TakeResult(FinderResult result, const QString& ion, bool neutral);
    FinderTexts Texts() const;

    std::function<FinderContext()> m_context;
    FinderSettings m_settings;
    FinderModel* m_pModel = nullptr;
    unsigned m_nGeneration = 0;  // of the search whose rows are wanted
    bool m_bSearching = false;
    bool m_bError = false;

    QLineEdit* m_pMz = nullptr;
    QLineEdit* m_pIon = nullptr;
    QLineEdit* m_pTolerance = nullptr;
    QComboBox* m_pUnit = nullptr;
    QLineEdit* m_pRanges = nullptr;
    QCheckBox* m_pRules[4] = {};
    QLineEdit* m_pRdbe = nullptr;
    QPushButton* m_pFind = nullptr;
    QLabel* m_pMessage = nullptr;
    QTableView* m_pTable = nullptr;
};

}  // namespace quarvex::workbench
