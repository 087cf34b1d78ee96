// SPDX-License-Identifier: MIT
// The main window on the offscreen platform: start-up, the data exchange, commands,
// persistence, the resize rule, the results list's header, the About box and the progress
// dialog. Settings and message boxes are the in-memory ones unless a test says otherwise.
#include "app/quarvex_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/calculation_display.h"
#include "app/dialog_ids.h"
#include "platform/memory/memory_clipboard.h"
#include "platform/memory/memory_message_boxes.h"
#include "platform/memory/memory_settings.h"
#include "platform/qt/qt_list_view.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_static_text.h"
#include "tests/app/window_fixture.h"

namespace quarvex {
namespace {

using Message = platform::MemoryMessageBoxes::Message;

// Message boxes that also note whether the main window was on screen when they appeared.
class WatchedMessageBoxes final : public platform::MessageBoxes {
  public:
    void Show(std::string_view text, std::string_view caption,
              platform::MessageIcon icon) override {
        m_messages.push_back({std::string(text), std::string(caption), icon});
        m_windowVisible.push_back(m_pWindow != nullptr && m_pWindow->isVisible());
    }
    QWidget* m_pWindow = nullptr;
    std::vector<Message> m_messages;
    std::vector<bool> m_windowVisible;
};

class QuarvexDlgTest : public ::testing::Test {
  protected:
    // Opens the window as the application does and waits for its first calculation.
    CQuarvexDlg& Open(platform::SettingsStore* settings = nullptr) {
        QuarvexServices services;
        services.pSettings = settings ? settings : &m_settings;
        services.pMessages = &m_messages;
        services.pClipboard = &m_clipboard;
        m_pDlg = std::make_unique<CQuarvexDlg>(services);
        m_messages.m_pWindow = m_pDlg.get();
        m_pDlg->show();
        m_pDlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_pDlg.get()));
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_pDlg->Initialized(); }, 5000));
        return *m_pDlg;
    }
    // Ends the window (the destructor stores the settings).
    void Close() { m_pDlg.reset(); }

    QLineEdit* Edit(int id) const { return m_pDlg->Controls().Item<QLineEdit>(id); }
    std::string Text(int id) const {
        QWidget* item = m_pDlg->Controls().Item(id);
        if (auto* edit = qobject_cast<QLineEdit*>(item)) return edit->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(item)) return label->text().toStdString();
        return "?";
    }
    void Type(int id, const QString& text) {
        QLineEdit* edit = Edit(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void Click(int id) {
        auto* button = m_pDlg->Controls().Item<QAbstractButton>(id);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void ClickHeader(int column) {
        QHeaderView* header = m_pDlg->ResultsList().Header();
        const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> cells;
        platform::QtListView& list = m_pDlg->ResultsList();
        std::string text;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            list.GetItemText(row, column, text);
            cells.push_back(text);
        }
        return cells;
    }
    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        const std::vector<std::string> c0 = Column(0), c1 = Column(1), c2 = Column(2);
        for (size_t i = 0; i < c0.size(); ++i) rows.push_back({c0[i], c1[i], c2[i]});
        return rows;
    }
    static std::vector<std::vector<std::string>> Rows(const platform::MemoryList& list) {
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < list.GetItemCount(); ++row) rows.push_back(list.RowTexts(row));
        return rows;
    }
    std::string Stored(std::string_view entry) const {
        return m_settings.Has("ISO", entry) ? m_settings.GetProfileString("ISO", entry, "")
                                            : "(none)";
    }
    // Runs `action` on the next modal dialog that opens over the window.
    static void OnNextModal(std::function<void(QWidget*)> action) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                action(modal);
            }
        });
        timer->start();
    }

    platform::MemorySettings m_settings;
    WatchedMessageBoxes m_messages;
    platform::MemoryClipboard m_clipboard;
    std::unique_ptr<CQuarvexDlg> m_pDlg;
};

