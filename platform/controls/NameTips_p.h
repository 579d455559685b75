#pragma once

#include <QModelIndex>
#include <QStyleOptionViewItem>

class QAbstractItemView;

namespace controls {

// Tooltips for the names a list cuts off: a name too wide for the list shows whole in a
// tooltip; over a name shown whole, or no name, no tooltip shows.

// The item at `pos` (in the viewport) when the list's width cuts off its name; invalid
// otherwise. `option` is the view's own item option (QAbstractItemView::initViewItemOption).
QModelIndex cutOffNameAt(const QAbstractItemView *view, QPoint pos, QStyleOptionViewItem option);

// Shows `text` in a tooltip at `globalPos` for as long as the pointer stays over the item, or
// hides the tooltip when the index is invalid.
void showNameTip(QAbstractItemView *view, const QModelIndex &index, QPoint globalPos,
                 const QString &text);

} // namespace controls
