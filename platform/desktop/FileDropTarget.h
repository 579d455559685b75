#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDropEvent;
class QMimeData;
class QWidget;

namespace desktop {

// Takes files dropped on a window from outside the program (a file manager's file:// URIs),
// to copy or to link: a drop of one local file, or of several of which at least one has a
// name that matches the pattern (letter case ignored), the first of those; a folder or other
// file that is not a regular one is never taken. Any other drop from outside, or one that
// may only move, is refused anywhere on the window, which the pointer shows while dragging; drags that start inside
// the program are left to the window's controls as before. The file reaches `onDrop` as the
// lists would show its path (see FileNames.h), after the drop is over.
class FileDropTarget : public QObject
{
    Q_OBJECT
public:
    // The target belongs to the window (a child of it).
    FileDropTarget(QWidget *window, const QString &pattern);

    std::function<void(const QString &path)> onDrop;

    // The file a drop of this data would take.
    std::optional<QString> chosenFile(const QMimeData &data) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool answer(QDropEvent *event);

    QString m_pattern;
    std::optional<QString> m_chosen; // for the drag under way
};

} // namespace desktop
