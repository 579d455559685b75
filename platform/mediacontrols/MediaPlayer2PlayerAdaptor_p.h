#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace mediacontrols {

class MediaControls;

// org.mpris.MediaPlayer2.Player: what plays and the buttons. The player plays one file from
// its start and stops; a pause holds the place, and play goes on from it. It has no next or
// previous file, no seeking and no speeds to set; the volume can be set. Properties are read
// from the media component when asked.
class MediaPlayer2PlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MediaPlayer2PlayerAdaptor(MediaControls *controls);

    // "Playing" from a start until the file has played out, failed or was stopped; "Paused"
    // while a pause holds it.
    QString playbackStatus() const;
    // The file of the latest start, empty before the first.
    QVariantMap metadata() const;
    // Microseconds played of the file that plays or is paused, 0 when stopped.
    qlonglong position() const;
    double volume() const;
    double rate() const { return 1.0; }
    // Asking for another speed changes nothing; a volume is kept within 0 and 1.
    void setRate(double) {}
    void setVolume(double volume);
    bool canGoNext() const { return false; }
    bool canGoPrevious() const { return false; }
    // Play goes on from a pause, and otherwise does what the play button does, which names
    // the problem when there is nothing to play.
    bool canPlay() const { return true; }
    bool canPause() const { return true; }
    bool canSeek() const { return false; }
    bool canControl() const { return true; }

public slots:
    void Play();
    void PlayPause();
    void Pause();
    void Stop();
    void Next() {}
    void Previous() {}
    void Seek([[maybe_unused]] qlonglong Offset) {}
    void SetPosition([[maybe_unused]] const QDBusObjectPath &TrackId, [[maybe_unused]] qlonglong Position) {}
    void OpenUri(const QString &Uri, const QDBusMessage &message);

signals:
    void Seeked(qlonglong Position);

private:
    bool isPlaying() const;
    bool isPaused() const;

    MediaControls &m_controls;
};

} // namespace mediacontrols
