#pragma once

#include <QAccessible>

class QTreeWidget;
class QTreeWidgetItem;

namespace controls {

// What screen readers find of a folder list (a tree whose folders are always open): a tree
// whose children are its folders in the order shown, each a tree item named by the folder.
//
// Qt's own tree makes a fresh accessible object each time an item is asked for, keeps it
// after the item has gone (a client asking after it gets a warning on stderr), counts the
// hidden header among the children, and announces a new current item as focused even when
// the list has no focus. This one keeps one object per item and drops them when the items go.
void installDirListAccessible();

// The list has dropped all its items: their accessible objects go too.
void forgetDirListItems(QTreeWidget *list);

// Tells screen readers that the item became the focused, selected or deselected one.
void announceDirListItem(QTreeWidget *list, QTreeWidgetItem *item, QAccessible::Event event);

} // namespace controls
