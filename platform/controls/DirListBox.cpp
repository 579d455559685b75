#include "DirListBox.h"

#include "runtime/HandlerGate.h"
#include "DirListAccessible_p.h"
#include "FocusFrame_p.h"
#include "FolderErrors_p.h"
#include "NameTips_p.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>

namespace controls {

namespace {
constexpr int PathRole = Qt::UserRole;

} // namespace

DirListBox::DirListBox(runtime::Form *window, runtime::TwipsRect rect, files::FolderReader &reader)
    : QTreeWidget(window), m_requests(reader, this)
{
    installDirListAccessible();
    setGeometry(runtime::pixelRect(rect));
    setFocusPolicy(Qt::StrongFocus);
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(8);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    new FocusFrame(this);
    // The tree is rebuilt when a folder opens, which may be at once when its listing is at
    // hand, so the opening waits until the view has finished with the event that asked for it.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        openLater(item->data(0, PathRole).toString());
    });
    // The starting folder is shown at once and its subfolders when they are read; a folder
    // that cannot be read shows none, and nothing is said.
    m_path = files::cleanFolderPath(reader.source().currentFolder());
    rebuild(m_path, files::NameList());
    open(m_path, Opening::Start, {});
}

void DirListBox::setPath(const QString &folder, std::function<void(bool)> then)
{
    open(folder, Opening::Change, std::move(then));
}

void DirListBox::showPath(const QString &folder, std::function<void(bool)> then)
{
    open(folder, Opening::Show, std::move(then));
}

void DirListBox::openLater(const QString &folder)
{
    QMetaObject::invokeMethod(this, [this, folder] { runtime::runHandler(this, [&] { setPath(folder); }); },
                              Qt::QueuedConnection);
}

// Past QTreeView's own: screen readers learn of the items through DirListAccessible.
void DirListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (hasFocus())
        announceDirListItem(this, itemFromIndex(current), QAccessible::Focus);
}

void DirListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    announceDirListItem(this, itemFromIndex(selected.indexes().value(0)), QAccessible::SelectionAdd);
    announceDirListItem(this, itemFromIndex(deselected.indexes().value(0)),
                        QAccessible::SelectionRemove);
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openLater(currentItem()->data(0, PathRole).toString());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool DirListBox::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = cutOffNameAt(this, help->pos(), option);
    showNameTip(this, index, help->globalPos(), index.data().toString());
    return true;
}

void DirListBox::open(const QString &folder, Opening how, std::function<void(bool)> then)
{
    const QString path = files::resolveFolder(m_path, folder);
    // Read with the file list's files unless no change event follows: the file list that the
    // change handler points at the folder then takes them from this pass.
    const QString files = how == Opening::Show ? QString() : m_requests.reader().filePattern();
    m_requests.read(path, files, [this, path, how, then](const files::FolderReader::Listing &listing) {
        runtime::runHandler(this, [&] {
            opened(path, listing, how);
            if (then)
                then(listing->isReadable());
        });
    });
}

void DirListBox::opened(const QString &path, const files::FolderReader::Listing &listing,
                        Opening how)
{
    if (!listing->isReadable()) {
        // The row the user chose stays no longer highlighted: the folder shown is.
        setCurrentItem(m_shownItem);
        if (how != Opening::Start)
            reportUnreadableFolder(this, path, listing->error);
        return;
    }
    rebuild(path, listing->subfolders);
    const bool changed = path != m_path;
    m_path = path;
    if (changed && how == Opening::Change && onChange)
        runtime::runHandler(this, onChange);
}

void DirListBox::rebuild(const QString &folder, const files::NameList &subfolders)
{
    clear();
    forgetDirListItems(this);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The chain of open folders from the root down to the current folder.
    auto *item = new QTreeWidgetItem(this, {QStringLiteral("/")});
    item->setIcon(0, openIcon);
    item->setData(0, PathRole, QStringLiteral("/"));
    QString path = QStringLiteral("/");
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = files::joinPath(path, part);
        item = new QTreeWidgetItem(item, {part});
        item->setIcon(0, openIcon);
        item->setData(0, PathRole, path);
    }
    QTreeWidgetItem *current = item;
    for (qsizetype i = 0; i < subfolders.size(); ++i) {
        const QString name = subfolders.at(i);
        auto *child = new QTreeWidgetItem(current, {name});
        child->setIcon(0, closedIcon);
        child->setData(0, PathRole, files::joinPath(folder, name));
    }
    expandAll();
    m_shownItem = current;
    setCurrentItem(current);
    // The way up stays in sight: the current folder's parent at the top, then the folder
    // and as many of its subfolders as fit.
    scrollToItem(current->parent() ? current->parent() : current, QAbstractItemView::PositionAtTop);
}

} // namespace controls
