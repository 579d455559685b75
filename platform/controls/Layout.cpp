/*
 * Turns a window's layout rows into Qt widgets: create picks the widget class for each row's kind,
 * and buildControls names and hides each widget, then stacks it, links it into the Tab chain and
 * gives the window its reading order. Each ordering step sorts row positions with orderBy, so the
 * controls list is always indexed by row position, and equal keys keep the rows' own order.
 */
#include "Layout.h"

#include "CommandButton.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "Label.h"
#include "MultiLineTextBox.h"
#include "PictureBox.h"
#include "TextBox.h"

#include "files/FolderReader.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <numeric>

namespace controls {

namespace {

files::FolderReader &readerFor(const ControlRow &row, const ListSources &lists)
{
    // Only the three list kinds call this; a list row with no folder reader stops the build with a
    // runtime error at that row.
    if (!lists.reader)
        throw runtime::RuntimeError(QStringLiteral("列表 %1 没有文件夹来源").arg(row.name));
    return *lists.reader;
}

QWidget *create(runtime::Form *window, const ControlRow &row, const ListSources &lists)
{
    const QString text = row.text.toString();
    switch (row.kind) {
    case ControlKind::Hotspot:
    case ControlKind::KeyHotspot:
    case ControlKind::Caption: {
        // A name without an array index passes -1 to the Label.
        auto *label = new Label(window, row.rect, std::int16_t(arrayIndex(row.name)));
        if (row.kind == ControlKind::Caption)
            label->setCaption(text);
        else
            label->setAccessibleName(text);
        if (row.kind == ControlKind::KeyHotspot)
            label->setKeyboardReachable();
        return label;
    }
    case ControlKind::TextPane: {
        auto *pane = new MultiLineTextBox(window, row.rect);
        pane->setAccessibleName(text);
        return pane;
    }
    case ControlKind::TextBox:
        return new TextBox(window, row.rect);
    case ControlKind::CommandButton:
        return new CommandButton(window, row.rect, text);
    case ControlKind::PictureHolder:
        return new PictureBox(window, row.rect);
    case ControlKind::DriveList: {
        // The drive list takes only the reader's source, while the directory and file lists take
        // the reader itself.
        auto *list = new DriveListBox(window, row.rect, readerFor(row, lists).source());
        list->setAccessibleName(text);
        return list;
    }
    case ControlKind::DirList: {
        auto *list = new DirListBox(window, row.rect, readerFor(row, lists));
        list->setAccessibleName(text);
        return list;
    }
    case ControlKind::FileList: {
        auto *list = new FileListBox(window, row.rect, readerFor(row, lists), lists.filePattern);
        list->setAccessibleName(text);
        return list;
    }
    }
    // Reached only for a kind value outside the enumerators, since every case above returns.
    throw runtime::RuntimeError(QStringLiteral("未知的控件种类：%1").arg(row.name));
}

// The rows' positions, ordered by one of their columns.
template <typename Key>
std::vector<qsizetype> orderBy(std::span<const ControlRow> layout, Key key)
{
    std::vector<qsizetype> order(layout.size());
    // Positions 0 to n-1 are sorted by the column; stable_sort keeps equal keys in row order, so
    // stacking values 1, 0, 1 give the order 1, 0, 2.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return key(layout[a]) < key(layout[b]); });
    return order;
}

} // namespace

int arrayIndex(QStringView name)
{
    // For "Label1(3)" the bracket is at 6 and the slice starts at 7 with length 9 - 6 - 2 = 1,
    // giving "3"; for "Label1()" the slice is empty, toInt fails and the result is -1.
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open < 0 || !name.endsWith(QLatin1Char(')')))
        return -1;
    bool ok = false;
    const int index = name.sliced(open + 1, name.size() - open - 2).toInt(&ok);
    return ok ? index : -1;
}

QList<QWidget *> buildControls(runtime::Form *window, std::span<const ControlRow> layout,
                               const ListSources &lists)
{
    QList<QWidget *> controls;
    for (const ControlRow &row : layout) {
        // If create throws, the loop ends at that row and none of the controls are stacked,
        // chained or ordered for reading.
        QWidget *control = create(window, row, lists);
        control->setObjectName(row.name.toString());
        if (!row.shown)
            control->hide();
        controls.append(control);
    }

    // Raised back to front, each in turn comes to lie over all before it.
    for (qsizetype i : orderBy(layout, [](const ControlRow &r) { return r.stacking; }))
        controls[i]->raise();

    // Controls that can never hold the focus stay out of the chain; hidden ones are in it
    // and skipped while hidden.
    QWidget *previous = nullptr;
    for (qsizetype i : orderBy(layout, [](const ControlRow &r) { return r.tabIndex; })) {
        if (controls[i]->focusPolicy() == Qt::NoFocus)
            continue;
        // The first focusable control only starts the chain; each later one is linked after the
        // one before it.
        if (previous)
            QWidget::setTabOrder(previous, controls[i]);
        previous = controls[i];
    }

    QList<QWidget *> reading;
    // Rows with -1 sort first and are dropped by the check below, so the window receives only
    // controls with an index of 0 or more, in that index's order.
    for (qsizetype i : orderBy(layout, [](const ControlRow &r) { return r.readingIndex; }))
        if (layout[i].readingIndex >= 0)
            reading.append(controls[i]);
    window->setReadingOrder(reading);
    return controls;
}

} // namespace controls
