#pragma once

// A private X server for end-to-end tests: started on a free display number, stopped when
// the object goes. Optionally with a window manager.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <unistd.h>

class XvfbServer
{
public:
    explicit XvfbServer(bool withWindowManager = false, const QString &screen = "1024x768x24")
    {
        for (int n = 60 + int(getpid() % 200); n < 600 && !isRunning(); n += 7) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_server.setProgram(QStringLiteral("Xvfb"));
            m_server.setArguments({m_display, "-screen", "0", screen, "-nolisten", "tcp",
                                   "-noreset"});
            m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_server.start();
            if (!m_server.waitForStarted(5000))
                continue;
            QElapsedTimer timer;
            timer.start();
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            while (!QFile::exists(socket) && timer.elapsed() < 10000
                   && m_server.state() == QProcess::Running)
                QThread::msleep(20);
            if (m_server.state() != QProcess::Running || !QFile::exists(socket)) {
                m_server.kill();
                m_server.waitForFinished(3000);
                continue;
            }
            m_ready = true;
        }
        if (m_ready && withWindowManager) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), m_display);
            m_windowManager.setProcessEnvironment(env);
            m_windowManager.start(QStringLiteral("openbox"), {});
            m_hasWindowManager = m_windowManager.waitForStarted(5000);
            QThread::msleep(500); // lets it take over the root window before clients map
        }
    }

    ~XvfbServer()
    {
        stopProcess(m_windowManager);
        stopProcess(m_server);
    }

    // Ends a process politely, then forcibly if it does not go within three seconds.
    static void stopProcess(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    bool isRunning() const { return m_ready; }
    bool hasWindowManager() const { return m_hasWindowManager; }
    QString display() const { return m_display; }

    // The environment for a client of this server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The real program's exit status is what these tests read. LeakSanitizer's check at
        // exit stops every thread, and with the X, GLib and sound threads of a real
        // session its tracer now and then crashes, turning a clean end into status 1; leaks
        // are checked by the unit tests and the soak runs instead.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        return env;
    }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    bool m_ready = false;
    bool m_hasWindowManager = false;
};
