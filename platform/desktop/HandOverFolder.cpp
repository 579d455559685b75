/*
 * Keeps one private temporary folder for copies handed to other programs, and tracks for each copy
 * when the receiving program has had its chance to open it. newFolder goes through path(), which
 * makes the PrivateFolder again whenever it has gone or been replaced and registers its removal
 * with the application's clean-ups. handedOver adds an inotify watch and timestamps,
 * readWatchEvents updates them as the socket notifier reports events, and reconsider either runs
 * the queued whenSettled callbacks or arms the single-shot deadline for the earliest copy still
 * pending. Every time is read from m_clock, so a clock set later would mix with earlier
 * timestamps.
 */
#include "HandOverFolder.h"

#include "PrivateFolder.h"

#include "runtime/Application.h"
#include "text/SystemErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

// TMPDIR when it names an existing folder, else the standard one (Qt would put a folder for a
// TMPDIR that does not exist at the root of the file system).
QString temporaryBase()
{
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    if (!tmpdir.isEmpty() && QDir::isAbsolutePath(tmpdir) && QFileInfo(tmpdir).isDir())
        return tmpdir;
    return QStringLiteral("/tmp");
}

} // namespace

HandOverFolder::HandOverFolder(QObject *parent)
    : QObject(parent)
    , m_deadline(new QTimer(this))
{
    // The timer lives inside the lambda, so the default clock counts milliseconds from this
    // object's construction.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->elapsed(); };
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &HandOverFolder::reconsider);
    // When inotify cannot be had, m_inotify stays negative: no watch is ever added, no copy is
    // marked opened, and each copy settles only after FairChanceMs.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        m_watchEvents = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_watchEvents, &QSocketNotifier::activated, this, &HandOverFolder::readWatchEvents);
    }
}

HandOverFolder::~HandOverFolder()
{
    // The registered clean-up shares m_folder; unregistering it first leaves the removal below as
    // the only one.
    if (m_cleanup != 0)
        if (runtime::Application *app = runtime::Application::current())
            app->removeCleanup(m_cleanup);
    if (m_folder)
        m_folder->remove();
    delete m_watchEvents;
    if (m_inotify >= 0)
        ::close(m_inotify);
}

namespace {
const QString kApplicationFolderName = QStringLiteral("wuxia-hand-over-folder");

HandOverFolder *applicationFolder()
{
    // Looked up by object name among the application's direct children, so ofApplication makes at
    // most one per run and whenApplicationSettled never makes one.
    return QCoreApplication::instance()->findChild<HandOverFolder *>(kApplicationFolderName,
                                                                     Qt::FindDirectChildrenOnly);
}
} // namespace

HandOverFolder &HandOverFolder::ofApplication()
{
    HandOverFolder *folder = applicationFolder();
    if (!folder) {
        folder = new HandOverFolder(QCoreApplication::instance());
        folder->setObjectName(kApplicationFolderName);
    }
    return *folder;
}

void HandOverFolder::whenApplicationSettled(std::function<void()> then)
{
    if (HandOverFolder *folder = applicationFolder())
        folder->whenSettled(std::move(then));
    else
        then();
}

QString HandOverFolder::path(QString *error)
{
    // A failed make leaves m_folder null, so the result is empty with the reason already in
    // *error.
    if (!m_folder || !m_folder->isIntact())
        makeFolder(error);
    return m_folder ? m_folder->path() : QString();
}

QString HandOverFolder::newFolder(QString *error)
{
    const QString base = path(error);
    if (base.isEmpty())
        return {};
    // mkdtemp fills in the six X's, creates the folder with mode 0700 and fails rather than reuse
    // an existing name.
    QByteArray name = QFile::encodeName(base + QStringLiteral("/copy-XXXXXX"));
    if (!::mkdtemp(name.data())) {
        if (error)
            *error = text::systemErrorText(errno);
        return {};
    }
    return QFile::decodeName(name);
}

