#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace media {
class MediaPlayer;
} // namespace media

namespace mediacontrols {

class MediaPlayer2PlayerAdaptor;

// The player window in the desktop's media controls (the panel's sound menu, the lock
// screen, the keyboard's media keys): the standard media player interface (MPRIS 2) on the
// session bus, under a bus name of the program's own, while the window is shown. Without a
// session bus it does nothing, and says nothing.
//
// The state it reports is the media component's; what the desktop asks for runs through the
// window's own handlers, on the window's thread, after the bus call has been answered, and
// only while the window is shown.
class MediaControls : public QObject
{
    Q_OBJECT
public:
    // What the desktop may ask the window for.
    struct Commands {
        std::function<void()> play;  // the play button
        std::function<void()> stop;  // the stop button
        std::function<void()> raise; // bring the window to the front
    };

    // `identity`: the name the desktop shows for the player. The controls belong to the
    // window (a child of it).
    MediaControls(QWidget *window, const QString &identity, media::MediaPlayer &player,
                  Commands commands);
    ~MediaControls() override;

    QString identity() const { return m_identity; }
    const media::MediaPlayer &player() const { return m_player; }

    // The desktop's requests. Play goes on from a pause, and otherwise is the play button;
    // pausing and the volume are the media component's own.
    void play();
    void pause();
    void stop() { request(m_commands.stop); }
    void raise() { request(m_commands.raise); }
    void setVolume(double volume);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void joinBus();
    void leaveBus();
    void request(const std::function<void()> &command);
    void announceLater();
    void announce();

    QString m_identity;
    media::MediaPlayer &m_player;
    Commands m_commands;
    MediaPlayer2PlayerAdaptor *m_playerAdaptor = nullptr;
    QString m_busName; // taken while the window is shown; empty otherwise, or without a bus
    // What the desktop was last told, so it hears of each change once.
    QString m_toldStatus;
    double m_toldVolume = 1;
    quint64 m_tagWaitFor = 0; // the track whose tags the announcement of its start waited for
    bool m_trackNews = false;
    bool m_announcing = false;
};

} // namespace mediacontrols
