#pragma once

#include "DirectorySource.h"
#include "Form.h"
#include "Twips.h"

#include <QListView>

#include <functional>

class QStringListModel;

namespace platform {

// A file list: the names of a folder's files that match a pattern (letter case ignored),
// at most one of them selected. It starts at the process's current folder with nothing
// selected. Large folders stay quick: the names are listed once and drawn on demand.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    FileListBox(Form *window, TwipsRect rect, const DirectorySource &source,
                const QString &pattern);

    QString Path() const { return m_path; }
    // Lists the folder's matching files with none selected. A folder that cannot be read is
    // reported to the user and leaves the list as it was; the result then is false.
    bool setPath(const QString &folder);

    QString Pattern() const { return m_pattern; }
    int ListCount() const;
    // The selected entry's row, -1 when none is selected.
    int ListIndex() const;
    // Selects a row (-1: none) as the user would, with the click event.
    void setListIndex(int row);
    QString List(int row) const;
    // The selected entry's name, without a folder part; empty when none is selected.
    QString FileName() const;

    // The user selected an entry, by mouse or by moving the selection with the keys.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void currentMoved(const QModelIndex &current);
    void raiseClick();

    const DirectorySource &m_source;
    QString m_pattern;
    QString m_path;
    QStringListModel *m_model;
    bool m_listing = false;
};

} // namespace platform
