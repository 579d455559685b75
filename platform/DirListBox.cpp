#include "DirListBox.h"

#include "Application.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>

namespace platform {

namespace {
constexpr int PathRole = Qt::UserRole;

// QDir::cleanPath keeps a leading "/.." ("/" + ".." gives "/.."); above the root is the root.
QString cleanFolderPath(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../")))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}
} // namespace

DirListBox::DirListBox(Form *window, TwipsRect rect, const DirectorySource &source)
    : QTreeWidget(window), m_source(source)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    setFocusPolicy(Qt::StrongFocus);
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(8);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree is rebuilt when a folder opens, so the opening waits until the view has
    // finished with the event that asked for it.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        openLater(item->data(0, PathRole).toString());
    });
    // The starting folder is shown as it is; a folder that cannot be read shows no subfolders.
    m_path = cleanFolderPath(source.currentFolder());
    rebuild(m_path, source.subfolders(m_path).value_or(QStringList()));
}

bool DirListBox::setPath(const QString &folder) { return open(folder, true); }

void DirListBox::openLater(const QString &folder)
{
    QMetaObject::invokeMethod(this, [this, folder] { runHandler([&] { setPath(folder); }); },
                              Qt::QueuedConnection);
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openLater(currentItem()->data(0, PathRole).toString());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
bool DirListBox::showPath(const QString &folder) { return open(folder, false); }

bool DirListBox::open(const QString &folder, bool notify)
{
    // Joined by hand: QDir would take a name starting with ':' for a Qt resource path.
    const QString path = cleanFolderPath(folder.startsWith(QLatin1Char('/')) ? folder : joinPath(m_path, folder));
    const std::optional<QStringList> subfolders = m_source.subfolders(path);
    if (!subfolders) {
        reportUnreadableFolder(this, path);
        return false;
    }
    rebuild(path, *subfolders);
    const bool changed = path != m_path;
    m_path = path;
    if (changed && notify && onChange)
        runHandler(onChange);
    return true;
}

void DirListBox::rebuild(const QString &folder, const QStringList &subfolders)
{
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The chain of open folders from the root down to the current folder.
    auto *item = new QTreeWidgetItem(this, {QStringLiteral("/")});
    item->setIcon(0, openIcon);
    item->setData(0, PathRole, QStringLiteral("/"));
    QString path = QStringLiteral("/");
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = joinPath(path, part);
        item = new QTreeWidgetItem(item, {part});
        item->setIcon(0, openIcon);
        item->setData(0, PathRole, path);
    }
    QTreeWidgetItem *current = item;
    for (const QString &name : subfolders) {
        auto *child = new QTreeWidgetItem(current, {name});
        child->setIcon(0, closedIcon);
        child->setData(0, PathRole, joinPath(folder, name));
    }
    expandAll();
    setCurrentItem(current);
    scrollToItem(current, QAbstractItemView::PositionAtTop);
}

} // namespace platform