TEST_F(QuarvexDlgTest, FirstRunWithNoSettings) {
    CQuarvexDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Quarvex ver 2020"));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(Text(IDC_FORMULA), "C6H6");
    EXPECT_EQ(Text(IDC_INTENSITY_LIMIT), "0.000001");
    EXPECT_EQ(Edit(IDC_FORMULA)->maxLength(), 1024);
    EXPECT_EQ(Edit(IDC_INTENSITY_LIMIT)->maxLength(), 28);
    EXPECT_TRUE(dlg.Controls().Item<QRadioButton>(IDC_NEUTRAL)->isChecked());
    EXPECT_FALSE(dlg.Controls().Item<QRadioButton>(IDC_POSITIVE)->isChecked());
    EXPECT_TRUE(m_messages.m_messages.empty());

    // The first calculation is shown, exactly as the core computes it.
    testing::Window reference;
    EXPECT_EQ(Text(IDC_FORMULA_EXPANDED), "C6H6");
    for (const int label : {IDC_MONOISOTOPIC, IDC_AVERAGE, IDC_MASS_PERCENT}) {
        EXPECT_EQ(Text(label), reference.items.Text(label)) << label;
    }
    EXPECT_EQ(Rows(), Rows(reference.list));
    ASSERT_EQ(Column(0).size(), 7u);
    EXPECT_EQ(Column(0)[0], "78.046950");

    // The columns: titles, widths measured in the list's font, no arrow yet.
    platform::QtListView& list = dlg.ResultsList();
    const QFontMetrics metrics(list.View()->font());
    const int w8 = metrics.horizontalAdvance(QStringLiteral("12345678"));
    const int w6 = metrics.horizontalAdvance(QStringLiteral("133333"));
    const struct {
        const char* title;
        int width;
    } columns[] = {
        {"Mass:  ", w8 * 15 / 10}, {"Intensity", w8 * 15 / 10}, {"Isotope Pattern", w6 * 15}};
    for (int c = 0; c < 3; ++c) {
        platform::HeaderItem item;
        ASSERT_TRUE(list.GetHeaderItem(c, item));
        EXPECT_EQ(item.text, columns[c].title);
        EXPECT_EQ(item.width, columns[c].width);
        EXPECT_EQ(list.Header()->Arrow(c), platform::SortArrow::None);
    }
    EXPECT_TRUE(list.View()->showGrid());
    EXPECT_TRUE(list.Header()->sectionsMovable());
    EXPECT_EQ(list.View()->selectionBehavior(), QAbstractItemView::SelectRows);

    // PlotArea starts as the hidden frame 1074's rectangle.
    const QRect frame = dlg.Controls().Item(1074)->geometry();
    EXPECT_EQ(dlg.PlotArea(),
              (platform::Rect{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1}));
    // The summary list box holds the five lines, out of sight.
    EXPECT_TRUE(dlg.Controls().Item(IDC_SUMMARY_LIST)->isHidden());
    EXPECT_EQ(dlg.Core().ReportText(), reference.dlg.ReportText());
}

