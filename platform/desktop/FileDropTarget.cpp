#include "FileDropTarget.h"

#include "runtime/Application.h"
#include "text/FileNames.h"
#include "text/FileUris.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <QWindow>

namespace desktop {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

FileDropTarget::FileDropTarget(QWidget *window, const QString &pattern)
    : QObject(window), m_pattern(pattern)
{
    window->installEventFilter(this);
}

std::optional<QString> FileDropTarget::chosenFile(const QMimeData &data) const
{
    if (!data.hasFormat(kUriList))
        return std::nullopt;
    // The URIs' escapes are read to bytes here: read as UTF-8, a name in another encoding
    // would be lost. What is not a file on this machine is no file to play.
    const QList<QByteArray> uris = text::uriList(data.data(kUriList));
    QStringList files;
    for (const QByteArray &uri : uris)
        if (const std::optional<QByteArray> path = text::localFilePath(uri))
            files.append(text::decodeFilePath(*path));
    if (uris.size() == 1 && files.size() == 1)
        return files.first();
    for (const QString &file : files)
        if (QDir::match(m_pattern, file.section(QLatin1Char('/'), -1)))
            return file;
    return std::nullopt;
}

// Drags reach the window's native window before any of its controls: watching that one
// window covers the controls that take drops of their own, such as the path box.
bool FileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = static_cast<QWidget *>(parent());
    if (watched == window) {
        if (event->type() == QEvent::Show && window->windowHandle())
            window->windowHandle()->installEventFilter(this);
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return answer(static_cast<QDropEvent *>(event));
    default:
        return false;
    }
}

bool FileDropTarget::answer(QDropEvent *event)
{
    if (event->source())
        return false; // a drag inside the program
    // The data comes from the program the drag started in: asked for once a drag, not at
    // every move of the pointer.
    if (event->type() == QEvent::DragEnter)
        m_chosen = chosenFile(*event->mimeData());
    if (!m_chosen) {
        event->ignore();
        return true;
    }
    // The file stays where it is: it is only played.
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::Drop) {
        // After the drop is over, so the program it came from is not kept waiting by what
        // playing the file may show.
        QMetaObject::invokeMethod(
                this, [this, path = *m_chosen] {
                    // Unless the window has been unloaded (hidden) meanwhile.
                    if (onDrop && static_cast<QWidget *>(parent())->isVisible())
                        runtime::runHandler([&] { onDrop(path); });
                },
                Qt::QueuedConnection);
    }
    return true;
}

} // namespace desktop
