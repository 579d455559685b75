/*
 * Gives screen readers a flat view of a folder tree. DirListAccessible reports every item, in
 * iterator order, as a direct child and hands out one registered DirItemAccessible per item,
 * cached by item pointer. forgetDirListItems empties that cache when the list's items are cleared.
 * announceDirListItem reports focus and selection changes, and does nothing while accessibility is
 * inactive.
 */
#include "DirListAccessible_p.h"

#include "runtime/AccessibleFactory.h"
#include "DirListBox.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTreeWidgetItemIterator>

namespace controls {

namespace {

// The folders in the order shown: every folder of the list is open.
QList<QTreeWidgetItem *> shownItems(QTreeWidget *list)
{
    QList<QTreeWidgetItem *> items;
    // The iterator visits every item depth first, whether or not its parent is expanded. The list
    // keeps all items open, so this matches the order shown, and a position here is the child
    // index used throughout.
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        items.append(*it);
    return items;
}

// One folder of the list. It follows the item by its model index, so that it knows when the
// item has gone; the list drops it then.
class DirItemAccessible : public QAccessibleInterface
{
public:
    DirItemAccessible(QTreeWidget *list, QTreeWidgetItem *item)
        : m_list(list), m_index(list->indexFromItem(item))
    {
    }

    bool isValid() const override { return !m_list.isNull() && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list->window()->windowHandle(); }

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_index.data().toString() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        // visualRect is in viewport coordinates. Shifting it by the viewport's global origin gives
        // screen coordinates.
        return m_list->visualRect(m_index).translated(m_list->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        state.selected = m_list->selectionModel()->isSelected(m_index);
        state.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
        state.expandable = m_list->model()->hasChildren(m_index);
        // Every folder with subfolders is open, so expandable implies expanded.
        state.expanded = state.expandable;
        // Scrolled out of the list, or the list itself not shown.
        state.invisible = !m_list->isVisible()
                          || !m_list->viewport()->rect().intersects(m_list->visualRect(m_index));
        return state;
    }

private:
    QPointer<QTreeWidget> m_list;
    QPersistentModelIndex m_index;
};

class DirListAccessible : public QAccessibleWidget
{
public:
    explicit DirListAccessible(QTreeWidget *list) : QAccessibleWidget(list, QAccessible::Tree) {}
    // Destroying the list's interface also deletes every item interface it registered.
    ~DirListAccessible() override { forgetItems(); }

    // The count is recomputed on each call with a full walk of the tree, so it always reflects the
    // current items.
    int childCount() const override { return int(shownItems(list()).size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QTreeWidgetItem *> items = shownItems(list());
        return index >= 0 && index < items.size() ? itemInterface(items.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The search is linear because the cache is keyed by item. An interface that itemInterface
        // never handed out gives -1.
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return int(shownItems(list()).indexOf(it.key()));
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Callers give screen coordinates, and itemAt wants viewport ones.
        const QPoint inViewport = list()->viewport()->mapFromGlobal(QPoint(x, y));
        QTreeWidgetItem *item = list()->itemAt(inViewport);
        return item ? itemInterface(item) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        // The current item is the focus child only while the list itself has focus.
        if (list()->hasFocus() && list()->currentItem())
            return itemInterface(list()->currentItem());
        return QAccessibleWidget::focusChild();
    }

    QAccessibleInterface *itemInterface(QTreeWidgetItem *item) const
    {
        // Reusing the cached id keeps one interface per item, so asking twice returns the same
        // object.
        auto found = m_ids.constFind(item);
        if (found != m_ids.cend())
            return QAccessible::accessibleInterface(found.value());
        auto *iface = new DirItemAccessible(list(), item);
        // QAccessible owns the registered interface. It is freed only through
        // deleteAccessibleInterface in forgetItems.
        m_ids.insert(item, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    void forgetItems()
    {
        for (QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
    }

private:
    QTreeWidget *list() const { return static_cast<QTreeWidget *>(widget()); }

    // It is mutable because const lookups such as child() fill the cache.
    mutable QHash<QTreeWidgetItem *, QAccessible::Id> m_ids;
};

// The list's accessible object, when screen readers have asked for it.
DirListAccessible *existingAccessible(QTreeWidget *list)
{
    // Checking isActive first keeps queryAccessibleInterface from creating an interface when no
    // screen reader is listening.
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<DirListAccessible *>(QAccessible::queryAccessibleInterface(list));
}

} // namespace

void installDirListAccessible() { runtime::useAccessible<DirListBox, DirListAccessible>(); }

void forgetDirListItems(QTreeWidget *list)
{
    if (DirListAccessible *accessible = existingAccessible(list))
        accessible->forgetItems();
}

void announceDirListItem(QTreeWidget *list, QTreeWidgetItem *item, QAccessible::Event event)
{
    // An empty selection gives a null item, so nothing is announced.
    if (!item || !existingAccessible(list))
        return;
    QAccessibleEvent announcement(list, event);
    // The child number is the item's position in shownItems, matching child(). The third row shown
    // gets 2.
    announcement.setChild(int(shownItems(list).indexOf(item)));
    QAccessible::updateAccessibility(&announcement);
}

} // namespace controls
