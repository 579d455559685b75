#include "MediaControls.h"

#include "runtime/HandlerGate.h"
#include "media/MediaPlayer.h"
#include "MediaPlayer2Adaptor_p.h"
#include "MediaPlayer2PlayerAdaptor_p.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace mediacontrols {

namespace {

const QString kBusName = QStringLiteral("org.mpris.MediaPlayer2.wuxia_companion");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// A new track's tags are read off the window's thread in a moment: the desktop hears of the
// start once, with them, unless they take longer than a panel should wait (a stuck file).
constexpr int kTagWaitMs = 1000;

} // namespace

MediaControls::MediaControls(QWidget *window, const QString &identity,
                             media::MediaPlayer &player, Commands commands)
    : QObject(window), m_identity(identity), m_player(player), m_commands(std::move(commands))
{
    new MediaPlayer2Adaptor(this);
    m_playerAdaptor = new MediaPlayer2PlayerAdaptor(this);
    connect(&player, &media::MediaPlayer::playingChanged, this, &MediaControls::announceLater);
    connect(&player, &media::MediaPlayer::pausedChanged, this, &MediaControls::announceLater);
    connect(&player, &media::MediaPlayer::volumeChanged, this, &MediaControls::announceLater);
    connect(&player, &media::MediaPlayer::trackChanged, this, [this] {
        m_trackNews = true;
        announceLater();
    });
    window->installEventFilter(this);
    if (window->isVisible())
        joinBus();
}

MediaControls::~MediaControls()
{
    leaveBus();
}

// The window's unloading hides it at once and destroys it a moment later: the controls leave
// the bus with the first, so a window loaded again straight away can take their place. Only
// the program's own showing and hiding count: a window the desktop minimises stays in the
// media controls.
bool MediaControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && !event->spontaneous()) {
        if (event->type() == QEvent::Show)
            joinBus();
        else if (event->type() == QEvent::Hide)
            leaveBus();
    }
    return false;
}

void MediaControls::joinBus()
{
    if (!m_busName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors))
        return;
    // Another copy of the program may have the name: each further one takes a name of its
    // own, as the standard asks.
    for (const QString &name : {kBusName, kBusName + QStringLiteral(".instance%1").arg(::getpid())}) {
        if (bus.registerService(name)) {
            m_busName = name;
            m_toldStatus = m_playerAdaptor->playbackStatus();
            m_toldVolume = m_player.volume();
            m_trackNews = false;
            return;
        }
    }
    bus.unregisterObject(kObjectPath);
}

void MediaControls::leaveBus()
{
    if (m_busName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_busName);
    bus.unregisterObject(kObjectPath);
    m_busName.clear();
}

void MediaControls::request(const std::function<void()> &command)
{
    // The bus call is answered first; the command then runs from the event loop as a click
    // would: not while a message box waits for the user, who cannot click then either, and
    // not once the window has been unloaded.
    QMetaObject::invokeMethod(
            this, [this, command] {
                if (!m_busName.isEmpty() && !QApplication::activeModalWidget())
                    runtime::runHandler(command);
            },
            Qt::QueuedConnection);
}

void MediaControls::play()
{
    if (m_player.isPaused())
        request([this] { m_player.resume(); });
    else
        request(m_commands.play);
}

void MediaControls::pause()
{
    request([this] { m_player.pause(); });
}

void MediaControls::setVolume(double volume)
{
    m_player.setVolume(volume);
}

// A start changes the status and the track together: the desktop hears of both at once.
void MediaControls::announceLater()
{
    if (m_announcing)
        return;
    m_announcing = true;
    QMetaObject::invokeMethod(this, &MediaControls::announce, Qt::QueuedConnection);
}

// The bus library does not announce property changes by itself.
void MediaControls::announce()
{
    m_announcing = false;
    if (m_busName.isEmpty())
        return;
    const media::MediaPlayer::Track &track = m_player.track();
    if (m_trackNews && !track.isRead && m_tagWaitFor != track.number) {
        m_tagWaitFor = track.number;
        QTimer::singleShot(kTagWaitMs, this, &MediaControls::announceLater);
        return;
    }
    QVariantMap changed;
    const QString status = m_playerAdaptor->playbackStatus();
    if (status != m_toldStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    if (m_trackNews)
        changed.insert(QStringLiteral("Metadata"), m_playerAdaptor->metadata());
    if (m_player.volume() != m_toldVolume)
        changed.insert(QStringLiteral("Volume"), m_player.volume());
    m_toldVolume = m_player.volume();
    m_toldStatus = status;
    m_trackNews = false;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
            kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace mediacontrols
