#include "FileDropTarget.h"

#include "runtime/HandlerGate.h"
#include "tasks/OffThread.h"
#include "text/FileNames.h"
#include "text/FileUris.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <QWindow>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>

namespace desktop {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// Whether the path is known, by the deadline, to name something other than a regular file
// (a folder, a device, a pipe). The answer is waited for a moment only, for all the paths of
// one drag together: a mount that does not answer holds up no drag, and playing the file then
// says what is wrong, as it does for a missing one.
bool knownNotRegular(const QByteArray &path, std::chrono::steady_clock::time_point deadline)
{
    auto kind = std::make_shared<std::promise<bool>>();
    std::future<bool> known = kind->get_future();
    tasks::start([path, kind] {
        struct stat status {};
        kind->set_value(::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode));
    });
    return known.wait_until(deadline) == std::future_status::ready && known.get();
}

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
    QList<QByteArray> paths;
    for (const QByteArray &uri : uris)
        if (const std::optional<QByteArray> path = text::localFilePath(uri))
            paths.append(*path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (const QByteArray &path : paths) {
        const QString file = text::decodeFilePath(path);
        const bool taken = uris.size() == 1 || QDir::match(m_pattern, file.section(QLatin1Char('/'), -1));
        if (taken && !knownNotRegular(path, deadline))
            return file;
    }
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
    // The file stays where it is: it is only played, so a drag that may only move it is
    // refused as well.
    const Qt::DropActions actions = event->possibleActions();
    if (!m_chosen || !(actions & (Qt::CopyAction | Qt::LinkAction))) {
        event->ignore();
        return true;
    }
    event->setDropAction(actions & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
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
