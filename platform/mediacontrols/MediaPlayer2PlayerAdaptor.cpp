/*
 * Reads each MPRIS Player property afresh from the media component through the controls, and turns
 * the desktop's buttons into the controls' play, pause and stop requests. Play and Pause check the
 * player's state first; PlayPause picks one of the two. Opening a URI is always refused with an
 * error.
 */
#include "MediaPlayer2PlayerAdaptor_p.h"

#include "text/FileUris.h"
#include "MediaControls.h"
#include "media/MediaPlayer.h"

#include <QDBusConnection>

namespace mediacontrols {

namespace {

// Where the tracks' identities live; nothing is exported there.
const QString kTrackPath = QStringLiteral("/org/example/WuxiaCompanion/Track/%1");

// The file's name as the lists show it, without its ".mp3".
QString nameOf(const QString &path)
{
    // Takes the last path segment; a name that is exactly ".mp3" keeps it rather than becoming
    // empty.
    QString name = path.section(QLatin1Char('/'), -1);
    if (name.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive) && name.size() > 4)
        name.chop(4);
    return name;
}

} // namespace

MediaPlayer2PlayerAdaptor::MediaPlayer2PlayerAdaptor(MediaControls *controls)
    : QDBusAbstractAdaptor(controls), m_controls(*controls)
{
}

bool MediaPlayer2PlayerAdaptor::isPlaying() const
{
    return m_controls.player().isPlaying();
}

bool MediaPlayer2PlayerAdaptor::isPaused() const
{
    return m_controls.player().isPaused();
}

QString MediaPlayer2PlayerAdaptor::playbackStatus() const
{
    if (isPaused())
        return QStringLiteral("Paused");
    return isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap MediaPlayer2PlayerAdaptor::metadata() const
{
    const media::MediaPlayer::Track &track = m_controls.player().track();
    // Track number 0 means nothing has started yet, so the desktop gets empty metadata.
    if (track.number == 0)
        return {};
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(kTrackPath.arg(track.number))));
    const media::TrackTags &tags = track.tags;
    // Without a title tag the file name stands in: a path ending "chapter1.MP3" shows "chapter1".
    metadata.insert(QStringLiteral("xesam:title"), tags.title.isEmpty() ? nameOf(track.path) : tags.title);
    if (track.isRead)
        metadata.insert(QStringLiteral("xesam:url"), QString::fromLatin1(text::fileUri(track.file)));
    if (!tags.artists.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), tags.artists);
    if (!tags.album.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), tags.album);
    // A negative length leaves mpris:length out.
    if (tags.lengthMicroseconds >= 0)
        metadata.insert(QStringLiteral("mpris:length"), qlonglong(tags.lengthMicroseconds));
    return metadata;
}

qlonglong MediaPlayer2PlayerAdaptor::position() const
{
    // MPRIS positions are microseconds, so the player's value is scaled by 1000: 2500 becomes
    // 2500000.
    return isPlaying() ? qlonglong(m_controls.player().position()) * 1000 : 0;
}

double MediaPlayer2PlayerAdaptor::volume() const
{
    return m_controls.player().volume();
}

void MediaPlayer2PlayerAdaptor::setVolume(double volume)
{
    m_controls.setVolume(volume);
}

void MediaPlayer2PlayerAdaptor::Play()
{
    // A Play while already playing and not paused is ignored; from a pause or a stop it goes to
    // the controls, which resume or press play.
    if (!isPlaying() || isPaused())
        m_controls.play();
}

void MediaPlayer2PlayerAdaptor::PlayPause()
{
    if (isPlaying() && !isPaused())
        m_controls.pause();
    else
        m_controls.play();
}

void MediaPlayer2PlayerAdaptor::Pause()
{
    if (isPlaying() && !isPaused())
        m_controls.pause();
}

void MediaPlayer2PlayerAdaptor::Stop()
{
    m_controls.stop();
}

void MediaPlayer2PlayerAdaptor::OpenUri(const QString &, const QDBusMessage &message)
{
    // The error is sent here by hand; marking the reply delayed keeps Qt from also sending its own
    // empty reply.
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(
        QDBusError::NotSupported, QStringLiteral("这个播放器不按 URI 打开文件。")));
}

} // namespace mediacontrols
