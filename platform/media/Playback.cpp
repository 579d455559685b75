#include "Playback.h"

#include "Mp3Decoder_p.h"
#include "SoundOutput_p.h"
#include "TrackReader_p.h"

#include <QObject>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace media {

// What a playback and the sound thread share about it. A job holds it too, so a play that is
// still handing a piece to the sound server when its owner goes away touches nothing freed.
struct Playback::Shared : std::enable_shared_from_this<Playback::Shared> {
    std::mutex mutex;              // guards owner, playback, and generation with playing
    QObject *owner = nullptr;      // cleared when the owner goes away
    Playback *playback = nullptr;  // likewise
    QByteArray applicationName;

    // Every start and stop begins a new generation; a play notices it is no longer wanted
    // when the generation moves on.
    std::atomic<quint64> generation{0};
    quint64 startedGeneration = 0; // owner's thread only
    std::atomic<bool> playing{false};
    std::atomic<bool> paused{false};
    std::atomic<double> volume{1};
    std::atomic<qint64> playedMilliseconds{0};

    void finish(quint64 generation);
    void fail(quint64 generation, Failure failure, int cause, const QString &path);
};

namespace {

// Samples go to the server in pieces well under its buffer (23 ms of 44.1 kHz stereo), so a
// piece is taken as soon as there is room and stopping is noticed between pieces.
constexpr std::size_t kChunkBytes = 4096;
// A stream that has played out stays open this long, so the next play starts at once and
// plays that follow each other do not open a connection each.
constexpr auto kIdleStreamKept = std::chrono::seconds(2);

Playback::Failure fileFailure(TrackReader::Failure failure)
{
    switch (failure) {
    case TrackReader::Failure::Missing: return Playback::Failure::Missing;
    case TrackReader::Failure::NoPermission: return Playback::Failure::NoPermission;
    case TrackReader::Failure::IsFolder: return Playback::Failure::IsFolder;
    case TrackReader::Failure::NotRegularFile: return Playback::Failure::NotRegularFile;
    case TrackReader::Failure::NotOpened: return Playback::Failure::NotOpened;
    case TrackReader::Failure::None:
    case TrackReader::Failure::ReadError: break;
    }
    return Playback::Failure::ReadError;
}

struct Job {
    Playback::Request request;
    std::shared_ptr<Playback::Shared> shared;
    quint64 generation = 0;
};

// The program plays one sound at a time, on one thread that lives as long as the program:
// a start from any playback ends the sound before it. The thread keeps its decoder and its
// sound server stream from one play to the next.
class SoundThread
{
public:
    static SoundThread &instance()
    {
        // Never destroyed: the thread may be waiting on the sound server when the program ends.
        static SoundThread *thread = new SoundThread;
        return *thread;
    }

    void post(Job job)
    {
        std::lock_guard lock(m_mutex);
        m_next = std::move(job);
        m_hasNext = true;
        m_wake.notify_all();
    }

