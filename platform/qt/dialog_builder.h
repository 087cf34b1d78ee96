// SPDX-License-Identifier: MIT
// Turns a dialog template (platform/dialog_template.h) into Qt widgets on a dialog: one
// widget class per kind, positions from dialog units, controls found by their ids.
//
// Dialog units are measured in the dialog's font: the template's point size in the
// platform's default UI family (which stands in for the template's face). One horizontal
// unit is a quarter of the font's average character width (the width of "A".."Z" "a".."z"
// over 52, rounded), one vertical unit an eighth of its height; pixels are rounded. With
// DejaVu Sans 8 pt at 96 dpi (average width 7, height 13 pixels) x = 48 is 84 pixels and
// y = 7 is 11.
//
// Kinds and their widgets: edit QLineEdit, static QtStaticText (plain text, top-left, word
// wrap unless under two lines high; a text that does not fit takes the free room up to the
// group box around it, then a smaller size, see qt_static_text.h),
// listview QTableView, listbox QListWidget, button and defbutton QPushButton, groupbox
// QGroupBox, radio QRadioButton, checkbox QCheckBox, icon QLabel showing the icon.
// Styles: "hidden" hides the control; controls without "tabstop" are left out of the Tab
// chain (they still take the focus by a click); "border" frames edits and lists.
#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QWidget>
#include <map>
#include <string>

#include "platform/dialog_template.h"

namespace quarvex::platform {

struct DialogBaseUnits {
    int cx = 0;  // average character width, pixels
    int cy = 0;  // character height, pixels

    // Dialog units to pixels, rounded to the nearest pixel.
    int X(int units) const;
    int Y(int units) const;
    QRect Map(const DialogUnitRect& rect) const;
};

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font);

// The font of a template: its point size in the default UI family.
QFont DialogFont(const DialogTemplate& dialog);

// Icon N from the resources, with all of its sizes.
QIcon LoadIconResource(int id);

// The widgets of a built template.
class DialogControls {
  public:
    // The control with `id` (nullptr when the template has none), as a widget class or any
    // base of it: Item<QLineEdit>(1000).
    QWidget* Item(int id) const;
    template <class T>
    T* Item(int id) const {
        return qobject_cast<T*>(Item(id));
    }

    const DialogTemplate& Template() const { return m_template; }
    const DialogBaseUnits& Units() const { return m_units; }

  private:
    friend bool BuildDialog(const DialogTemplate&, QWidget*, DialogControls&);
    DialogTemplate m_template;
    DialogBaseUnits m_units;
    std::map<int, QWidget*> m_items;
};

// Sets the dialog's font, caption and client size from the template and creates its
// controls as children of `dialog`, in template order (which is the Tab order). Returns
// false only for a template whose controls cannot be made (none so far).
bool BuildDialog(const DialogTemplate& dialog, QWidget* widget, DialogControls& controls);

// Reads template `id` from the resources and builds it. A template that is missing or does
// not parse is a fault of the program's build: it is reported on stderr and false returned.
bool BuildDialogResource(int id, QWidget* widget, DialogControls& controls);

}  // namespace quarvex::platform