// The one-line labels of the summary never hide their value: a 6-digit mass and a long
// formula show whole in the free room up to the summary box, in a smaller size when needed,
// and a text that still does not fit ends in an ellipsis with the whole text in its
// tooltip. A short text keeps the template's rectangle and font.
TEST_F(QuarvexDlgTest, SummaryLabelsShowTheirValueWhole) {
    const std::string manyElements =
        "C257H383N65O77S6Na2K3Cl4Br2I5F7P3Se2Si4B3Li2Mg2Ca2Fe3Cu2Zn4Mn2Co2Ni2Mo2Sn2";
    struct Case {
        const char* name;
        std::string formula;
        int label;
        const char* contains;  // in the label's text
        bool templateSize;     // rectangle and font as the template has them
        bool elided;
    };
    const Case cases[] = {
        {"benzene: the template's layout", "C6H6", IDC_MONOISOTOPIC, "78.04695", true, false},
        {"benzene's formula", "C6H6", IDC_FORMULA_EXPANDED, "C6H6", true, false},
        {"mass of 112,938", "C5000H8000N1400O1500S40", IDC_MONOISOTOPIC,
         "Monoisotopic Mwt :  112938.15862760", false, false},
        {"average of 113,008: fits as it is", "C5000H8000N1400O1500S40", IDC_AVERAGE, "113008.0990",
         true, false},
        {"a long formula", "C257H383N65O77S6", IDC_FORMULA_EXPANDED, "C257H383N65O77S6", false,
         false},
        {"a formula too long for the box", manyElements, IDC_FORMULA_EXPANDED, "Zn4Mn2", false,
         true},
    };
    Open();
    const platform::DialogControls& controls = m_pDlg->Controls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(IDC_FORMULA, QString::fromStdString(c.formula));
        Click(IDC_CALCULATE);
        auto* label = controls.Item<platform::QtStaticText>(c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_NE(label->text().indexOf(QString::fromLatin1(c.contains)), -1)
            << label->text().toStdString();
        EXPECT_FALSE(label->wordWrap());
        // Never wider than the room up to the summary box's inner edge, which is more than
        // the template's rectangle.
        EXPECT_LE(label->geometry().right() + 1, label->MaxRight());
        EXPECT_GT(label->MaxRight(), label->TemplateRect().right() + 1);
        EXPECT_EQ(label->geometry() == label->TemplateRect() && label->font() == m_pDlg->font(),
                  c.templateSize);
        EXPECT_EQ(label->Elided(), c.elided);
        ASSERT_EQ(label->ShownLines().size(), 1);
        const QString shown = label->ShownLines()[0];
        if (c.elided) {
            // Cut at the end with the ellipsis, in the smallest size; the tooltip is whole.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(label->text().startsWith(shown.chopped(1)));
            EXPECT_EQ(label->toolTip(), label->text());
            EXPECT_GE(QFontInfo(label->font()).pointSizeF(),
                      platform::QtStaticText::kMinPoints - 0.01);
        } else {
            EXPECT_EQ(shown, label->text());
            EXPECT_TRUE(label->toolTip().isEmpty());
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(shown), label->width());
        }
    }
    // Back to a short formula: the template's rectangle and font again.
    Type(IDC_FORMULA, QStringLiteral("C6H6"));
    Click(IDC_CALCULATE);
    for (const int id : {IDC_FORMULA_EXPANDED, IDC_MONOISOTOPIC, IDC_AVERAGE}) {
        auto* label = controls.Item<platform::QtStaticText>(id);
        EXPECT_EQ(label->geometry(), label->TemplateRect()) << id;
        EXPECT_EQ(label->font(), m_pDlg->font()) << id;
        EXPECT_TRUE(label->toolTip().isEmpty()) << id;
    }
    // The mass-percent text is several lines high and wraps as before; with many elements
    // it takes the room below it in the box, then a smaller size, and shows every element.
    auto* percent = controls.Item<platform::QtStaticText>(IDC_MASS_PERCENT);
    ASSERT_NE(percent, nullptr);
    EXPECT_FALSE(percent->OneLine());
    EXPECT_TRUE(percent->wordWrap());
    EXPECT_EQ(percent->geometry(), percent->TemplateRect());
    Type(IDC_FORMULA, QString::fromStdString(manyElements));
    Click(IDC_CALCULATE);
    EXPECT_NE(percent->text().indexOf(QStringLiteral("Sn ")), -1);
    EXPECT_FALSE(percent->Elided());
    EXPECT_EQ(percent->ShownLines().join(QString()), percent->text());
    EXPECT_GT(percent->height(), percent->TemplateRect().height());
    EXPECT_LE(percent->geometry().bottom(), percent->Room().bottom());
    const int lineSpacing = QFontMetrics(percent->font()).lineSpacing();
    EXPECT_LE(percent->ShownLines().size() * lineSpacing, percent->height());
}

