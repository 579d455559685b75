#pragma once

#include "DirectorySource.h"
#include "Form.h"
#include "Twips.h"

#include <QTreeWidget>

#include <functional>

namespace platform {

// A folder list: the current folder's path as a chain of open folders from the root down,
// with the current folder's subfolders below it. Double-clicking (or Enter on) a folder
// opens it. It starts at the process's current folder.
class DirListBox : public QTreeWidget
{
    Q_OBJECT
public:
    DirListBox(Form *window, TwipsRect rect, const DirectorySource &source);

    // The current folder, a full path ("/" at the root, no trailing "/" below it).
    QString Path() const { return m_path; }
    // Opens the folder and, when it differs from the current one, raises the change event.
    // A folder that cannot be read is reported to the user and leaves the list as it was;
    // the result then is false.
    bool setPath(const QString &folder);
    // The same without a change event (used to put the list back where the others are).
    bool showPath(const QString &folder);

    // The current folder changed.
    std::function<void()> onChange;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The folders are always open, so no expand or collapse marks are drawn.
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}

private:
    void openLater(const QString &folder);
    bool open(const QString &folder, bool notify);
    void rebuild(const QString &folder, const QStringList &subfolders);

    const DirectorySource &m_source;
    QString m_path;
};

} // namespace platform
