// SPDX-License-Identifier: MIT
#include "platform/qt/dialog_builder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>
#include <cstdio>

#include "platform/qt/qt_static_text.h"
#include "resources/resources.h"

namespace quarvex::platform {

namespace {

// units x base / divisor, rounded half away from zero (as MulDiv rounds).
int Scale(int units, int base, int divisor) {
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor
                                         : -((-product + half) / divisor));
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

QWidget* MakeControl(const ControlTemplate& control, QWidget* parent) {
    const QString text = Text(control.text);
    switch (control.kind) {
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(control.HasStyle("border"));
            return edit;
        }
        case ControlKind::Static:
            break;  // BuildDialog makes a QtStaticText: it needs the room around the text
        case ControlKind::ListView: {
            auto* list = new QTableView(parent);
            if (!control.HasStyle("border")) list->setFrameShape(QFrame::NoFrame);
            return list;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(parent);
            if (!control.HasStyle("border")) list->setFrameShape(QFrame::NoFrame);
            list->setSortingEnabled(false);
            return list;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, parent);
            // Enter is the dialog's business (its OK command, or the focused button):
            // no button becomes a default one by taking the focus.
            button->setAutoDefault(false);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            return button;
        }
        case ControlKind::GroupBox: {
            // The frame's top line runs through the middle of the title, which starts a few
            // pixels in, as group boxes of dialog templates look; without a title the line is
            // the rectangle's top, so that a label placed just below it stays clear of it.
            auto* group = new QGroupBox(text, parent);
            group->setStyleSheet(
                QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 0px;"
                               " margin-top: %1; }"
                               "QGroupBox::title { subcontrol-origin: margin;"
                               " subcontrol-position: top left; left: 6px; padding: 0px 2px; }")
                    .arg(text.isEmpty() ? QStringLiteral("0px") : QStringLiteral("0.5em")));
            return group;
        }
        case ControlKind::RadioButton:
            return new QRadioButton(text, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            bool ok = false;
            const int iconId = text.toInt(&ok);
            if (ok) label->setProperty("iconId", iconId);
            return label;
        }
    }
    return new QWidget(parent);
}

// A static text of less than two lines (a line is 8 vertical dialog units) is a one-line
// text, never wrapped.
bool IsOneLineStatic(const ControlTemplate& control) {
    return control.kind == ControlKind::Static && control.rect.cy < 16;
}

bool Inside(const DialogUnitRect& r, const DialogUnitRect& b) {
    return r.x >= b.x && r.y >= b.y && r.x + r.cx <= b.x + b.cx && r.y + r.cy <= b.y + b.cy;
}

bool Intersect(const DialogUnitRect& a, const DialogUnitRect& b) {
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}

// The free room of a static text that does not fit (pixels): from its top left to the inner
// edge of the smallest visible group box around it, a pixel clear of the frame, and short of
// the other controls in that box to its right or below it. Only to the right for a one-line
// text. No group box: its own rectangle.
QRect FreeRoomOf(const DialogTemplate& dialog, const ControlTemplate& control,
                 const DialogBaseUnits& units) {
    const DialogUnitRect& r = control.rect;
    const QRect own = units.Map(r);
    const DialogUnitRect* around = nullptr;
    for (const ControlTemplate& box : dialog.controls) {
        if (box.kind != ControlKind::GroupBox || box.HasStyle("hidden") || !Inside(r, box.rect)) {
            continue;
        }
        if (around == nullptr || box.rect.cx * box.rect.cy < around->cx * around->cy) {
            around = &box.rect;
        }
    }
    if (around == nullptr) return own;
    DialogUnitRect room{r.x, r.y, around->x + around->cx - r.x, around->y + around->cy - r.y};
    if (IsOneLineStatic(control)) room.cy = r.cy;
    for (const ControlTemplate& other : dialog.controls) {
        if (&other == &control || other.kind == ControlKind::GroupBox || other.HasStyle("hidden") ||
            !Inside(other.rect, *around) || !Intersect(other.rect, room) ||
            Intersect(other.rect, r)) {
            continue;
        }
        if (other.rect.x >= r.x + r.cx) {
            room.cx = other.rect.x - room.x;  // to the right
        } else if (other.rect.y >= r.y + r.cy) {
            room.cy = other.rect.y - room.y;  // below
        }
    }
    QRect pixels = units.Map(room);
    const bool boxRight = room.x + room.cx == around->x + around->cx;
    const bool boxBottom = room.y + room.cy == around->y + around->cy;
    pixels.setRight(pixels.right() - (boxRight ? 2 : 1));
    if (!IsOneLineStatic(control)) pixels.setBottom(pixels.bottom() - (boxBottom ? 2 : 1));
    return pixels.united(own);
}

}  // namespace

