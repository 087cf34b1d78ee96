// SPDX-License-Identifier: MIT
#include "platform/dialog_template.h"

#include <gtest/gtest.h>

namespace quarvex::platform {
namespace {

TEST(DialogTemplate, ReadsDialogAndControlsInOrder) {
    const char* text =
        "# comment\n"
        "dialog 7 200 100\r\n"
        "caption \"Say \"\"hi\"\"\"\n"
        "font 9 \"Some Face\"\n"
        "style caption resizable\n"
        "\n"
        "control 1000 edit \"\" 48 7 518 16 border tabstop\n"
        "control -1 static \"Intensity Limit\" 57 26 32 16\n"
        "control 1 defbutton OK 178 7 50 16 group tabstop\n";
    DialogTemplate dialog;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(text, dialog, error)) << error;
    EXPECT_EQ(dialog.id, 7);
    EXPECT_EQ(dialog.cx, 200);
    EXPECT_EQ(dialog.cy, 100);
    EXPECT_EQ(dialog.caption, "Say \"hi\"");
    EXPECT_EQ(dialog.pointSize, 9);
    EXPECT_EQ(dialog.face, "Some Face");
    EXPECT_TRUE(dialog.HasStyle("resizable"));
    ASSERT_EQ(dialog.controls.size(), 3u);
    const ControlTemplate& edit = dialog.controls[0];
    EXPECT_EQ(edit.id, 1000);
    EXPECT_EQ(edit.kind, ControlKind::Edit);
    EXPECT_EQ(edit.text, "");
    EXPECT_EQ(edit.rect, (DialogUnitRect{48, 7, 518, 16}));
    EXPECT_TRUE(edit.HasStyle("tabstop"));
    EXPECT_FALSE(edit.HasStyle("hidden"));
    EXPECT_EQ(dialog.controls[1].id, -1);
    EXPECT_EQ(dialog.controls[1].text, "Intensity Limit");
    EXPECT_EQ(dialog.controls[2].kind, ControlKind::DefPushButton);
    EXPECT_EQ(dialog.Find(1), &dialog.controls[2]);
    EXPECT_EQ(dialog.Find(-1), nullptr);  // "no id" is not an id
    EXPECT_EQ(dialog.Find(5), nullptr);
}

TEST(DialogTemplate, RefusesWhatItDoesNotUnderstand) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"empty", "", "line 0: no 'dialog' line"},
        {"control first", "control 1 edit \"\" 1 1 1 1\n",
         "line 1: 'control' before the 'dialog' line"},
        {"two dialogs", "dialog 1 10 10\ndialog 2 10 10\n", "line 2: a second 'dialog' line"},
        {"dialog size", "dialog 1 10\n", "line 1: 'dialog' needs an id, a width and a height"},
        {"zero size", "dialog 1 0 10\n", "line 1: 'dialog' needs an id, a width and a height"},
        {"unknown kind", "dialog 1 10 10\ncontrol 5 edt \"\" 1 1 1 1\n",
         "line 2: unknown kind 'edt'"},
        {"short control", "dialog 1 10 10\ncontrol 5 edit \"\" 1 1 1\n",
         "line 2: 'control' needs id, kind, text, x, y, cx, cy"},
        {"bad number", "dialog 1 10 10\ncontrol 5 edit \"\" 1 1x 1 1\n", "line 2: bad position"},
        {"negative size", "dialog 1 10 10\ncontrol 5 edit \"\" 1 1 -1 1\n", "line 2: bad position"},
        {"bad id", "dialog 1 10 10\ncontrol -2 edit \"\" 1 1 1 1\n", "line 2: bad id"},
        {"id twice", "dialog 1 10 10\ncontrol 5 edit \"\" 1 1 1 1\ncontrol 5 static \"\" 1 1 1 1\n",
         "line 3: id 5 used twice"},
        {"open quote", "dialog 1 10 10\ncaption \"abc\n", "line 2: unterminated text"},
        {"font", "dialog 1 10 10\nfont eight \"x\"\n",
         "line 2: 'font' needs a point size and a face"},
        {"statement", "dialog 1 10 10\nmenu 5\n", "line 2: unknown statement 'menu'"},
    };
    for (const Case& c : cases) {
        DialogTemplate dialog;
        dialog.id = 99;
        std::string error;
        EXPECT_FALSE(ParseDialogTemplate(c.text, dialog, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(dialog.id, 0) << c.name;
        EXPECT_TRUE(dialog.controls.empty()) << c.name;
    }
}

}  // namespace
}  // namespace quarvex::platform
