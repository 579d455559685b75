#pragma once

// A sound server of the test's own: PulseAudio with one null sink (named as the test says)
// that discards what it is given, reached through a socket in a private folder. Recording
// "<sink>.monitor" with parec hears what was played.

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/types.h>

class PrivateSoundServer
{
public:
    ~PrivateSoundServer() { stop(); }

    // Starts the server; empty on success, otherwise why it cannot run here (for QSKIP).
    QString start(const QString &sinkName = QStringLiteral("test"))
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            return QStringLiteral("pulseaudio is not installed");
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
        m_env.insert(QStringLiteral("HOME"), m_dir.path());
        m_server.setProcessEnvironment(m_env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("pulseaudio"),
                       {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=" + sinkName,
                        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        if (!m_server.waitForStarted(5000))
            return QStringLiteral("pulseaudio cannot start here");
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(socket) && waited.elapsed() < 10000 && m_server.state() == QProcess::Running)
            QTest::qWait(50);
        if (!QFile::exists(socket))
            return QStringLiteral("pulseaudio started but offers no socket in this sandbox");
        m_address = QStringLiteral("unix:") + socket;
        m_env.insert(QStringLiteral("PULSE_SERVER"), m_address);
        return QString();
    }

    // Everything in this process that makes sound from now on goes to this server.
    void useInThisProcess() const { qputenv("PULSE_SERVER", m_address.toLocal8Bit()); }
    // The environment for a client process (a recorder, the program itself).
    QProcessEnvironment clientEnvironment() const { return m_env; }
    bool isRunning() const { return m_server.state() == QProcess::Running; }

    // A second of what reaches the sink, as 16-bit mono samples at 44.1 kHz, recorded from
    // its monitor after the recording has started and half a second more; empty when it
    // cannot be recorded. The event loop goes on meanwhile.
    QByteArray recordSecond(const QString &sinkName = QStringLiteral("test")) const
    {
        QProcess recorder;
        recorder.setProcessEnvironment(m_env);
        recorder.start(QStringLiteral("parec"), {"-d", sinkName + ".monitor", "--raw", "--format=s16le",
                                                 "--rate=44100", "--channels=1", "--latency-msec=20"});
        if (!recorder.waitForStarted(5000))
            return {};
        QDeadlineTimer connected(10000);
        while (recorder.bytesAvailable() == 0 && !connected.hasExpired())
            QTest::qWait(20);
        QTest::qWait(500);
        recorder.readAllStandardOutput();
        QTest::qWait(1000);
        const QByteArray second = recorder.readAllStandardOutput();
        recorder.kill();
        recorder.waitForFinished(3000);
        return second.size() >= 44100 ? second : QByteArray();
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

    // Ends the server at once, as a crash would.
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    // Ends the server at once and starts a new one on the same socket, as a sound service
    // that restarts does; empty on success, as for start().
    QString restart(const QString &sinkName = QStringLiteral("test"))
    {
        kill();
        QFile::remove(m_dir.filePath(QStringLiteral("native")));
        return start(sinkName);
    }

    // Stops the server without ending it (SIGSTOP), and lets it go on (SIGCONT): a server
    // that hangs, its connections open.
    void freeze() { ::kill(pid_t(m_server.processId()), SIGSTOP); }
    void thaw() { ::kill(pid_t(m_server.processId()), SIGCONT); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcessEnvironment m_env;
    QString m_address;
};
