#include "Playback.h"

#include "Mp3Decoder.h"
#include "SoundOutput.h"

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
    std::atomic<qint64> playedMilliseconds{0};

    void finish(quint64 generation);
    void fail(quint64 generation, Failure failure, const QString &path);
};

namespace {

// Samples go to the server in pieces well under its buffer (23 ms of 44.1 kHz stereo), so a
// piece is taken as soon as there is room and stopping is noticed between pieces.
constexpr std::size_t kChunkBytes = 4096;
// A stream that has played out stays open this long, so the next play starts at once and
// plays that follow each other do not open a connection each.
constexpr auto kIdleStreamKept = std::chrono::seconds(2);

Playback::Failure openFailure(int error)
{
    return error == ENOENT || error == ENOTDIR ? Playback::Failure::Missing
         : error == EISDIR                     ? Playback::Failure::NotAudio
                                               : Playback::Failure::NotReadable;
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
        if (const int error = decoder.open(request.path))
            return shared.fail(job.generation, openFailure(error), request.path);
        decoder.setVolume(request.volume);

        unsigned char chunk[kChunkBytes];
        qint64 frames = 0;
        bool anySound = false;
        for (int round = 0; round < request.plays && stillWanted(); ++round) {
            if (round > 0 && !decoder.rewind())
                break;
            while (stillWanted()) {
                std::size_t size = 0;
                if (decoder.read(chunk, sizeof chunk, size) != Mp3Decoder::Status::Samples)
                    break; // the end, or a damaged part: what came before it has played
                anySound = true;
                const PcmFormat format = decoder.format();
                if (!output.accepts(shared.applicationName, format, request.speed)) {
                    output.drain();
                    if (!output.open(shared.applicationName, format, request.speed))
                        return shared.fail(job.generation, Playback::Failure::NoSoundServer, request.path);
                }
                if (!output.write(chunk, size)) {
                    output.close();
                    return shared.fail(job.generation, Playback::Failure::SoundServerLost, request.path);
                }
                frames += qint64(size) / (2 * format.channels);
                shared.playedMilliseconds = frames * 1000 / format.rate;
            }
            if (!anySound)
                return shared.fail(job.generation, Playback::Failure::NotAudio, request.path);
        }
        decoder.close();
        // A play that ran to its end leaves its last piece playing in the open stream.
        if (!stillWanted())
            output.discard();
        shared.finish(job.generation);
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
        m_shared->playedMilliseconds = 0;
    }
    SoundThread::instance().post({std::move(request), m_shared, m_shared->startedGeneration});
}

// The play in progress sees the new generation before its next piece.
void Playback::stop()
{
    std::lock_guard lock(m_shared->mutex);
    ++m_shared->generation;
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