    // Something the thread may be waiting for has changed: a stop, or a reader's news.
    void wake()
    {
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }

private:
    SoundThread()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        Mp3Decoder decoder;
        SoundOutput output;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                if (!m_hasNext && output.isOpen()
                    && !m_wake.wait_for(lock, kIdleStreamKept, [this] { return m_hasNext.load(); })) {
                    lock.unlock();
                    output.close();
                    continue;
                }
                m_wake.wait(lock, [this] { return m_hasNext.load(); });
                job = std::move(*m_next);
                m_next.reset();
                m_hasNext = false;
            }
            play(job, decoder, output);
        }
    }

    void play(const Job &job, Mp3Decoder &decoder, SoundOutput &output)
    {
        const Playback::Request &request = job.request;
        Playback::Shared &shared = *job.shared;
        const auto stillWanted = [&] { return !m_hasNext && shared.generation.load() == job.generation; };

        unsigned char chunk[kChunkBytes];
        qint64 frames = 0;
        bool anySound = false;
        for (int round = 0; round < request.plays && stillWanted(); ++round) {
            // Each round reads the file afresh; the reader goes (and closes the file) with it.
            TrackReader reader(request.path, [this] { wake(); });
            if (!decoder.open())
                return shared.fail(job.generation, Playback::Failure::NotAudio, 0, request.path);
            double volume = shared.volume.load();
            decoder.setVolume(volume);
            bool fileEnded = false;
            while (stillWanted()) {
                if (shared.paused.load()) {
                    holdWhilePaused(shared, output, stillWanted);
                    continue;
                }
                if (shared.volume.load() != volume)
                    decoder.setVolume(volume = shared.volume.load());
                std::size_t size = 0;
                const Mp3Decoder::Status status = decoder.read(chunk, sizeof chunk, size);
                if (status == Mp3Decoder::Status::Error)
                    break; // a damaged part: what came before it has played
                if (status == Mp3Decoder::Status::NeedMore) {
                    if (fileEnded)
                        break;
                    const TrackReader::News news = waitForNews(reader, stillWanted);
                    if (news.failure != TrackReader::Failure::None && stillWanted()) {
                        decoder.close();
                        return shared.fail(job.generation, fileFailure(news.failure), news.cause,
                                           request.path);
                    }
                    decoder.feed(news.bytes);
                    fileEnded = news.atEnd;
                    continue;
                }
                anySound = true;
                const PcmFormat format = decoder.format();
                if (!output.accepts(shared.applicationName, format, request.speed)) {
                    output.drain();
                    if (!output.open(shared.applicationName, format, request.speed)) {
                        decoder.close();
                        return shared.fail(job.generation, Playback::Failure::NoSoundServer, 0, request.path);
                    }
                }
                if (!output.write(chunk, size)) {
                    output.close();
                    decoder.close();
                    return shared.fail(job.generation, Playback::Failure::SoundServerLost, 0, request.path);
                }
                frames += qint64(size) / (2 * format.channels);
                shared.playedMilliseconds = frames * 1000 / format.rate;
            }
            decoder.close();
            if (!anySound && stillWanted())
                return shared.fail(job.generation, Playback::Failure::NotAudio, 0, request.path);
        }
        // A play that ran to its end leaves its last piece playing in the open stream.
        if (!stillWanted())
            output.discard();
        shared.finish(job.generation);
    }

    // Holds the play until the pause ends or the play is no longer wanted. The pause is heard
    // at once: the tenth of a second the server holds is thrown away.
    template <typename StillWanted>
    void holdWhilePaused(Playback::Shared &shared, SoundOutput &output, const StillWanted &stillWanted)
    {
        output.discard();
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return !shared.paused.load() || !stillWanted(); });
    }

    // Waits until the reader has news, or the play is no longer wanted (a new start, a stop).
    template <typename StillWanted>
    TrackReader::News waitForNews(TrackReader &reader, const StillWanted &stillWanted)
    {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return !stillWanted() || reader.hasNews(); });
        }
        return reader.take();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_next;
    std::atomic<bool> m_hasNext{false};
};

} // namespace

void Playback::Shared::finish(quint64 ended)
{
    std::lock_guard lock(mutex);
    if (generation.load() != ended)
        return;
    playing = false;
    if (!owner)
        return;
    QMetaObject::invokeMethod(
            owner, [shared = shared_from_this(), ended] {
                if (shared->playback)
                    shared->playback->ended(ended);
            },
            Qt::QueuedConnection);
}

void Playback::Shared::fail(quint64 ended, Failure failure, int cause, const QString &path)
{
    finish(ended);
    std::lock_guard lock(mutex);
    if (!owner)
        return;
    QMetaObject::invokeMethod(
            owner, [shared = shared_from_this(), ended, failure, cause, path] {
                // Runs on the owner's thread, where the owner (and so the playback) still lives.
                if (shared->playback)
                    shared->playback->failed(ended, failure, cause, path);
            },
            Qt::QueuedConnection);
}

Playback::Playback(QObject *owner, QByteArray applicationName) : m_shared(std::make_shared<Shared>())
{
    m_shared->owner = owner;
    m_shared->playback = this;
    m_shared->applicationName = std::move(applicationName);
}

// The sound ends with its owner, but the owner does not wait for it: the sound thread may be
// in the middle of handing a piece to the sound server, and a slow or stuck server must not
// hold up the window. The thread stops playing at its next piece.
Playback::~Playback()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->playback = nullptr;
    }
    stop();
}

void Playback::start(Request request)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->startedGeneration = ++m_shared->generation;
        m_shared->playing = true;
        m_shared->paused = false;
        m_shared->volume = request.volume;
        m_shared->playedMilliseconds = 0;
    }
    SoundThread::instance().post({std::move(request), m_shared, m_shared->startedGeneration});
}

// The play in progress sees the new generation before its next piece, or at once when it
// waits for its file.
void Playback::stop()
{
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->playing = false;
        m_shared->paused = false;
    }
    SoundThread::instance().wake();
}

void Playback::pause(bool paused)
{
    if (!m_shared->playing)
        return;
    m_shared->paused = paused;
    SoundThread::instance().wake();
}

bool Playback::isPaused() const
{
    return m_shared->paused;
}

void Playback::setVolume(double volume)
{
    m_shared->volume = volume;
}

bool Playback::isPlaying() const
{
    return m_shared->playing;
}

qint64 Playback::position() const
{
    return m_shared->playedMilliseconds;
}

void Playback::ended(quint64 generation)
{
    // The end of a play that a later start has replaced is no news.
    if (generation == m_shared->startedGeneration && onEnded)
        onEnded();
}

void Playback::failed(quint64 generation, Failure failure, int cause, const QString &path)
{
    // A failure of a play that a later start has replaced is no news to the user.
    if (generation == m_shared->startedGeneration && onFailure)
        onFailure(failure, cause, path);
}

} // namespace media
