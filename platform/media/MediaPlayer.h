#pragma once

#include "Dispatch.h"
#include "Playback.h"
#include "StateRecord.h"
#include "TrackTags.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace media {

// The program's media player component: out of sight, never focused, reached only through
// its numbered members. It plays through the session's sound server on a thread of its own
// and never waits for a file to open or to play. A source that cannot be played is reported to the user in a
// message; playing and stopping go on working afterwards.
//
// Members:
//   1026  source       property, string: the path of the file to play
//   1017  start switch property, Boolean: true starts the source from its beginning
//   2003  stop         method, no arguments
//
// What it plays can be followed from outside (the desktop's media controls): whether it
// plays, and which file it was last started on, with the file's tags once they have been
// read off the window's thread.
//
// It starts from its stored state, which must be a record of exactly its 61 values with
// their own types (see MediaPlayer.cpp); a record that is not is an error naming what is
// wrong, and the component is not created.
class MediaPlayer : public Dispatch
{
    Q_OBJECT
public:
    static constexpr int SourceMember = 1026;
    static constexpr int StartSwitchMember = 1017;
    static constexpr int StopMember = 2003;

    // Where the component's messages go: the prompt, its message-box style and the title of
    // the window it lives in.
    using MessageSink = std::function<void(const QString &prompt, int style, const QString &title)>;

    MediaPlayer(const QByteArray &storedState, QObject *owner);
    ~MediaPlayer() override;

    // By default a message is a box over the window the component lives in.
    void setMessageSink(MessageSink sink);

    void put(int memberId, const Variant &value) override;
    Variant call(int memberId, const QList<Variant> &arguments = {}) override;

    // Checks a stored state against the component's values; throws StateRecordError.
    static StateRecord readState(const QByteArray &storedState);

    // The file of the latest start.
    struct Track {
        quint64 number = 0; // which start it was, from 1; 0 before the first
        QString path;       // as the source named it
        bool isRead = false; // whether the two below have been found
        QByteArray file;    // the bytes of its absolute path on disk: the file that plays
        TrackTags tags;
    };

    // What the component is doing: from a start until the file has played to its end,
    // failed, or was stopped; a pause holds it where it is, still playing.
    bool isPlaying() const { return m_playback.isPlaying(); }
    bool isPaused() const { return m_playback.isPaused(); }
    // The desktop's pause and its going on from there; a start or a stop ends a pause.
    void pause();
    void resume();
    // Milliseconds of the current source handed to the sound server.
    qint64 position() const { return m_playback.position(); }
    QString source() const { return m_source; }
    const Track &track() const { return m_track; }
    // The volume it plays at, 1 being full volume; a new one is heard at once.
    double volume() const { return m_volume; }
    void setVolume(double volume);

signals:
    void playingChanged(bool playing);
    void pausedChanged(bool paused);
    void volumeChanged();
    // Another start, or its file has been found and its tags read.
    void trackChanged();

private:
    void start();
    void noteState();
    void tell(const QString &message);

    QString m_source;
    bool m_startSwitch = false;
    int m_plays = 1;
    double m_speed = 1;
    double m_volume = 1;
    Track m_track;
    MessageSink m_messages;
    bool m_announcedPlaying = false;
    bool m_announcedPaused = false;
    Playback m_playback;
};

} // namespace media
