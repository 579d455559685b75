#pragma once

// Holds a built window against the layout table it was built from: every widget of the window
// is a row's control, of the row's kind, at the row's rectangle, shown as the row says, with
// its text; and the controls are stacked, chained for the Tab key and read by screen readers
// in the rows' orders.

#include "controls/CommandButton.h"
#include "controls/DirListBox.h"
#include "controls/DriveListBox.h"
#include "controls/FileListBox.h"
#include "controls/Label.h"
#include "controls/Layout.h"
#include "controls/MultiLineTextBox.h"
#include "controls/PictureBox.h"
#include "controls/TextBox.h"
#include "runtime/Form.h"

#include <QTest>

#include <algorithm>
#include <span>

namespace layoutcheck {

inline bool isOfKind(QWidget *control, controls::ControlKind kind)
{
    using enum controls::ControlKind;
    switch (kind) {
    case Hotspot:
    case KeyHotspot: {
        auto *label = qobject_cast<controls::Label *>(control);
        const bool keyboard = label && label->focusPolicy() != Qt::NoFocus;
        return label && label->isHotspot() && keyboard == (kind == KeyHotspot);
    }
    case Caption: {
        auto *label = qobject_cast<controls::Label *>(control);
        return label && !label->isHotspot();
    }
    case TextPane: return qobject_cast<controls::MultiLineTextBox *>(control);
    case TextBox: return qobject_cast<controls::TextBox *>(control);
    case CommandButton: return qobject_cast<controls::CommandButton *>(control);
    case PictureHolder: return qobject_cast<controls::PictureBox *>(control);
    case DriveList: return qobject_cast<controls::DriveListBox *>(control);
    case DirList: return qobject_cast<controls::DirListBox *>(control);
    case FileList: return qobject_cast<controls::FileListBox *>(control);
    }
    return false;
}

// What the control shows or is named by, as the row's text column gives it.
inline QString textOf(QWidget *control)
{
    if (auto *label = qobject_cast<controls::Label *>(control); label && !label->isHotspot())
        return label->caption();
    if (auto *button = qobject_cast<controls::CommandButton *>(control))
        return button->text();
    return control->accessibleName();
}

// The names of the rows, ordered by a column (rows with a negative value left out).
template <typename Column>
QStringList namesBy(std::span<const controls::ControlRow> layout, Column column)
{
    std::vector<controls::ControlRow> rows(layout.begin(), layout.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto &a, const auto &b) { return column(a) < column(b); });
    QStringList names;
    for (const controls::ControlRow &row : rows)
        if (column(row) >= 0)
            names << row.name.toString();
    return names;
}

inline void compare(runtime::Form &window, std::span<const controls::ControlRow> layout)
{
    QStringList built;
    for (QObject *child : window.children())
        if (auto *control = qobject_cast<QWidget *>(child); control && !control->isWindow())
            built << control->objectName();
    // Children are kept back to front.
    QCOMPARE(built, namesBy(layout, [](const auto &row) { return row.stacking; }));

    for (const controls::ControlRow &row : layout) {
        const QString name = row.name.toString();
        auto *control = window.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(control, qPrintable(name));
        QVERIFY2(isOfKind(control, row.kind), qPrintable(name));
        QCOMPARE(control->geometry(), QRect(row.rect.left / 15, row.rect.top / 15,
                                            row.rect.width / 15, row.rect.height / 15));
        QCOMPARE(control->isHidden(), !row.shown);
        QCOMPARE(textOf(control), row.text.toString());
    }

    // The Tab key's chain of the controls that can take the focus, once round from the first.
    QStringList focusable;
    for (const QString &name : namesBy(layout, [](const auto &row) { return row.tabIndex; }))
        if (window.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly)->focusPolicy() != Qt::NoFocus)
            focusable << name;
    QStringList chain;
    if (!focusable.isEmpty()) {
        QWidget *first = window.findChild<QWidget *>(focusable.first(), Qt::FindDirectChildrenOnly);
        QWidget *w = first;
        do {
            if (w->parentWidget() == &window && w->focusPolicy() != Qt::NoFocus)
                chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != first);
    }
    QCOMPARE(chain, focusable);

    QStringList reading;
    for (QWidget *control : window.readingOrder())
        reading << control->objectName();
    QCOMPARE(reading, namesBy(layout, [](const auto &row) { return row.readingIndex; }));
}

} // namespace layoutcheck
