#pragma once

#include <QStyleOptionViewItem>

class QAbstractItemView;
class QHelpEvent;

namespace platform {

// Answers a tooltip request over a list: when the list's width cuts off the name under the
// pointer, a tooltip shows it whole; over a name shown whole, or no name, no tooltip shows.
// `option` is the view's own item option (QAbstractItemView::initViewItemOption).
void showCutOffName(QAbstractItemView *view, const QHelpEvent *event, QStyleOptionViewItem option);

} // namespace platform
