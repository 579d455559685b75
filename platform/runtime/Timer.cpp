/*
 * Each tick of the member QTimer calls onTimer through runHandler; the window, as parent, destroys
 * it.
 */
#include "Timer.h"

#include "HandlerGate.h"

namespace runtime {

Timer::Timer(QObject *window, int intervalMs, bool enabled) : QObject(window)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (onTimer)
            runHandler(this, onTimer);
    });
    setEnabled(enabled);
}

void Timer::setEnabled(bool enabled)
{
    // Enabling a timer that is already running restarts its interval.
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace runtime
