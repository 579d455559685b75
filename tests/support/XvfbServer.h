#pragma once

// A private X server for end-to-end tests: started on a free display number, stopped when
// the object goes. Optionally with a window manager: openbox, metacity or xfwm4, ready once
// it owns the screen's window-manager selection.

#include "PrivateSessionBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

class XvfbServer
{
public:
    // With openbox when `withWindowManager`, as most tests run.
    explicit XvfbServer(bool withWindowManager = false, const QString &screen = "1024x768x24")
        : XvfbServer(withWindowManager ? QStringLiteral("openbox") : QString(), screen)
    {
    }

    // With the named window manager (none when empty).
    explicit XvfbServer(const QString &windowManager, const QString &screen = "1024x768x24")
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
        if (m_ready && !windowManager.isEmpty())
            m_hasWindowManager = startWindowManager(windowManager);
    }

    ~XvfbServer()
    {
        stopProcess(m_windowManager);
        m_windowManagerBus.reset();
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
    // Starts the window manager in a home of its own (its settings stay there) and waits
    // until it has taken over the screen; false when it is unknown, missing or did not.
    bool startWindowManager(const QString &name)
    {
        struct Command { const char *name; QStringList arguments; bool needsSessionBus; const char *compositingOff; };
        // xfwm4 reads its settings from a settings service on the session bus, without which
        // it ends at once; kwin_x11 starts its global shortcuts (Alt+F4) through the bus.
        const Command commands[] = {
            {"openbox", {}, false, nullptr},
            {"metacity", {QStringLiteral("--compositor=none")}, false, nullptr},
            {"xfwm4", {QStringLiteral("--compositor=off")}, true, nullptr},
            {"kwin_x11", {}, true, "KWIN_COMPOSE=N"},
        };
        const Command *command = nullptr;
        for (const Command &c : commands)
            if (name == QLatin1String(c.name))
                command = &c;
        if (!command || !m_windowManagerHome.isValid()) {
            qWarning("no window manager called %s", qPrintable(name));
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("HOME"), m_windowManagerHome.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_windowManagerHome.path());
        // Neither the tests' folders nor their Qt platform (the helpers a window manager
        // starts must reach this display).
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "QT_QPA_PLATFORM",
                                     "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(variable));
        if (command->compositingOff) {
            const QStringList variable = QString::fromLatin1(command->compositingOff).split(QLatin1Char('='));
            env.insert(variable.at(0), variable.at(1));
        }
        if (command->needsSessionBus) {
            m_windowManagerBus = std::make_unique<PrivateSessionBus>();
            const QString problem = m_windowManagerBus->start(env);
            if (!problem.isEmpty()) {
                qWarning("%s: %s", command->name, qPrintable(problem));
                return false;
            }
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_windowManagerBus->address());
        }
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.start(name, command->arguments);
        if (!m_windowManager.waitForStarted(5000)) {
            qWarning("%s did not start (is it installed?)", command->name);
            return false;
        }
        return waitForSelectionOwner("WM_S0", m_windowManager, 20000);
    }

    // Waits until a client owns the selection on this display (a window manager owns its
    // screen's WM_Sn once it manages it) or `process` ends.
    bool waitForSelectionOwner(const char *selection, const QProcess &process, int timeoutMs) const
    {
        xcb_connection_t *connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
        bool owned = false;
        if (!xcb_connection_has_error(connection)) {
            xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(strlen(selection)), selection), nullptr);
            QElapsedTimer clock;
            clock.start();
            while (atom && !owned && clock.elapsed() < timeoutMs && process.state() == QProcess::Running) {
                xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                    connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
                owned = owner && owner->owner != XCB_NONE;
                free(owner);
                if (!owned)
                    QThread::msleep(20);
            }
            free(atom);
        }
        xcb_disconnect(connection);
        if (!owned)
            qWarning("%s was not taken", selection);
        return owned;
    }

    QProcess m_server;
    QProcess m_windowManager;
    QTemporaryDir m_windowManagerHome;
    std::unique_ptr<PrivateSessionBus> m_windowManagerBus;
    QString m_display;
    bool m_ready = false;
    bool m_hasWindowManager = false;
};
