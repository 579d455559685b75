#include "Playback.h"

#include "FileTurns_p.h"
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
    void found(quint64 generation, const QByteArray &file, const TrackTags &tags);
    // Runs `call` with the playback on the owner's thread, unless the owner has gone by then
    // or the play has been stopped or replaced meanwhile.
    template <typename Call>
    void tellOwner(quint64 of, Call call);
};

namespace {

// Samples go to the server in pieces well under its buffer (23 ms of 44.1 kHz stereo), so a
// piece is taken as soon as there is room and stopping is noticed between pieces.
constexpr std::size_t kChunkBytes = 4096;
// A stream that has played out stays open this long, so the next play starts at once and
// plays that follow each other do not open a connection each.
constexpr auto kIdleStreamKept = std::chrono::seconds(2);
// A call to the sound server (connecting, handing on samples, draining) that takes this long
// means the server does not answer (stopped, or hung): it takes samples within the tenth of a
// second its buffer holds, and even a busy machine keeps it waiting no more than a second or two.
constexpr auto kServerNoAnswer = std::chrono::seconds(Playback::ServerNoAnswerSeconds);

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
        std::thread([this] { watch(); }).detach();
    }

    // Runs a call to the sound server where the watch can see how long it takes.
    template <typename Call>
    void serverCall(const Call &call)
    {
        {
            std::lock_guard lock(m_mutex);
            m_inServerCall = true;
            m_serverCallSince = std::chrono::steady_clock::now();
        }
        call();
        std::lock_guard lock(m_mutex);
        m_inServerCall = false;
    }

    // A server that does not answer would keep the sound thread, and with it the play and the
    // ones after it, waiting without a word: the watch gives them up and says so. The call
    // itself goes on waiting; the play ends as soon as it comes back.
    void watch()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_watch.wait_for(lock, std::chrono::milliseconds(250));
            if (!m_inServerCall || std::chrono::steady_clock::now() - m_serverCallSince < kServerNoAnswer)
                continue;
            if (m_current && !m_currentGivenUp) {
                m_currentGivenUp = true;
                giveUp(*m_current);
            }
            if (m_next) {
                giveUp(*m_next);
                m_next.reset();
                m_hasNext = false;
            }
        }
    }

    static void giveUp(const Job &job)
    {
        job.shared->fail(job.generation, Playback::Failure::SoundServerNotAnswering, 0, job.request.path);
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
                    serverCall([&] { output.close(); });
                    continue;
                }
                m_wake.wait(lock, [this] { return m_hasNext.load(); });
                job = std::move(*m_next);
                m_next.reset();
                m_hasNext = false;
                m_current = job;
                m_currentGivenUp = false;
            }
            play(job, decoder, output);
            std::lock_guard lock(m_mutex);
            m_current.reset();
        }
    }

    void play(const Job &job, Mp3Decoder &decoder, SoundOutput &output)
    {
        const Playback::Request &request = job.request;
        Playback::Shared &shared = *job.shared;
        const auto stillWanted = [&] {
            return !m_hasNext && !m_currentGivenUp && shared.generation.load() == job.generation;
        };
        // A play the watch gave up on has been reported already.
        const auto fail = [&](Playback::Failure failure, int cause) {
            if (!m_currentGivenUp)
                shared.fail(job.generation, failure, cause, request.path);
        };

        unsigned char chunk[kChunkBytes];
        qint64 frames = 0;
        bool anySound = false;
        bool openedHere = false; // the stream was opened for this play, not kept from one before
        for (int round = 0; round < request.plays && stillWanted(); ++round) {
            // Each round reads the file afresh; the reader goes (and closes the file) with it.
            TrackReader reader(request.path, [this] { wake(); });
            if (!decoder.open())
                return fail(Playback::Failure::NotAudio, 0);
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
                    const std::optional<TrackReader::News> news = waitForNews(reader, stillWanted);
                    if (!news) {
                        // Nothing came for too long: the file does not answer. Its reader is
                        // interrupted where the system allows, and no later play waits on it.
                        FileTurn::giveUp(request.path);
                        decoder.close();
                        return fail(Playback::Failure::NotAnswering, 0);
                    }
                    // Each round finds the same file: the first says what it is.
                    if (news->found && round == 0)
                        shared.found(job.generation, news->found->file, news->found->tags);
                    if (news->failure != TrackReader::Failure::None && stillWanted()) {
                        decoder.close();
                        return fail(news->failure, news->cause);
                    }
                    decoder.feed(news->bytes);
                    fileEnded = news->atEnd;
                    continue;
                }
                anySound = true;
                const PcmFormat format = decoder.format();
                const auto openStream = [&] {
                    bool opened = false;
                    serverCall([&] { opened = output.open(shared.applicationName, format, request.speed); });
                    openedHere = true;
                    return opened;
                };
                if (!output.accepts(shared.applicationName, format, request.speed)) {
                    serverCall([&] { output.drain(); });
                    if (!openStream()) {
                        decoder.close();
                        return fail(Playback::Failure::NoSoundServer, 0);
                    }
                }
                bool written = false;
                serverCall([&] { written = output.write(chunk, size); });
                if (!written && !openedHere && frames == 0) {
                    // The stream kept from an earlier play lost its server, which may have
                    // restarted since (a sound service restarting, a headset reconnecting):
                    // a fresh stream finds the server there is now.
                    serverCall([&] { output.close(); });
                    if (!openStream()) {
                        decoder.close();
                        return fail(Playback::Failure::NoSoundServer, 0);
                    }
                    serverCall([&] { written = output.write(chunk, size); });
                }
                if (!written) {
                    serverCall([&] { output.close(); });
                    decoder.close();
                    return fail(Playback::Failure::SoundServerLost, 0);
                }
                frames += qint64(size) / (2 * format.channels);
                shared.playedMilliseconds = frames * 1000 / format.rate;
            }
            decoder.close();
            if (!anySound && stillWanted())
                return fail(Playback::Failure::NotAudio, 0);
        }
        // A play that ran to its end leaves its last piece playing in the open stream.
        if (!stillWanted())
            serverCall([&] { output.discard(); });
        shared.finish(job.generation);
    }

    // Holds the play until the pause ends or the play is no longer wanted. The pause is heard
    // at once: the tenth of a second the server holds is thrown away.
    template <typename StillWanted>
    void holdWhilePaused(Playback::Shared &shared, SoundOutput &output, const StillWanted &stillWanted)
    {
        serverCall([&] { output.discard(); });
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return !shared.paused.load() || !stillWanted(); });
    }

    // Waits until the reader has news, or the play is no longer wanted (a new start, a stop);
    // nothing when the reader gave nothing for as long as a file may take to answer.
    template <typename StillWanted>
    std::optional<TrackReader::News> waitForNews(TrackReader &reader, const StillWanted &stillWanted)
    {
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::milliseconds(FileTurn::NoAnswerMs),
                                 [&] { return !stillWanted() || reader.hasNews(); }))
                return std::nullopt;
        }
        return reader.take();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_watch;
    std::optional<Job> m_next;
    std::atomic<bool> m_hasNext{false};
    // The play in progress, and whether the watch gave it up; guarded by m_mutex.
    std::optional<Job> m_current;
    std::atomic<bool> m_currentGivenUp{false};
    bool m_inServerCall = false;
    std::chrono::steady_clock::time_point m_serverCallSince;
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