// A mass wider than the Mass column has the whole value in its tooltip; one that fits has
// none.
TEST_F(QuarvexDlgTest, MassColumnTooltipWhenCut) {
    Open();
    platform::ListViewModel* model = m_pDlg->ResultsList().Model();
    QTableView* view = m_pDlg->ResultsList().View();
    const struct {
        const char* formula;
        bool tooltip;
    } cases[] = {{"C6H6", false}, {"C5000H8000N1400O1500S40", true}};
    for (const auto& c : cases) {
        Type(IDC_FORMULA, QString::fromLatin1(c.formula));
        Click(IDC_CALCULATE);
        ASSERT_GT(model->rowCount(), 0);
        const QModelIndex mass = model->index(0, 0);
        const QString text = model->data(mass, Qt::DisplayRole).toString();
        EXPECT_EQ(platform::ListViewModel::Overflows(*view, 0, text), c.tooltip) << c.formula;
        EXPECT_EQ(model->data(mass, Qt::ToolTipRole).toString(), c.tooltip ? text : QString())
            << c.formula;
    }
    // Widened so that the value fits: no tooltip.
    view->setColumnWidth(0, 400);
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::ToolTipRole).isValid());
}

// What is stored decides what the window starts with; a message of the first calculation
// appears over the visible window.
TEST_F(QuarvexDlgTest, StartsWithTheStoredValues) {
    const std::string longFormula(1500, 'C');
    struct Case {
        const char* name;
        const char* formula;  // nullptr: not stored
        const char* limit;
        std::string edit;   // the formula entry after the start
        std::string label;  // beside "Formula:"
        size_t rows;
        std::vector<Message> messages;
    };
    const Message badFormula{"Bad Formula", "Formula Error", platform::MessageIcon::None};
    const Case cases[] = {
        {"empty formula", "", "0.000001", "", "", 1, {badFormula}},
        {"expanded", "CH3CH2OH", "0.01", "CH3CH2OH", "C2H6O", 0, {}},
        {"empty limit", "C6H6", "", "C6H6", "C6H6", 13, {}},  // a limit of 0 trims nothing
        {"bad formula", "c6h6", "0.000001", "c6h6", "", 1, {badFormula}},
        {"over-long formula",
         longFormula.c_str(),
         "0.5",
         longFormula,
         "",
         0,
         {{"Enter no more than 1024 characters.", "Quarvex", platform::MessageIcon::Exclamation}}},
    };
    for (const Case& c : cases) {
        m_settings = platform::MemorySettings();
        m_messages.m_messages.clear();
        m_messages.m_windowVisible.clear();
        if (c.formula) m_settings.WriteProfileString("ISO", "Formula", c.formula);
        if (c.limit) m_settings.WriteProfileString("ISO", "IntenLimit", c.limit);
        Open();
        EXPECT_EQ(Text(IDC_FORMULA), c.edit) << c.name;
        EXPECT_EQ(Text(IDC_INTENSITY_LIMIT), c.limit) << c.name;
        if (!c.label.empty()) {
            EXPECT_EQ(Text(IDC_FORMULA_EXPANDED), c.label) << c.name;
        }
        if (c.rows) {
            EXPECT_EQ(Column(0).size(), c.rows) << c.name;
        }
        EXPECT_EQ(m_messages.m_messages, c.messages) << c.name;
        for (const bool visible : m_messages.m_windowVisible) EXPECT_TRUE(visible) << c.name;
        Close();
    }
}

TEST_F(QuarvexDlgTest, CalculateShowsANewFormula) {
    Open();
    Type(IDC_FORMULA, QStringLiteral("CH3CH2OH"));
    Type(IDC_INTENSITY_LIMIT, QStringLiteral("0.001"));
    Click(IDC_CALCULATE);
    testing::Window reference;
    reference.Calculate("CH3CH2OH", "0.001");
    EXPECT_EQ(Text(IDC_FORMULA_EXPANDED), "C2H6O");
    EXPECT_EQ(Text(IDC_FORMULA), "CH3CH2OH");  // the entry keeps what was typed
    EXPECT_EQ(Rows(), Rows(reference.list));
    EXPECT_EQ(Text(IDC_MONOISOTOPIC), reference.items.Text(IDC_MONOISOTOPIC));
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(QuarvexDlgTest, AFormulaThatDoesNotParse) {
    Open();
    const std::string mono = Text(IDC_MONOISOTOPIC), average = Text(IDC_AVERAGE),
                      percent = Text(IDC_MASS_PERCENT);
    Type(IDC_FORMULA, QStringLiteral("Xx"));
    Click(IDC_CALCULATE);
    EXPECT_EQ(
        m_messages.m_messages,
        (std::vector<Message>{{"Bad Formula", "Formula Error", platform::MessageIcon::None}}));
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"Invalid Formula", "", ""}}));
    EXPECT_EQ(Text(IDC_MONOISOTOPIC), mono);
    EXPECT_EQ(Text(IDC_AVERAGE), average);
    EXPECT_EQ(Text(IDC_MASS_PERCENT), percent);
    EXPECT_EQ(Text(IDC_FORMULA), "Xx");
    EXPECT_EQ(m_pDlg->Core().m_calc.m_strFormula, "");
}

