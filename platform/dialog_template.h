// SPDX-License-Identifier: MIT
// A dialog template kept as data: the dialog's caption, size and font, and its controls in
// tab order with id, kind, text, position and styles, all positions in dialog units. The
// window layer turns a template into widgets (platform/qt/dialog_builder.h); this reader has
// no windowing code.
//
// The text format, one statement a line, '#' starts a comment line, texts in double quotes
// ("" inside a text is one quote):
//
//   dialog 198 573 342                     id, width, height
//   caption "Quarvex ver 2020"
//   font 8 "MS Shell Dlg"                  point size, face
//   style caption sysmenu resizable minimizebox maximizebox
//   control 1000 edit "" 48 7 518 16 border tabstop autohscroll
//   control -1 static "Formula:" 52 89 31 9 transparent
//
// A control line is: id (-1 for none), kind, text, x, y, width, height, then its styles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvex::platform {

enum class ControlKind {
    Edit,           // single-line edit
    Static,         // left-aligned static text
    ListView,       // report-view list
    ListBox,        // list box
    PushButton,     // push button
    DefPushButton,  // default push button
    GroupBox,       // frame with an optional title
    RadioButton,    // automatic radio button
    CheckBox,       // automatic check box
    Icon,           // icon; its text is the icon's resource number
};

// Dialog units: x in quarters of the font's average character width, y in eighths of its
// height.
struct DialogUnitRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    friend bool operator==(const DialogUnitRect&, const DialogUnitRect&) = default;
};

struct ControlTemplate {
    int id = -1;  // -1: no id
    ControlKind kind = ControlKind::Static;
    std::string text;
    DialogUnitRect rect;
    std::vector<std::string> styles;  // e.g. "tabstop", "hidden", "group", "border"
    bool HasStyle(std::string_view style) const;
};

struct DialogTemplate {
    int id = 0;
    int cx = 0;  // client size, dialog units
    int cy = 0;
    std::string caption;
    int pointSize = 8;
    std::string face;
    std::vector<std::string> styles;        // e.g. "resizable", "minimizebox", "maximizebox"
    std::vector<ControlTemplate> controls;  // template order = tab order
    bool HasStyle(std::string_view style) const;
    // The control with `id`, or nullptr.
    const ControlTemplate* Find(int id) const;
};

// Reads a template from its text. False, with the line number and a reason in `error`
// ("line 4: unknown kind 'edt'"), on anything it does not understand; `out` is then empty.
bool ParseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error);

// The kind's name as the format writes it ("edit", "static", ...).
const char* ControlKindName(ControlKind kind);

}  // namespace quarvex::platform
