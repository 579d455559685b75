/*
 * Compares the delegate's preferred width with the item's visible area to decide whether a list
 * name is cut off, then shows or hides a tooltip.
 */
#include "NameTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace platform {

void showCutOffName(QAbstractItemView *view, const QHelpEvent *event, QStyleOptionViewItem option)
{
    const QModelIndex index = view->indexAt(event->pos());
    if (!index.isValid()) {
        QToolTip::hideText();
        return;
    }
    option.rect = view->visualRect(index);
    const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    // Cut off by the item's own width (the name is elided) or by the list's edges.
    const QRect shown = option.rect.intersected(view->viewport()->rect());
    // For example, a name needing 180 pixels at left 20, in a viewport whose right edge is 149,
    // reaches 200, past 150, so it counts as cut off.
    const bool cutOff = needed > option.rect.width() || option.rect.left() < 0
                        || option.rect.left() + needed > shown.right() + 1;
    if (cutOff)
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(),
                           view->viewport(), shown);
    else
        QToolTip::hideText();
}

} // namespace platform
