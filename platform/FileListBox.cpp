#include "FileListBox.h"

#include "Application.h"

#include <QDir>
#include <QMouseEvent>
#include <QStringListModel>

namespace platform {

FileListBox::FileListBox(Form *window, TwipsRect rect, const DirectorySource &source,
                         const QString &pattern)
    : QListView(window), m_source(source), m_pattern(pattern),
      m_model(new QStringListModel(this))
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    setFocusPolicy(Qt::StrongFocus);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the same height, so a list of 100,000 names lays out without measuring
    // each one.
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { currentMoved(current); });

    m_path = QDir::cleanPath(source.currentFolder());
    m_model->setStringList(source.files(m_path, m_pattern).value_or(QStringList()));
}

bool FileListBox::setPath(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(m_path).absoluteFilePath(folder));
    std::optional<QStringList> names = m_source.files(path, m_pattern);
    if (!names) {
        reportUnreadableFolder(this, path);
        return false;
    }
    m_listing = true;
    m_model->setStringList(std::move(*names));
    selectionModel()->clear();
    m_listing = false;
    m_path = path;
    scrollToTop();
    return true;
}

int FileListBox::ListCount() const { return m_model->rowCount(); }

int FileListBox::ListIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::setListIndex(int row)
{
    if (row < 0) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(m_model->index(row));
}

QString FileListBox::List(int row) const
{
    return m_model->index(row).data().toString();
}

QString FileListBox::FileName() const
{
    const int row = ListIndex();
    return row < 0 ? QString() : List(row);
}

void FileListBox::currentMoved(const QModelIndex &current)
{
    if (m_listing || !current.isValid())
        return;
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    raiseClick();
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    // A press on the entry that is already current moves nothing, yet it is a click too.
    const QModelIndex before = currentIndex();
    QListView::mousePressEvent(event);
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid() && hit == before && currentIndex() == before
        && event->button() == Qt::LeftButton) {
        selectionModel()->select(hit, QItemSelectionModel::ClearAndSelect);
        raiseClick();
    }
}

void FileListBox::focusInEvent(QFocusEvent *event)
{
    // The view makes its first row current when it gets the focus; that is no choice of the
    // user's, so it raises no click and leaves nothing current or selected.
    m_listing = true;
    QListView::focusInEvent(event);
    if (!selectionModel()->hasSelection())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_listing = false;
}

void FileListBox::raiseClick()
{
    if (onClick)
        runHandler(onClick);
}

} // namespace platform