int DialogBaseUnits::X(int units) const { return Scale(units, cx, 4); }

int DialogBaseUnits::Y(int units) const { return Scale(units, cy, 8); }

QRect DialogBaseUnits::Map(const DialogUnitRect& rect) const {
    return QRect(X(rect.x), Y(rect.y), X(rect.cx), Y(rect.cy));
}

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits units;
    units.cx = (width / 26 + 1) / 2;
    units.cy = metrics.height();
    return units;
}

QFont DialogFont(const DialogTemplate& dialog) {
    QFont font = QApplication::font();
    font.setPointSize(dialog.pointSize);
    return font;
}

QIcon LoadIconResource(int id) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) icon.addFile(IconPath(id, size), QSize(size, size));
    icon.addFile(IconPath(id, 0));
    return icon;
}

QWidget* DialogControls::Item(int id) const {
    const auto found = m_items.find(id);
    return found != m_items.end() ? found->second : nullptr;
}

bool BuildDialog(const DialogTemplate& dialog, QWidget* widget, DialogControls& controls) {
    controls.m_template = dialog;
    controls.m_items.clear();
    const QFont font = DialogFont(dialog);
    widget->setFont(font);
    widget->setWindowTitle(Text(dialog.caption));
    const DialogBaseUnits units = MeasureDialogBaseUnits(font);
    controls.m_units = units;
    widget->resize(units.X(dialog.cx), units.Y(dialog.cy));

    for (const ControlTemplate& control : dialog.controls) {
        QWidget* item = nullptr;
        if (control.kind == ControlKind::Static) {
            item = new QtStaticText(Text(control.text), units.Map(control.rect),
                                    FreeRoomOf(dialog, control, units), IsOneLineStatic(control),
                                    widget);
        } else {
            item = MakeControl(control, widget);
            item->setGeometry(units.Map(control.rect));
        }
        if (control.kind == ControlKind::Icon) {
            const QVariant iconId = item->property("iconId");
            if (iconId.isValid()) {
                auto* label = static_cast<QLabel*>(item);
                const int side = std::min(item->width(), item->height());
                label->setPixmap(LoadIconResource(iconId.toInt()).pixmap(side, side));
            }
        }
        // Only tab stops are in the Tab chain; a click still gives the focus.
        if (!control.HasStyle("tabstop") && item->focusPolicy() != Qt::NoFocus) {
            item->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.HasStyle("hidden")) item->setVisible(false);
        if (control.id != -1) {
            item->setObjectName(QStringLiteral("control%1").arg(control.id));
            controls.m_items[control.id] = item;
        }
    }
    return true;
}

bool BuildDialogResource(int id, QWidget* widget, DialogControls& controls) {
    const QByteArray text = ReadResource(DialogTemplatePath(id));
    DialogTemplate dialog;
    std::string error;
    if (text.isEmpty() ||
        !ParseDialogTemplate(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                             dialog, error)) {
        std::fprintf(stderr, "quarvex: dialog template %d: %s\n", id,
                     text.isEmpty() ? "missing" : error.c_str());
        return false;
    }
    return BuildDialog(dialog, widget, controls);
}

}  // namespace quarvex::platform