void HandOverFolder::makeFolder(QString *error)
{
    // Gone or replaced: what is there now is not ours to remove.
    m_folder.reset();
    m_folder = PrivateFolder::make(temporaryBase(), QStringLiteral("wuxia-companion-"), error);
    if (!m_folder)
        return;
    if (runtime::Application *app = runtime::Application::current()) {
        // Only the current folder stays registered; dropping the old clean-up also lets go of the
        // old folder's handles.
        if (m_cleanup != 0)
            app->removeCleanup(m_cleanup);
        m_cleanup = app->addCleanup([folder = m_folder] { folder->remove(); });
    }
}

void HandOverFolder::handedOver(const QString &file)
{
    // The first hand-over inserts a Copy with no watch; handing the same file over again keeps its
    // watch but restarts its timing.
    Copy &copy = m_copies[file];
    if (copy.watch < 0 && m_inotify >= 0)
        copy.watch = ::inotify_add_watch(m_inotify, QFile::encodeName(file).constData(),
                                         IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    copy.handedOverAt = m_clock();
    copy.lastTouched = copy.handedOverAt;
    copy.opened = false;
    reconsider();
}

void HandOverFolder::handOverFailed(const QString &file)
{
    // An unknown file is ignored, so a failure reported twice does nothing more.
    const auto found = m_copies.find(file);
    if (found == m_copies.end())
        return;
    if (found->watch >= 0 && m_inotify >= 0)
        ::inotify_rm_watch(m_inotify, found->watch);
    m_copies.erase(found);
    reconsider();
}

void HandOverFolder::readWatchEvents()
{
    // Aligned so that each record can be read as an inotify_event where it lies.
    alignas(inotify_event) char buffer[4096];
    const qint64 now = m_clock();
    for (;;) {
        // The descriptor is non-blocking, so the loop drains every queued event and stops once
        // read finds nothing (returns -1).
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header plus len bytes of name; the next record starts after
            // both.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->wd < 0) // the queue overflowed: no file named
                continue;
            for (Copy &copy : m_copies) {
                if (copy.watch != event->wd)
                    continue;
                // The copy is kept with watch -1, so it still settles by its recorded times.
                if (event->mask & IN_IGNORED) { // the file went, and its watch with it
                    copy.watch = -1;
                    continue;
                }
                // Any event, opening or closing, restarts the quiet period; only IN_OPEN marks the
                // copy as opened.
                copy.opened = copy.opened || (event->mask & IN_OPEN);
                copy.lastTouched = now;
            }
        }
    }
    reconsider();
}

bool HandOverFolder::isSettled(const Copy &copy) const
{
    return m_clock() >= settlesAt(copy);
}

qint64 HandOverFolder::settlesAt(const Copy &copy) const
{
    // Example: handed over at 1000 ms and never opened, it settles at 21000; opened, last touched
    // at 4000, it settles at min(7000, 21000) = 7000.
    const qint64 giveUp = copy.handedOverAt + FairChanceMs;
    return copy.opened ? std::min(copy.lastTouched + QuietMs, giveUp) : giveUp;
}

bool HandOverFolder::isSettled(const QString &file) const
{
    const auto found = m_copies.constFind(file);
    return found == m_copies.constEnd() || isSettled(*found);
}

bool HandOverFolder::isSettled() const
{
    // With no copies at all this is true.
    return std::all_of(m_copies.cbegin(), m_copies.cend(), [this](const Copy &c) { return isSettled(c); });
}

void HandOverFolder::whenSettled(std::function<void()> then)
{
    m_waiting.append(std::move(then));
    reconsider();
}

void HandOverFolder::setClock(Clock clock) { m_clock = std::move(clock); }

void HandOverFolder::reconsider()
{
    // Times are only checked while someone waits, so with nothing waiting no timer runs.
    if (m_waiting.isEmpty())
        return;
    qint64 next = LLONG_MAX;
    for (const Copy &copy : std::as_const(m_copies))
        if (!isSettled(copy))
            next = std::min(next, settlesAt(copy));
    if (next != LLONG_MAX) {
        // At least 1 ms, so a copy due right now still gets a timeout instead of a zero or
        // negative interval.
        m_deadline->start(int(std::max<qint64>(1, next - m_clock())));
        return;
    }
    m_deadline->stop();
    // Swapped out before the calls, so a callback that calls whenSettled again waits for a later
    // round instead of growing the list being walked.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &then : waiting)
        then();
}

} // namespace desktop