// The radios move the finished pattern; the rows follow the peak list, unsorted.
TEST_F(QuarvexDlgTest, ChargeButtonsMatchTheCore) {
    const struct {
        const char* name;
        std::vector<int> clicks;
    } cases[] = {
        {"positive", {IDC_POSITIVE}},
        {"negative", {IDC_NEGATIVE}},
        {"positive then negative", {IDC_POSITIVE, IDC_NEGATIVE}},
        {"back to neutral", {IDC_NEGATIVE, IDC_NEUTRAL}},
        {"same twice", {IDC_POSITIVE, IDC_POSITIVE}},
    };
    for (const auto& c : cases) {
        Open();
        Type(IDC_FORMULA, QStringLiteral("C12H25N2Cl2"));
        Click(IDC_CALCULATE);
        testing::Window reference;
        reference.Calculate("C12H25N2Cl2");
        for (const int id : c.clicks) {
            Click(id);
            reference.ChooseCharge(id == IDC_POSITIVE   ? "positive"
                                   : id == IDC_NEGATIVE ? "negative"
                                                        : "neutral");
            EXPECT_TRUE(m_pDlg->Controls().Item<QRadioButton>(id)->isChecked()) << c.name;
        }
        EXPECT_EQ(Rows(), Rows(reference.list)) << c.name;
        EXPECT_EQ(Text(IDC_MONOISOTOPIC), reference.items.Text(IDC_MONOISOTOPIC)) << c.name;
        EXPECT_EQ(Text(IDC_AVERAGE), reference.items.Text(IDC_AVERAGE)) << c.name;
        Close();
    }
}

TEST_F(QuarvexDlgTest, HeaderClicksSortAndMoveTheArrow) {
    Open();
    Type(IDC_FORMULA, QStringLiteral("C100Br4"));
    Click(IDC_CALCULATE);
    platform::ArrowHeaderView* header = m_pDlg->ResultsList().Header();
    const auto numbers = [this](int column) {
        std::vector<double> values;
        for (const std::string& text : Column(column)) values.push_back(std::stod(text));
        return values;
    };
    const auto ascending = [](const std::vector<double>& v) {
        return std::is_sorted(v.begin(), v.end());
    };
    const auto descending = [](const std::vector<double>& v) {
        return std::is_sorted(v.rbegin(), v.rend());
    };
    ASSERT_GT(Column(0).size(), 5u);
    ASSERT_TRUE(ascending(numbers(0)));  // the calculation's own sort
    ASSERT_FALSE(ascending(numbers(1)));

    // First click on "Mass:  " after the start: descending.
    ClickHeader(0);
    EXPECT_TRUE(descending(numbers(0)));
    EXPECT_EQ(header->Arrow(0), platform::SortArrow::Descending);
    // Another column: ascending, and the arrow moves to it.
    ClickHeader(1);
    EXPECT_TRUE(ascending(numbers(1)));
    EXPECT_EQ(header->Arrow(0), platform::SortArrow::None);
    EXPECT_EQ(header->Arrow(1), platform::SortArrow::Ascending);
    // The same column again: descending.
    ClickHeader(1);
    EXPECT_TRUE(descending(numbers(1)));
    EXPECT_EQ(header->Arrow(1), platform::SortArrow::Descending);
    // The bars sort as text: shortest first.
    ClickHeader(2);
    std::vector<size_t> lengths;
    for (const std::string& bar : Column(2)) lengths.push_back(bar.size());
    EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
    EXPECT_EQ(header->Arrow(1), platform::SortArrow::None);
    EXPECT_EQ(header->Arrow(2), platform::SortArrow::Ascending);
    // A new calculation sorts by mass again and leaves the arrow where it is.
    Click(IDC_CALCULATE);
    EXPECT_TRUE(ascending(numbers(0)));
    EXPECT_EQ(header->Arrow(2), platform::SortArrow::Ascending);
}

