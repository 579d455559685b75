// The real program started as a Wayland desktop starts it (XDG_SESSION_TYPE=wayland, a
// running compositor in WAYLAND_DISPLAY, no QT_QPA_PLATFORM): it must come up on the X server
// (XWayland on a real desktop, Xvfb here), where it can place and move its windows. Without
// an X server it still runs, on Wayland; a platform the user names is obeyed.

#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A headless Weston compositor with a private runtime folder.
class WestonServer
{
public:
    // Starts headless weston on the socket named by socket(), inside a fresh private runtime
    // folder. The constructor gives no result of its own, so callers check isRunning(): it returns
    // once the socket file appears, once weston stops, or after about 250 × 20 ms = 5 s.
    WestonServer()
    {
        // Limits the runtime folder to its owner; the same folder is later handed to the program
        // as XDG_RUNTIME_DIR.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // Both display variables go, so the compositor starts with no other display in its
        // environment.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("weston"),
                       {"--backend=headless-backend.so", "--socket=" + socket(), "--idle-time=0",
                        "--log=" + m_runtime.filePath("weston.log")});
        if (!m_server.waitForStarted(5000))
            return;
        // Polls for the socket file and gives up early if weston has already exited.
        for (int i = 0; i < 250 && m_server.state() == QProcess::Running; ++i) {
            if (QFile::exists(m_runtime.filePath(socket())))
                return;
            QThread::msleep(20);
        }
    }
    // Asks weston to end, and kills it if it is still there after 3 s.
    ~WestonServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }

    bool isRunning() const
    {
        // A weston that started but never made its socket counts as not running.
        return m_server.state() == QProcess::Running && QFile::exists(m_runtime.filePath(socket()));
    }
    static QString socket() { return QStringLiteral("wayland-wuxia"); }
    QString runtimeDir() const { return m_runtime.path(); }

private:
    QTemporaryDir m_runtime;
    QProcess m_server;
};

// The ids of the program's mapped windows on the X server (xdotool reads _NET_WM_PID).
QStringList visibleWindows(const XvfbServer &server, qint64 pid)
{
    // If xdotool finds nothing, its output is empty, and SkipEmptyParts turns that into an empty
    // list.
    QProcess search;
    search.setProcessEnvironment(server.environment());
    search.start(QStringLiteral("xdotool"),
                 {"search", "--onlyvisible", "--pid", QString::number(pid)});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Terminates first, then kills if the program has not ended within 5 s.
void stop(QProcess &program)
{
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

} // namespace

class TestWaylandSession : public QObject
{
    Q_OBJECT
private slots:
    void platformInAWaylandSession_data();
    void platformInAWaylandSession();
};

void TestWaylandSession::platformInAWaylandSession_data()
{
    QTest::addColumn<bool>("withXServer");
    QTest::addColumn<QString>("namedPlatform");
    QTest::addColumn<bool>("expectOnXServer");
    // Only DISPLAY and QT_QPA_PLATFORM change between rows. In the last row Xvfb is reachable, but
    // the named offscreen platform must keep the program off it.
    QTest::newRow("X server present: XWayland") << true << QString() << true;
    QTest::newRow("no X server: Wayland") << false << QString() << false;
    QTest::newRow("platform named by the user") << true << QStringLiteral("offscreen") << false;
}

void TestWaylandSession::platformInAWaylandSession()
{
    QFETCH(bool, withXServer);
    QFETCH(QString, namedPlatform);
    QFETCH(bool, expectOnXServer);

    // Both servers run in every row, so the "no X server" row still has Xvfb to prove that no
    // window landed there.
    WestonServer weston;
    QVERIFY2(weston.isRunning(), "weston (headless) did not start");
    XvfbServer xserver;
    QVERIFY(xserver.isRunning());

    // Starts from Xvfb's environment, which carries its DISPLAY.
    QProcessEnvironment env = xserver.environment();
    if (!withXServer)
        env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.runtimeDir());
    // The runtime folder and this socket name together lead Wayland clients to weston.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), WestonServer::socket());
    if (!namedPlatform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), namedPlatform);

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(WUXIA_PROGRAM), {});
    QVERIFY(program.waitForStarted(5000));

    if (expectOnXServer) {
        // Stops waiting at the first visible window or when the program ends. An early end still
        // fails on the state check below.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(xserver, program.processId()).isEmpty()
                                     || program.state() != QProcess::Running,
                                 20000);
    } else {
        // A fixed 3 s gives a wrong start on the X server time to show a window before the check.
        QTest::qWait(3000);
        QVERIFY(visibleWindows(xserver, program.processId()).isEmpty());
    }
    // Every row needs the program still running, so a crash on Wayland or offscreen fails the row.
    QCOMPARE(program.state(), QProcess::Running);
    stop(program);
}

QTEST_GUILESS_MAIN(TestWaylandSession)
#include "tst_waylandsession_x11.moc"
