#include "FileListBox.h"

#include "runtime/HandlerGate.h"
#include "FocusFrame_p.h"
#include "FolderErrors_p.h"
#include "NameTips_p.h"

#include <QAbstractListModel>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>

namespace controls {

// The file list's rows: a listing's names, each decoded when its row is asked for. While a
// listing runs the rows are hidden; they come back if it fails.
class NameListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || m_hidden || !m_names ? 0 : int(m_names->size());
    }

    // Without the checks through the virtual rowCount and columnCount: the view's layout asks
    // for every row's index, 100,000 times for a large folder.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex &parent = QModelIndex()) const override
    {
        return column == 0 && !parent.isValid() && row >= 0 && row < rowCount()
                   ? createIndex(row, 0)
                   : QModelIndex();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        return name(index.row());
    }

    QString name(int row) const
    {
        return row >= 0 && row < rowCount() ? m_names->at(row) : QString();
    }

    void setNames(std::shared_ptr<const files::NameList> names)
    {
        beginResetModel();
        m_names = std::move(names);
        m_hidden = false;
        endResetModel();
    }

    void setHidden(bool hidden)
    {
        if (hidden == m_hidden)
            return;
        beginResetModel();
        m_hidden = hidden;
        endResetModel();
    }

private:
    std::shared_ptr<const files::NameList> m_names;
    bool m_hidden = false;
};

FileListBox::FileListBox(runtime::Form *window, runtime::TwipsRect rect, files::FolderReader &reader,
                         const QString &pattern)
    : QListView(window), m_requests(reader, this), m_pattern(pattern),
      m_model(new NameListModel(this))
{
    setGeometry(runtime::pixelRect(rect));
    setFocusPolicy(Qt::StrongFocus);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the same height, so a list of 100,000 names lays out without measuring
    // (or decoding) each one.
    setUniformItemSizes(true);
    new FocusFrame(this);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() == selectedRow())
            raiseDoubleClick();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { currentMoved(current); });

    // The folder list's passes take this list's files as well.
    reader.setFilePattern(pattern);
    // A starting folder that cannot be read shows no files, and nothing is said.
    m_path = files::cleanFolderPath(reader.source().currentFolder());
    m_requests.read(m_path, m_pattern, [this](const files::FolderReader::Listing &listing) {
        if (listing->isReadable())
            m_model->setNames(std::shared_ptr<const files::NameList>(listing, &listing->files));
    });
}

FileListBox::~FileListBox() = default;

void FileListBox::setPath(const QString &folder, std::function<void(bool)> then)
{
    const QString path = files::resolveFolder(m_path, folder);
    const int chosen = selectedRow();
    m_quiet = true;
    m_model->setHidden(true);
    m_quiet = false;
    m_requests.read(path, m_pattern, [this, path, chosen, then](const files::FolderReader::Listing &listing) {
        runtime::runHandler(this, [&] {
            if (listing->isReadable())
                listed(path, listing);
            else
                unreadable(path, listing->error, chosen);
            if (then)
                then(listing->isReadable());
        });
    });
}

void FileListBox::listed(const QString &path, const files::FolderReader::Listing &listing)
{
    m_quiet = true;
    m_model->setNames(std::shared_ptr<const files::NameList>(listing, &listing->files));
    selectionModel()->clear();
    m_quiet = false;
    m_path = path;
    // Details asked of the files before belong to the listing they were asked in.
    ++m_listing;
    m_details.clear();
    scrollToTop();
}

void FileListBox::unreadable(const QString &path, int error, int chosen)
{
    // Back to the folder listed before, with its entry still chosen, before the message: the
    // list stays drawn under the box.
    m_quiet = true;
    m_model->setHidden(false);
    if (chosen >= 0)
        selectionModel()->setCurrentIndex(m_model->index(chosen),
                                          QItemSelectionModel::ClearAndSelect);
    m_quiet = false;
    reportUnreadableFolder(this, path, error);
}

int FileListBox::count() const { return m_model->rowCount(); }

int FileListBox::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::setSelectedRow(int row)
{
    if (row < 0) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(m_model->index(row));
}

QString FileListBox::name(int row) const { return m_model->name(row); }

QString FileListBox::selectedName() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : name(row);
}

void FileListBox::currentMoved(const QModelIndex &current)
{
    if (m_quiet || !current.isValid())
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
    m_quiet = true;
    QListView::focusInEvent(event);
    if (!selectionModel()->hasSelection())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_quiet = false;
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectedRow() >= 0) {
        raiseDoubleClick();
        return;
    }
    QListView::keyPressEvent(event);
}

bool FileListBox::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    m_tipIndex = cutOffNameAt(this, help->pos(), option);
    m_tipPos = help->globalPos();
    showTip();
    return true;
}

// The name, then what the details hook says of the file once it has answered; it is asked
// once for each file of a listing.
void FileListBox::showTip()
{
    const QString path = m_tipIndex.isValid() ? files::joinPath(m_path, name(m_tipIndex.row())) : QString();
    QString text = name(m_tipIndex.row());
    if (fileDetails && m_tipIndex.isValid()) {
        const auto known = m_details.constFind(path);
        if (known == m_details.cend()) {
            m_details.insert(path, QString()); // asked
            fileDetails(path, [self = QPointer<FileListBox>(this), this, path, listing = m_listing](const QString &details) {
                if (!self || listing != m_listing)
                    return;
                m_details.insert(path, details);
                // Still over that file: the tooltip grows by the details.
                if (QToolTip::isVisible() && m_tipIndex.isValid()
                    && files::joinPath(m_path, name(m_tipIndex.row())) == path)
                    showTip();
            });
        } else if (!known->isEmpty()) {
            text += QLatin1Char('\n') + *known;
        }
    }
    showNameTip(this, m_tipIndex, m_tipPos, text);
}

void FileListBox::raiseClick()
{
    if (onClick)
        runtime::runHandler(this, onClick);
}

void FileListBox::raiseDoubleClick()
{
    if (onDoubleClick)
        runtime::runHandler(this, onDoubleClick);
}

} // namespace controls
