#include "Playback.h"

#include "Mp3Decoder.h"
#include "SoundOutput.h"

#include <QFileInfo>
#include <QObject>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace media {

// What the owner's thread and the playing thread share. The thread holds it too, so a thread
// that is still stuck in the sound server when its owner goes away touches nothing freed.
struct Playback::Shared : std::enable_shared_from_this<Playback::Shared> {
    std::mutex mutex;
    std::condition_variable wake; // a request or the end
    std::optional<Request> request;
    bool quitting = false;
    QObject *owner = nullptr;          // cleared when the owner goes away
    Playback *playback = nullptr;      // likewise
    QByteArray applicationName;

    // Every start and stop begins a new generation; a play notices it is no longer wanted
    // when the generation moves on.
    std::atomic<quint64> generation{0};
    quint64 startedGeneration = 0; // owner's thread only
    std::atomic<bool> playing{false};
    std::atomic<qint64> playedMilliseconds{0};

    void run();
    void play(const Request &request, quint64 generation);
    void finish(quint64 generation);
    void fail(quint64 generation, Failure failure, const QString &path);
};

namespace {

// Samples go to the server in pieces well under its buffer (23 ms of 44.1 kHz stereo), so a
// piece is taken as soon as there is room and stopping is noticed between pieces.
constexpr std::size_t kChunkBytes = 4096;
Playback::Failure openFailure(int error)
{
    return error == ENOENT || error == ENOTDIR ? Playback::Failure::Missing
         : error == EISDIR                     ? Playback::Failure::NotAudio
                                               : Playback::Failure::NotReadable;
}

} // namespace

void Playback::Shared::run()
{
    for (;;) {
        Request next;
        quint64 nextGeneration = 0;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return quitting || request.has_value(); });
            if (quitting)
                break;
            next = std::move(*request);
            request.reset();
            nextGeneration = generation.load();
        }
        play(next, nextGeneration);
    }
}

void Playback::Shared::play(const Request &request, quint64 wanted)
{
    const auto stillWanted = [&] { return generation.load() == wanted; };
    Mp3Decoder decoder;
    if (const int error = decoder.open(request.path))
        return fail(wanted, openFailure(error), request.path);
    decoder.setVolume(request.volume);

    SoundOutput output;
    const QByteArray streamName = QFileInfo(request.path).fileName().toUtf8();
    unsigned char chunk[kChunkBytes];
    qint64 frames = 0;
    bool anySound = false;
    for (int round = 0; round < request.plays && stillWanted(); ++round) {
        if (round > 0 && !decoder.rewind())
            break;
        while (stillWanted()) {
            std::size_t size = 0;
            const Mp3Decoder::Status status = decoder.read(chunk, sizeof chunk, size);
            if (status != Mp3Decoder::Status::Samples)
                break; // the end, or a damaged part: what came before it has played
            anySound = true;
            const PcmFormat format = decoder.format();
            if (!output.isOpen() || !(output.format() == format)) {
                output.drain();
                if (!output.open(applicationName, streamName, format, request.speed))
                    return fail(wanted, Failure::NoSoundServer, request.path);
            }
            if (!output.write(chunk, size))
                return fail(wanted, Failure::SoundServerLost, request.path);
            frames += qint64(size) / (2 * format.channels);
            playedMilliseconds = frames * 1000 / format.rate;
        }
        if (!anySound)
            return fail(wanted, Failure::NotAudio, request.path);
    }
    if (stillWanted())
        output.drain();
    else
        output.discard();
    finish(wanted);
}

void Playback::Shared::finish(quint64 ended)
{
    std::lock_guard lock(mutex);
    if (generation.load() == ended)
        playing = false;
}

void Playback::Shared::fail(quint64 ended, Failure failure, const QString &path)
{
    finish(ended);
    std::lock_guard lock(mutex);
    if (!owner)
        return;
    QMetaObject::invokeMethod(
            owner, [shared = shared_from_this(), ended, failure, path] {
                // Runs on the owner's thread, where the owner (and so the playback) still lives.
                if (shared->playback)
                    shared->playback->failed(ended, failure, path);
            },
            Qt::QueuedConnection);
}

Playback::Playback(QObject *owner, QByteArray applicationName) : m_shared(std::make_shared<Shared>())
{
    m_shared->owner = owner;
    m_shared->playback = this;
    m_shared->applicationName = std::move(applicationName);
}

// The sound ends with its owner, but the owner does not wait for it: the thread may be in
// the middle of handing a piece to the sound server, and a slow or stuck server must not
// hold up the window. The thread stops playing at its next piece and then ends on its own.
Playback::~Playback()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->playback = nullptr;
    m_shared->quitting = true;
    ++m_shared->generation;
    m_shared->wake.notify_all();
}

void Playback::start(Request request)
{
    // The thread comes with the first play: a window that never plays has none.
    if (!m_threadStarted) {
        std::thread([shared = m_shared] { shared->run(); }).detach();
        m_threadStarted = true;
    }
    std::lock_guard lock(m_shared->mutex);
    m_shared->startedGeneration = ++m_shared->generation;
    m_shared->request = std::move(request);
    m_shared->playing = true;
    m_shared->playedMilliseconds = 0;
    m_shared->wake.notify_all();
}

void Playback::stop()
{
    std::lock_guard lock(m_shared->mutex);
    ++m_shared->generation;
    m_shared->request.reset();
    m_shared->playing = false;
}

bool Playback::isPlaying() const
{
    return m_shared->playing;
}

qint64 Playback::position() const
{
    return m_shared->playedMilliseconds;
}

void Playback::failed(quint64 generation, Failure failure, const QString &path)
{
    // A failure of a play that a later start has replaced is no news to the user.
    if (generation == m_shared->startedGeneration && onFailure)
        onFailure(failure, path);
}

} // namespace media