TEST(ArrowBitmaps, AreBuiltFromTheirRowsInThePalettesColours) {
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Dark, QColor(40, 50, 60));
    const QImage up = platform::LoadArrowBitmap(135, palette).toImage();
    const QImage down = platform::LoadArrowBitmap(136, palette).toImage();
    ASSERT_EQ(up.size(), QSize(9, 9));
    ASSERT_EQ(down.size(), QSize(9, 9));
    const auto row = [](const QImage& image, int y) {
        std::string text;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xffffff;
            text += pixel == 0x0a141e   ? 'L'
                    : pixel == 0x28323c ? 'D'
                    : pixel == 0xffffff ? 'W'
                                        : '?';
        }
        return text;
    };
    EXPECT_EQ(row(up, 0), "LLLLDLLLL");
    EXPECT_EQ(row(up, 2), "LLLDLWLLL");
    EXPECT_EQ(row(up, 8), "DWWWWWWWW");
    EXPECT_EQ(row(down, 0), "DDDDDDDDD");
    EXPECT_EQ(row(down, 1), "DLLLLLLLW");
    EXPECT_EQ(row(down, 8), "LLLLDLLLL");
}

// Enter stores the entries as typed; Escape and the close box store the members as the
// last calculation left them.
TEST_F(QuarvexDlgTest, EnterAndEscapePersistence) {
    struct Case {
        const char* name;
        const char* calculated;  // typed and calculated first (nullptr: nothing)
        const char* typed;       // then typed without Calculate
        const char* limit;
        int key;              // Qt::Key_Return, Qt::Key_Escape or 0 for the close box
        std::string formula;  // stored afterwards
        std::string storedLimit;
        int result;
    };
    const Case cases[] = {
        {"enter", nullptr, "CH4", "0.5", Qt::Key_Return, "CH4", "0.5", QDialog::Accepted},
        {"keypad enter", nullptr, "H2O", "0.5", Qt::Key_Enter, "H2O", "0.5", QDialog::Accepted},
        {"escape", nullptr, "CH4", "0.5", Qt::Key_Escape, "C6H6", "0.000001", QDialog::Rejected},
        {"escape after calculate", "CH3CH2OH", "CH4", "0.5", Qt::Key_Escape, "C2H6O", "0.000001",
         QDialog::Rejected},
        {"escape after bad formula", "Xx", "CH4", "0.5", Qt::Key_Escape, "", "0.000001",
         QDialog::Rejected},
        {"close box", "CH3CH2OH", "CH4", "0.5", 0, "C2H6O", "0.000001", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        m_settings = platform::MemorySettings();
        Open();
        if (c.calculated) {
            Type(IDC_FORMULA, QString::fromLatin1(c.calculated));
            Click(IDC_CALCULATE);
        }
        Type(IDC_INTENSITY_LIMIT, QString::fromLatin1(c.limit));
        Type(IDC_FORMULA, QString::fromLatin1(c.typed));
        if (c.key != 0) {
            QTest::keyClick(Edit(IDC_FORMULA), static_cast<Qt::Key>(c.key),
                            c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        } else {
            m_pDlg->close();
        }
        EXPECT_FALSE(m_pDlg->isVisible()) << c.name;
        EXPECT_EQ(m_pDlg->result(), c.result) << c.name;
        Close();
        EXPECT_EQ(Stored("Formula"), c.formula) << c.name;
        EXPECT_EQ(Stored("IntenLimit"), c.storedLimit) << c.name;
    }
}

// Enter on a focused push button presses it instead of ending the dialog.
TEST_F(QuarvexDlgTest, EnterOnAButtonPressesIt) {
    Open();
    Type(IDC_FORMULA, QStringLiteral("CH3CH2OH"));
    auto* calculate = m_pDlg->Controls().Item<QPushButton>(IDC_CALCULATE);
    calculate->setFocus();
    QTest::keyClick(calculate, Qt::Key_Return);
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_EQ(Text(IDC_FORMULA_EXPANDED), "C2H6O");
    // Tab Tab Space from the formula entry is Calculate too.
    Type(IDC_FORMULA, QStringLiteral("CH4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), calculate);
    QTest::keyClick(calculate, Qt::Key_Space);
    EXPECT_EQ(Text(IDC_FORMULA_EXPANDED), "CH4");
}

// A stored value over its limit: the warning, and Enter keeps the window open after
// storing the members.
TEST_F(QuarvexDlgTest, AnOverLongStoredLimitKeepsTheWindowOpenOnEnter) {
    const std::string limit(40, '1');
    m_settings.WriteProfileString("ISO", "IntenLimit", limit);
    Open();
    const Message warning{"Enter no more than 28 characters.", "Quarvex",
                          platform::MessageIcon::Exclamation};
    EXPECT_EQ(m_messages.m_messages, std::vector<Message>{warning});
    EXPECT_EQ(Text(IDC_INTENSITY_LIMIT), limit);  // kept whole in the entry
    EXPECT_EQ(QApplication::focusWidget(), Edit(IDC_INTENSITY_LIMIT));
    Type(IDC_FORMULA, QStringLiteral("CH4"));
    QTest::keyClick(Edit(IDC_FORMULA), Qt::Key_Return);
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_EQ(m_messages.m_messages, (std::vector<Message>{warning, warning, warning}));
    EXPECT_EQ(Stored("Formula"), "CH4");
    EXPECT_EQ(Stored("IntenLimit"), limit);
    // Shortened by the user, the entry takes the exchange again.
    Type(IDC_INTENSITY_LIMIT, QStringLiteral("0.1"));
    QTest::keyClick(Edit(IDC_FORMULA), Qt::Key_Return);
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(Stored("IntenLimit"), "0.1");
}

TEST_F(QuarvexDlgTest, ResizeRule) {
    CQuarvexDlg& dlg = Open();
    QTableView* list = dlg.ResultsList().View();
    const QRect listBefore = list->geometry();
    const platform::Rect plotBefore = dlg.PlotArea();

    // Minimized: nothing changes.
    dlg.OnSize(0, 0);
    EXPECT_EQ(dlg.PlotArea(), plotBefore);
    EXPECT_EQ(list->geometry(), listBefore);

    const QSize larger = dlg.size() + QSize(200, 120);
    dlg.resize(larger);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.size(), larger);
    EXPECT_EQ(dlg.PlotArea(),
              (platform::Rect{10, plotBefore.top, larger.width(), larger.height() - 10}));
    EXPECT_EQ(list->geometry(), QRect(listBefore.left(), listBefore.top(),
                                      larger.width() - listBefore.left(), listBefore.height()));
    // Narrower again: the list's right edge follows the window's.
    dlg.resize(larger - QSize(300, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->geometry().right() + 1, dlg.width());
    EXPECT_EQ(dlg.PlotArea().right, dlg.width());
}

TEST_F(QuarvexDlgTest, AboutBoxFromHelpF1AndTheContextMenuCommand) {
    Open();
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"HELP button", [this] { Click(IDC_HELP_BUTTON); }},
        {"F1",
         [this] {
             m_pDlg->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(m_pDlg.get()));
             QTest::keyClick(Edit(IDC_FORMULA), Qt::Key_F1);
         }},
        {"command 9", [this] { m_pDlg->OnCommand(IDHELP); }},
        {"command 16", [this] { m_pDlg->OnSysCommand(16); }},
        {"command 31", [this] { m_pDlg->OnSysCommand(31); }},
    };
    for (const auto& [name, open] : ways) {
        QString title;
        std::string firstLine;
        OnNextModal([&](QWidget* modal) {
            title = modal->windowTitle();
            if (auto* about = qobject_cast<CAboutMwtDlg*>(modal)) {
                const QList<QLabel*> labels = about->findChildren<QLabel*>();
                if (labels.size() > 1) firstLine = labels[1]->text().toStdString();
                QTest::mouseClick(about->Controls().Item<QPushButton>(1), Qt::LeftButton);
            } else {
                modal->close();
            }
        });
        open();
        EXPECT_EQ(title, QStringLiteral("About Quarvex 2020")) << name;
        EXPECT_EQ(firstLine, "Quarvex Version 2020") << name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << name;
    }
    // "Help on Quarvex" in the window's context menu.
    QString title;
    auto* pick = new QTimer;
    pick->setInterval(10);
    QObject::connect(pick, &QTimer::timeout, pick, [&title, pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        pick->stop();
        pick->deleteLater();
        // The spectrum workbench's item comes first.
        EXPECT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions().value(1)->text(), QStringLiteral("Help on Quarvex"));
        OnNextModal([&title](QWidget* modal) {
            title = modal->windowTitle();
            modal->close();
        });
        menu->setActiveAction(menu->actions().value(1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    pick->start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 300),
                            m_pDlg->mapToGlobal(QPoint(20, 300)));
    QCoreApplication::sendEvent(m_pDlg.get(), &event);
    EXPECT_EQ(title, QStringLiteral("About Quarvex 2020"));
    // Other system commands do nothing.
    m_pDlg->OnSysCommand(32);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A long calculation shows the progress dialog; Cancel leaves the table empty and the weights
// shown.
TEST_F(QuarvexDlgTest, ProgressDialogAndCancel) {
    Open();
    const std::string monoBefore = Text(IDC_MONOISOTOPIC);
    // Sn50000: about 4,300 peaks, a long convolution (Sn100000 is refused before it starts).
    Type(IDC_FORMULA, QStringLiteral("Sn50000"));
    bool sawDialog = false;
    QString label;
    OnNextModal([&](QWidget* modal) {
        if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
            sawDialog = true;
            label = progress->labelText();
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        }
    });
    QElapsedTimer timer;
    timer.start();
    Click(IDC_CALCULATE);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(label, QStringLiteral("Calculating the isotope pattern..."));
    EXPECT_EQ(m_pDlg->ResultsList().GetItemCount(), 0);
    EXPECT_EQ(Text(IDC_FORMULA_EXPANDED), "Sn50000");
    EXPECT_NE(Text(IDC_MONOISOTOPIC), monoBefore);  // the weights of Sn50000
    EXPECT_NE(Text(IDC_MASS_PERCENT).find("Sn"), std::string::npos) << Text(IDC_MASS_PERCENT);
    EXPECT_TRUE(m_messages.m_messages.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the dialog is gone
    // The window works on: a short calculation shows no progress dialog.
    Type(IDC_FORMULA, QStringLiteral("C6H6"));
    Click(IDC_CALCULATE);
    EXPECT_EQ(m_pDlg->ResultsList().GetItemCount(), 7);
}

// The real settings file: a corrupt one does not stop the start; the values are stored back
// over it when the window closes.
TEST_F(QuarvexDlgTest, CorruptSettingsFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/quarvex.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray garbage;
        for (int i = 0; i < 2000; ++i) garbage.append(static_cast<char>((i * 131 + 7) & 0xff));
        file.write(garbage);
    }
    {
        platform::QtSettingsStore store(path);
        Open(&store);
        EXPECT_EQ(Text(IDC_FORMULA), "C6H6");
        EXPECT_EQ(Text(IDC_INTENSITY_LIMIT), "0.000001");
        EXPECT_EQ(Column(0).size(), 7u);
        Type(IDC_FORMULA, QStringLiteral("CH4"));
        QTest::keyClick(Edit(IDC_FORMULA), Qt::Key_Return);
        Close();
    }
    const platform::QtSettingsStore reread(path);
    EXPECT_EQ(reread.GetProfileString("ISO", "Formula", "?"), "CH4");
    EXPECT_EQ(reread.GetProfileString("ISO", "IntenLimit", "?"), "0.000001");
}

}  // namespace
}  // namespace quarvex
