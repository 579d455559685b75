#pragma once

#include "runtime/Form.h"
#include "files/FolderReader.h"
#include "runtime/Twips.h"

#include <QHash>
#include <QListView>

#include <functional>

namespace controls {

class NameListModel;

// A file list: the names of a folder's files that match a pattern (letter case ignored),
// at most one of them selected. It starts at the process's current folder with nothing
// selected. The folder is read off the GUI thread; while a listing runs the list is empty,
// so no name of the folder it showed before can be chosen. Large folders stay quick: the
// names are kept as the file system gives them and decoded for the rows drawn. A name that the
// list's width cuts off shows whole in a tooltip.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    FileListBox(runtime::Form *window, runtime::TwipsRect rect, files::FolderReader &reader,
                const QString &pattern);
    ~FileListBox() override;

    // The folder whose files are listed; during a listing, still the one listed before.
    QString path() const { return m_path; }
    // Lists the folder's matching files with none selected once the listing arrives. A folder
    // that cannot be read is reported to the user and the list shows the folder it showed
    // before. `then` learns whether the folder was listed; a request that a later one
    // overtakes never learns.
    void setPath(const QString &folder, std::function<void(bool listed)> then = {});

    QString pattern() const { return m_pattern; }
    int count() const;
    // The selected entry's row, -1 when none is selected.
    int selectedRow() const;
    // Selects a row (-1: none) as the user would, with the click event.
    void setSelectedRow(int row);
    QString name(int row) const;
    // The selected entry's name, without a folder part; empty when none is selected.
    QString selectedName() const;

    // The user selected an entry, by mouse or by moving the selection with the keys.
    std::function<void()> onClick;
    // The user double-clicked an entry, or pressed Enter on the selected one.
    std::function<void()> onDoubleClick;

    // Lines that a tooltip shows under a cut-off file name (a track's title, artist and
    // length), for the file's full path; empty for none. The hook answers through `reply`,
    // at once or later on the window's thread, and is asked once for each file of a listing.
    using DetailsReply = std::function<void(const QString &details)>;
    std::function<void(const QString &path, DetailsReply reply)> fileDetails;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void listed(const QString &path, const files::FolderReader::Listing &listing);
    void unreadable(const QString &path, int error, int chosen);
    void currentMoved(const QModelIndex &current);
    void raiseClick();
    void raiseDoubleClick();
    void showTip();

    files::ListingRequests m_requests;
    QString m_pattern;
    QString m_path;
    NameListModel *m_model;
    // The list changes its own selection: no click.
    bool m_quiet = false;
    // The file whose name a tooltip shows, where, and the details known of the listing's files.
    QPersistentModelIndex m_tipIndex;
    QPoint m_tipPos;
    QHash<QString, QString> m_details;
    int m_listing = 0;
};

} // namespace controls