template <typename Call>
void Playback::Shared::tellOwner(quint64 of, Call call)
{
    std::lock_guard lock(mutex);
    // A play stopped or replaced meanwhile (its server went as it was stopped) is no news.
    if (!owner || generation.load() != of)
        return;
    QMetaObject::invokeMethod(
            owner, [shared = shared_from_this(), call = std::move(call)] {
                // Runs on the owner's thread, where the owner (and so the playback) still lives.
                if (shared->playback)
                    call(*shared->playback);
            },
            Qt::QueuedConnection);
}

void Playback::Shared::fail(quint64 ended, Failure failure, int cause, const QString &path)
{
    finish(ended);
    tellOwner(ended, [=](Playback &told) { told.failed(ended, failure, cause, path); });
}

void Playback::Shared::found(quint64 started, const QByteArray &file, const TrackTags &tags)
{
    tellOwner(started, [=](Playback &told) { told.found(started, file, tags); });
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

void Playback::found(quint64 generation, const QByteArray &file, const TrackTags &tags)
{
    if (generation == m_shared->startedGeneration && onFound)
        onFound(file, tags);
}

void Playback::failed(quint64 generation, Failure failure, int cause, const QString &path)
{
    // A failure of a play that a later start has replaced is no news to the user.
    if (generation == m_shared->startedGeneration && onFailure)
        onFailure(failure, cause, path);
}

} // namespace media
