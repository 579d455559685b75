/*
 * Decides whether a list item's name is cut off and, if so, shows it whole in a tooltip bound to
 * the item's visible area. cutOffNameAt gives the index, and showNameTip hides any tooltip when
 * that index is invalid.
 */
#include "NameTips_p.h"

#include <QAbstractItemView>
#include <QToolTip>

namespace controls {

namespace {

QRect shownPart(const QAbstractItemView *view, const QModelIndex &index)
{
    // Clipped to the viewport, so the tooltip's area ends at the list's visible edge.
    return view->visualRect(index).intersected(view->viewport()->rect());
}

} // namespace

QModelIndex cutOffNameAt(const QAbstractItemView *view, QPoint pos, QStyleOptionViewItem option)
{
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return {};
    option.rect = view->visualRect(index);
    // The width the delegate wants for the whole name, measured in the item's own rectangle.
    const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
    // Cut off by the item's own width (the name is elided) or by the list's edges.
    const bool cutOff = needed > option.rect.width() || option.rect.left() < 0
                        || option.rect.left() + needed > shownPart(view, index).right() + 1;
    return cutOff ? index : QModelIndex();
}

void showNameTip(QAbstractItemView *view, const QModelIndex &index, QPoint globalPos,
                 const QString &text)
{
    if (index.isValid())
        QToolTip::showText(globalPos, text, view->viewport(), shownPart(view, index));
    else
        QToolTip::hideText();
}

} // namespace controls
