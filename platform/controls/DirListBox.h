#pragma once

#include "files/FolderReader.h"
#include "runtime/Form.h"
#include "runtime/Twips.h"

#include <QTreeWidget>

#include <functional>

namespace controls {

// A folder list: the current folder's path as a chain of open folders from the root down,
// with the current folder's subfolders below it. Double-clicking (or Enter on) a folder
// opens it. It starts at the process's current folder. Folders are read off the GUI thread:
// the list changes when the listing arrives. A folder name that the list's width cuts off
// shows whole in a tooltip. Screen readers see it as DirListAccessible says.
class DirListBox : public QTreeWidget
{
    Q_OBJECT
public:
    DirListBox(runtime::Form *window, runtime::TwipsRect rect, files::FolderReader &reader);

    // The current folder, a full path ("/" at the root, no trailing "/" below it); while a
    // folder is being read, still the one shown.
    QString path() const { return m_path; }
    // Opens the folder once it is read and, when it differs from the current one, raises the
    // change event. A folder that cannot be read is reported to the user and leaves the list
    // as it was. `then` learns whether the folder opened; a request that a later one
    // overtakes never learns.
    void setPath(const QString &folder, std::function<void(bool opened)> then = {});
    // The same without a change event (used to put the list back where the others are).
    void showPath(const QString &folder, std::function<void(bool opened)> then = {});

    // The current folder changed.
    std::function<void()> onChange;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    // The folders are always open, so no expand or collapse marks are drawn.
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}

private:
    enum class Opening { Change, Show, Start };
    void openLater(const QString &folder);
    void open(const QString &folder, Opening how, std::function<void(bool)> then);
    void opened(const QString &path, const files::FolderReader::Listing &listing, Opening how);
    void rebuild(const QString &folder, const files::NameList &subfolders);

    files::ListingRequests m_requests;
    QString m_path;
    QTreeWidgetItem *m_shownItem = nullptr; // the current folder's row
};

} // namespace controls
