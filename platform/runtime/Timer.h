#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace runtime {

// A timer control: ticks every Interval milliseconds while enabled, from the moment its
// window is built; it stops when its window is destroyed.
class Timer : public QObject
{
    Q_OBJECT
public:
    Timer(QObject *window, int intervalMs, bool enabled = true);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

    std::function<void()> onTimer;

private:
    QTimer m_timer;
};

} // namespace runtime
