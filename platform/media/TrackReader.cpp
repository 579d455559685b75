#include "TrackReader_p.h"

#include "Id3v2Tag_p.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    void readAll(int fd);
};

void TrackReader::State::read(const QString &path)
{
    const RegularFile file(path);
    if (!file.isOpen()) {
        fail(file.failure(), file.cause());
        return;
    }
    // The decoder is fed from the first byte after the version 2 tags: fed a tag, it would hold
    // all of it (a tag may state a quarter of a gigabyte) before it found the sound.
    if (const qint64 tagEnd = id3v2TagsEnd(file.descriptor()); tagEnd > 0)
        ::lseek(file.descriptor(), off_t(tagEnd), SEEK_SET);
    readAll(file.descriptor());
}

void TrackReader::State::readAll(int fd)
{
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    while (waitForRoom()) {
        const ssize_t n = ::read(fd, piece.data(), size_t(piece.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(Failure::ReadError, errno);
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
    std::thread([state = m_state, path] { state->read(path); }).detach();
}

TrackReader::~TrackReader()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->abandoned = true;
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
