#pragma once

// A session bus of the test's own: dbus-daemon on a socket in a private folder, and gdbus
// (a client we did not write) to talk to it. Calls that our own process answers must not
// block its event loop, so gdbus runs while the loop goes on.

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

class PrivateSessionBus
{
public:
    ~PrivateSessionBus()
    {
        // The daemon leads a process group of its own, which the services it started belong
        // to: they go with it rather than outlive the test.
        if (m_daemon.processId() > 0)
            ::kill(-pid_t(m_daemon.processId()), SIGTERM);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    // Starts the bus, its daemon (and the services it starts) in `environment`; empty on
    // success, otherwise why it cannot run here (for QSKIP).
    QString start(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        for (const char *tool : {"dbus-daemon", "gdbus"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.setStandardErrorFile(QProcess::nullDevice()); // it warns that it may not raise its file limit
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {"--session", "--nofork", "--nopidfile", "--print-address=1",
                        "--address=unix:path=" + m_dir.filePath(QStringLiteral("bus"))});
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("dbus-daemon cannot start here");
        QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address");
        return QString();
    }

    QString address() const { return m_address; }
    // Everything in this process that uses the session bus from now on uses this one.
    void useInThisProcess() const { qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8()); }
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }

    // Runs gdbus with these arguments on this bus, keeping the event loop going meanwhile;
    // what it printed, or a null array when it failed.
    QByteArray gdbus(const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(clientEnvironment());
        process.start(QStringLiteral("gdbus"), arguments);
        if (!process.waitForStarted(5000))
            return {};
        QDeadlineTimer deadline(20000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(10);
        if (process.state() != QProcess::NotRunning || process.exitCode() != 0) {
            qWarning("gdbus %s: %s", qPrintable(arguments.join(' ')), process.readAllStandardError().constData());
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        QByteArray out = process.readAllStandardOutput();
        return out.isNull() ? QByteArray("") : out;
    }

    // A method call on an object of a service: its reply as gdbus prints it.
    QByteArray call(const QString &service, const QString &path, const QString &method,
                    const QStringList &arguments = {}) const
    {
        return gdbus(QStringList{"call", "--session", "--dest", service, "--object-path", path,
                                 "--method", method} + arguments);
    }

    // Whether the name has an owner, as the bus itself says.
    bool hasOwner(const QString &name) const
    {
        return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", {name})
            .contains("true");
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};
