#pragma once

#include "PlayFailure.h"
#include "TrackTags.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace media {

// Plays MP3 files on the program's sound thread, so that nothing the decoder or the sound
// server does can hold up the window: starting and stopping only leave a note for the thread
// and return at once. The file itself is opened and read by a reader of its own (see
// TrackReader), so no file, however stuck, holds up the sound thread, a later play or a stop.
// The program plays one sound at a time: a start ends whatever played before it. The end of
// a play, its failures and the file it found come back on the owner's thread, through
// onEnded, onFailure and onFound.
class Playback
{
public:
    struct Request {
        QString path;
        int plays = 1;       // times the file is played, one after the other
        double speed = 1;    // 1 is normal
        double volume = 1;   // sample scale, 1 is full volume
    };
    // What failed (never None).
    using Failure = PlayFailure;
    // How long a call to the sound server may take before the server counts as not answering.
    static constexpr int ServerNoAnswerSeconds = 5;

    // `cause`: for NotRegularFile the file's type (the S_IFMT bits of its mode), for the
    // other failures of the file the error number, otherwise 0.
    using FailureHandler = std::function<void(Failure, int cause, const QString &path)>;

    // Failures are handed to onFailure on the owner's thread while the owner lives.
    Playback(QObject *owner, QByteArray applicationName);
    ~Playback();
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;

    // Stops what plays and starts the file from its beginning.
    void start(Request request);
    void stop();
    // Holds the play where it is, silent, or lets it go on from there; a start or a stop
    // ends a pause.
    void pause(bool paused);
    bool isPaused() const;
    // The volume of the play in progress from its next piece on (a later start brings its own).
    void setVolume(double volume);
    // From start until the file has played to its end, failed, or was stopped.
    bool isPlaying() const;
    // Milliseconds of sound handed to the sound server since the last start.
    qint64 position() const;

    FailureHandler onFailure;
    // The latest start has found its file: the bytes of its absolute path on disk (the file
    // that plays) and its tags, empty when it could not be opened. Once per start, before
    // onFailure; never for a file that does not answer.
    std::function<void(const QByteArray &file, const TrackTags &tags)> onFound;
    // The latest start has stopped playing by itself: the file played to its end, or failed
    // (onFailure follows). Not called for a stop.
    std::function<void()> onEnded;

    struct Shared; // with the sound thread

private:
    void ended(quint64 generation);
    void failed(quint64 generation, Failure failure, int cause, const QString &path);
    void found(quint64 generation, const QByteArray &file, const TrackTags &tags);

    std::shared_ptr<Shared> m_shared;
};

} // namespace media
