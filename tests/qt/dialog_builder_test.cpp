// SPDX-License-Identifier: MIT
#include "platform/qt/dialog_builder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "platform/qt/qt_static_text.h"

namespace quarvex::platform {
namespace {

TEST(DialogUnits, RoundToTheNearestPixel) {
    const DialogBaseUnits units{7, 13};
    struct Case {
        const char* name;
        int units;
        int x;
        int y;
    };
    const Case cases[] = {
        {"zero", 0, 0, 0},
        {"exact", 48, 84, 78},
        {"y rounds down", 7, 12, 11},      // 7 x 13 / 8 = 11.375
        {"x rounds half up", 2, 4, 3},     // 2 x 7 / 4 = 3.5, 2 x 13 / 8 = 3.25
        {"dialog width", 573, 1003, 931},  // 1002.75
        {"dialog height", 342, 599, 556},  // 555.75
        {"negative", -2, -4, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units.X(c.units), c.x) << c.name;
        EXPECT_EQ(units.Y(c.units), c.y) << c.name;
    }
}

TEST(DialogUnits, AreMeasuredInTheDialogFont) {
    DialogTemplate dialog;
    dialog.pointSize = 8;
    const QFont font = DialogFont(dialog);
    EXPECT_EQ(font.pointSize(), 8);
    const DialogBaseUnits units = MeasureDialogBaseUnits(font);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(units.cx, (letters / 26 + 1) / 2);
    EXPECT_EQ(units.cy, metrics.height());
    EXPECT_GT(units.cx, 0);
}

// Every control of the main window's template becomes the widget of its kind, at its place
// in pixels, found by its id; hidden ones are hidden; Tab follows the tab stops in template
// order.
TEST(DialogBuilder, BuildsTheMainWindowTemplate) {
    QWidget window;
    DialogControls controls;
    ASSERT_TRUE(BuildDialogResource(198, &window, controls));
    const DialogTemplate& dialog = controls.Template();
    const DialogBaseUnits& units = controls.Units();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quarvex ver 2020"));
    EXPECT_EQ(window.size(), QSize(units.X(573), units.Y(342)));
    ASSERT_EQ(dialog.controls.size(), 25u);

    struct Kind {
        ControlKind kind;
        const char* className;
    };
    const Kind kinds[] = {
        {ControlKind::Edit, "QLineEdit"},      {ControlKind::ListView, "QTableView"},
        {ControlKind::ListBox, "QListWidget"}, {ControlKind::PushButton, "QPushButton"},
        {ControlKind::GroupBox, "QGroupBox"},  {ControlKind::RadioButton, "QRadioButton"},
    };
    const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 25);
    for (int i = 0; i < 25; ++i) {
        const ControlTemplate& control = dialog.controls[static_cast<size_t>(i)];
        QWidget* widget = children[i];  // creation order is template order
        if (control.id != -1) {
            EXPECT_EQ(controls.Item(control.id), widget) << control.id;
        }
        EXPECT_EQ(widget->geometry(), units.Map(control.rect)) << i;
        EXPECT_EQ(widget->isHidden(), control.HasStyle("hidden")) << i;
        for (const Kind& k : kinds) {
            if (k.kind == control.kind) {
                EXPECT_STREQ(widget->metaObject()->className(), k.className) << i;
            }
        }
        if (control.kind == ControlKind::Static) {
            // Under two lines (16 vertical units): one line, never wrapped.
            auto* text = qobject_cast<QtStaticText*>(widget);
            ASSERT_NE(text, nullptr) << i;
            EXPECT_EQ(text->OneLine(), control.rect.cy < 16) << i;
            EXPECT_EQ(text->wordWrap(), !text->OneLine()) << i;
            EXPECT_FALSE(text->Elided()) << i;
        }
        if (!control.text.empty() && control.kind != ControlKind::Icon) {
            const QString text = widget->property("text").isValid()
                                     ? widget->property("text").toString()
                                     : widget->property("title").toString();
            EXPECT_EQ(text.toStdString(), control.text) << i;
        }
    }
    // The summary's labels may grow up to the summary box (47, 88, 133 x 95), a pixel inside
    // its frame (give or take a pixel of rounding): the one-line ones to the right only, the
    // mass percent also down.
    const int boxRight = units.X(47 + 133), boxBottom = units.Y(88 + 95);
    for (const int id : {1004, 1051, 1052, 1053}) {
        auto* label = controls.Item<QtStaticText>(id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_GE(label->MaxRight(), boxRight - 3) << id;
        EXPECT_LE(label->MaxRight(), boxRight - 1) << id;
        if (id == 1053) {
            EXPECT_GE(label->Room().bottom() + 1, boxBottom - 3);
            EXPECT_LE(label->Room().bottom() + 1, boxBottom - 1);
        } else {
            EXPECT_EQ(label->Room().height(), label->TemplateRect().height()) << id;
        }
    }
    // Outside a group box: no room beyond its own rectangle.
    auto* limit = qobject_cast<QtStaticText*>(children[10]);  // "Intensity Limit"
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->Room(), limit->TemplateRect());
    EXPECT_EQ(controls.Item(1074)->isHidden(), true);
    EXPECT_EQ(controls.Item(1067)->isHidden(), true);
    EXPECT_EQ(controls.Item(4711), nullptr);
    EXPECT_NE(controls.Item<QLineEdit>(1000), nullptr);
    EXPECT_EQ(controls.Item<QLineEdit>(1013), nullptr);  // a button, not an edit

    // Tab from the formula entry: the results list, then Calculate (so Tab Tab Space
    // calculates); the radios have no tab stop.
    window.show();
    QWidget* edit = controls.Item(1000);
    std::vector<int> chain;
    QWidget* w = edit;
    for (int step = 0; step < 500; ++step) {
        w = w->nextInFocusChain();
        if (w == edit) break;
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(&window) && w->isEnabled()) {
            bool ok = false;
            const int id = w->objectName().mid(7).toInt(&ok);
            if (ok) chain.push_back(id);
        }
    }
    const std::vector<int> expected = {2029, 1013, 1032, 1033, 1002, 1003, 1128, 1049, 1050, 1068};
    EXPECT_EQ(chain, expected);
    for (const int radio : {1055, 1056, 1057}) {
        EXPECT_EQ(controls.Item(radio)->focusPolicy(), Qt::ClickFocus);
    }
}

TEST(DialogBuilder, BuildsTheAboutBoxWithItsIcon) {
    QWidget window;
    DialogControls controls;
    ASSERT_TRUE(BuildDialogResource(101, &window, controls));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("About Quarvex 2020"));
    auto* ok = controls.Item<QPushButton>(1);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 7);
    EXPECT_FALSE(labels[0]->pixmap().isNull());  // icon 128
    EXPECT_EQ(labels[2]->text(), QStringLiteral("Example formula :  C12H25N2Cl2"));
    // No group box around them: no room beyond their own rectangles.
    for (int i = 1; i < labels.size(); ++i) {
        auto* text = qobject_cast<QtStaticText*>(labels[i]);
        ASSERT_NE(text, nullptr) << i;
        EXPECT_EQ(text->Room(), text->TemplateRect()) << i;
        EXPECT_FALSE(text->Elided()) << i;
    }
}

TEST(DialogBuilder, MissingTemplateIsRefused) {
    QWidget window;
    DialogControls controls;
    EXPECT_FALSE(BuildDialogResource(4711, &window, controls));
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

}  // namespace
}  // namespace quarvex::platform
