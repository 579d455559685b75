/*
 * Answers org.mpris.MediaPlayer2 reads from the controls and the application's desktop file name,
 * and passes Raise on to the controls' request handling.
 */
#include "MediaPlayer2Adaptor_p.h"

#include "MediaControls.h"

#include <QGuiApplication>

namespace mediacontrols {

MediaPlayer2Adaptor::MediaPlayer2Adaptor(MediaControls *controls)
    : QDBusAbstractAdaptor(controls), m_controls(*controls)
{
}

QString MediaPlayer2Adaptor::identity() const
{
    return m_controls.identity();
}

QString MediaPlayer2Adaptor::desktopEntry() const
{
    return QGuiApplication::desktopFileName();
}

void MediaPlayer2Adaptor::Raise()
{
    m_controls.raise();
}

} // namespace mediacontrols
