#include "TrackReader_p.h"

#include "FileTurns_p.h"
#include "Id3v2Tag_p.h"
#include "TrackTags_p.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace media {

namespace {

// A piece a read asks for, and how far the reader keeps ahead of the decoder: a few seconds
// of a typical MP3, little memory, and the decoder never waits on a healthy disk.
constexpr qsizetype kPieceBytes = 64 * 1024;
constexpr qsizetype kAheadBytes = 256 * 1024;

} // namespace

struct TrackReader::State {
    std::mutex mutex;
    std::condition_variable room; // the decoder took some, or the owner let go
    std::function<void()> wake;
    News news;
    qsizetype buffered = 0;
    bool hasNews = false;
    bool abandoned = false;
    // While the thread waits in a call on the file, the owner letting go interrupts it.
    pthread_t thread{};
    bool inCall = false;

    bool isAbandoned()
    {
        const std::lock_guard lock(mutex);
        return abandoned;
    }

    // Runs a blocking call on the file where letting go of the reader can interrupt it.
    template <typename Call>
    auto interruptibly(const Call &call)
    {
        {
            const std::lock_guard lock(mutex);
            inCall = true;
        }
        const auto result = call();
        const int error = errno;
        {
            const std::lock_guard lock(mutex);
            inCall = false;
        }
        errno = error;
        return result;
    }

    // The file's turn for the next calls (see FileTurn); when it is not granted, tells why
    // where there is something to tell.
    bool takeTurn(std::optional<FileTurn> &turn, const QString &path)
    {
        turn.emplace(path, [this] { return isAbandoned(); });
        if (!turn->granted() && turn->notAnswering())
            fail(Failure::NotAnswering, 0);
        return turn->granted();
    }

    // Records an outcome and tells the owner; false when the owner has let go.
    // `change` runs under the lock.
    bool tell(const std::function<void()> &change)
    {
        {
            const std::lock_guard lock(mutex);
            if (abandoned)
                return false;
            change();
            hasNews = true;
        }
        wake();
        return true;
    }

    bool fail(Failure failure, int cause)
    {
        return tell([&] {
            news.failure = failure;
            news.cause = cause;
        });
    }

    // Waits while the reader is far enough ahead; false when the owner has let go.
    bool waitForRoom()
    {
        std::unique_lock lock(mutex);
        room.wait(lock, [this] { return abandoned || buffered < kAheadBytes; });
        return !abandoned;
    }

    void read(const QString &path);
    void readAll(const QString &path, int fd);
};

void TrackReader::State::read(const QString &path)
{
    std::optional<RegularFile> file;
    {
        std::optional<FileTurn> turn;
        if (!takeTurn(turn, path))
            return;
        interruptibly([&] { return &file.emplace(path); });
        if (turn->notAnswering()) {
            fail(Failure::NotAnswering, 0);
            return;
        }
    }
    Found found{file->nativePath(), {}};
    if (!file->isOpen()) {
        if (tell([&] { news.found = std::move(found); }))
            fail(file->failure(), file->cause());
        return;
    }
    // The tags are read from the file that plays. Then the decoder is fed from the first byte
    // after the version 2 tags: fed a tag, it would hold all of it (a tag may state a quarter
    // of a gigabyte) before it found the sound.
    {
        std::optional<FileTurn> turn;
        if (!takeTurn(turn, path))
            return;
        const int fd = file->descriptor();
        found.tags = interruptibly([&] { return readOpenTrackTags(fd); });
        const qint64 tagEnd = interruptibly([&] { return id3v2TagsEnd(fd); });
        if (turn->notAnswering()) {
            fail(Failure::NotAnswering, 0);
            return;
        }
        ::lseek(fd, off_t(std::max<qint64>(tagEnd, 0)), SEEK_SET);
    }
    if (!tell([&] { news.found = std::move(found); }))
        return;
    readAll(path, file->descriptor());
}

void TrackReader::State::readAll(const QString &path, int fd)
{
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    while (waitForRoom()) {
        std::optional<FileTurn> turn;
        if (!takeTurn(turn, path))
            return;
        const ssize_t n = interruptibly([&] { return ::read(fd, piece.data(), size_t(piece.size())); });
        const int error = errno;
        if (n < 0 && error == EINTR) {
            if (turn->notAnswering()) { // given up on: the play has said so
                fail(Failure::NotAnswering, 0);
                return;
            }
            continue; // let go of (seen at the next wait for room), or a stray signal
        }
        turn.reset();
        if (n < 0) {
            fail(Failure::ReadError, error);
            return;
        }
        if (n == 0) {
            tell([this] { news.atEnd = true; });
            return;
        }
        const bool wanted = tell([&] {
            news.bytes.append(piece.constData(), n);
            buffered += n;
        });
        if (!wanted)
            return;
    }
}

TrackReader::TrackReader(const QString &path, std::function<void()> wake)
    : m_state(std::make_shared<State>())
{
    m_state->wake = std::move(wake);
    // The thread owns a share of the state, so it outlives a reader let go of while it waits.
    std::thread([state = m_state, path] {
        state->thread = pthread_self();
        state->read(path);
    }).detach();
}

TrackReader::~TrackReader()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->abandoned = true;
        // A call that waits on a file nobody wants any more is cut short where it can be, so
        // the file is closed now rather than when the call comes back.
        if (m_state->inCall)
            FileTurn::interrupt(m_state->thread);
    }
    m_state->room.notify_all();
}

bool TrackReader::hasNews() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->hasNews;
}

TrackReader::News TrackReader::take()
{
    News news;
    {
        const std::lock_guard lock(m_state->mutex);
        news = std::exchange(m_state->news, News());
        // An end or a failure stays in place for later takes.
        m_state->news.atEnd = news.atEnd;
        m_state->news.failure = news.failure;
        m_state->news.cause = news.cause;
        m_state->hasNews = false;
        m_state->buffered = 0;
    }
    m_state->room.notify_all();
    return news;
}

} // namespace media
