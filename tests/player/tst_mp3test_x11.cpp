// The real program on its own X server with a window manager: the guide window's player
// button opens the player with its top-left corner at 71, 77, 501 x 398 pixels, showing the
// player skin with a button-face column on the right and no task-bar entry; its back button
// closes it while the guide window stays.

#include "AssetCatalog.h"
#include "Colors.h"
#include "Pictures.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

constexpr QSize kGuideSize(570, 378);
constexpr QPoint kPlayerHotspotInGuide(124, 308); // the guide's eighth painted button
constexpr QRect kPlayer(71, 77, 501, 398);
constexpr QPoint kBackHotspot(316, 140);
// Parts of the player's face that no control covers: the title strip and the painted buttons.
constexpr QRect kTitleStrip(0, 0, 500, 17);
constexpr QRect kButtons(248, 32, 137, 129);

// Pixels of the area whose colours differ (alpha aside); -1 when either image lacks the area.
int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    if (!a.rect().contains(area) || !b.rect().contains(area))
        return -1;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return count;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

class TestMp3testX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void guideButtonOpensThePlayerAtItsPlace();
    void backClosesThePlayerAndLeavesTheGuide();

private:
    QByteArray tool(const QString &program, const QStringList &arguments);
    QString findWindow(const QString &name, QSize size, int timeoutMs);
    QRect geometry(const QString &window);
    QImage screen();
    void clickAt(QPoint p);

    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_program;
    QString m_display;
    QString m_guide;
    QString m_player;
};

QByteArray TestMp3testX11::tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(15000))
        qWarning() << program << arguments << "did not finish";
    return process.readAllStandardOutput();
}

QRect TestMp3testX11::geometry(const QString &window)
{
    const QString info = QString::fromUtf8(tool(QStringLiteral("xwininfo"), {"-id", window}));
    const auto field = [&](const char *name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

QString TestMp3testX11::findWindow(const QString &name, QSize size, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QStringList ids = QString::fromLatin1(tool(QStringLiteral("xdotool"),
                                                         {"search", "--onlyvisible", "--name", name}))
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString &id : ids)
            if (geometry(id).size() == size)
                return id;
        if (clock.elapsed() >= timeoutMs)
            return QString();
        QThread::msleep(200);
    }
}

QImage TestMp3testX11::screen()
{
    const QByteArray png = tool(QStringLiteral("import"), {"-window", "root", "png:-"});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

void TestMp3testX11::clickAt(QPoint p)
{
    tool(QStringLiteral("xdotool"), {"mousemove", QString::number(p.x()), QString::number(p.y()),
                                     "click", "1"});
}

void TestMp3testX11::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24",
                                            "-nolisten", "tcp", "-noreset"});
    QVERIFY2(m_server.waitForStarted(5000), "Xvfb did not start");
    QElapsedTimer clock;
    clock.start();
    while (!m_server.canReadLine() && clock.elapsed() < 10000)
        m_server.waitForReadyRead(200);
    const QByteArray number = m_server.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb gave no display number");
    m_display = QStringLiteral(":") + QString::fromLatin1(number);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.start(QStringLiteral("openbox"), {});
    QVERIFY(m_windowManager.waitForStarted(5000));
    QThread::msleep(500);

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No sound server: the player's component is created but has nothing to play here.
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_home.filePath("none"));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_home.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QString::fromUtf8(WUXIA_PROGRAM), {});
    QVERIFY(m_program.waitForStarted(5000));

    m_guide = findWindow(QStringLiteral("^Form1$"), kGuideSize, 30000);
    QVERIFY2(!m_guide.isEmpty(), "the guide window did not appear");
    QThread::msleep(300);
}

void TestMp3testX11::cleanupTestCase()
{
    stop(m_program);
    stop(m_windowManager);
    stop(m_server);
}

void TestMp3testX11::guideButtonOpensThePlayerAtItsPlace()
{
    clickAt(geometry(m_guide).topLeft() + kPlayerHotspotInGuide);
    m_player = findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayer.size(), 15000);
    QVERIFY2(!m_player.isEmpty(), "the player window did not appear");
    QCOMPARE(geometry(m_player), kPlayer);

    const QString state = QString::fromUtf8(tool(QStringLiteral("xprop"), {"-id", m_player, "_NET_WM_STATE"}));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));

    // The window may paint a moment after it maps.
    const QImage skin = platform::decodePicture(assets::bytes(assets::Asset::PlayerSkin))
                            .convertToFormat(QImage::Format_RGB32);
    const QRgb face = platform::toQColor(platform::SystemButtonFace).rgb() & 0xFFFFFF;
    QImage shown;
    QElapsedTimer clock;
    clock.start();
    do {
        QThread::msleep(200);
        shown = screen().copy(kPlayer);
    } while (differingPixels(shown, skin, kButtons) != 0 && clock.elapsed() < 5000);
    QCOMPARE(differingPixels(shown, skin, kButtons), 0);
    QCOMPARE(differingPixels(shown, skin, kTitleStrip), 0);
    for (int y = 0; y < kPlayer.height(); ++y)
        QCOMPARE(shown.pixel(500, y) & 0xFFFFFF, face);
    // Row 397 is the skin's; its rows 398 and 399 fall outside the window.
    QCOMPARE(differingPixels(shown, skin, QRect(0, 397, 500, 1)), 0);
}

void TestMp3testX11::backClosesThePlayerAndLeavesTheGuide()
{
    QVERIFY(!m_player.isEmpty());
    clickAt(kPlayer.topLeft() + kBackHotspot);
    QElapsedTimer clock;
    clock.start();
    while (!findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayer.size(), 0).isEmpty()
           && clock.elapsed() < 5000)
        QThread::msleep(100);
    QVERIFY(findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayer.size(), 0).isEmpty());
    QCOMPARE(m_program.state(), QProcess::Running);
    QVERIFY(!findWindow(QStringLiteral("^Form1$"), kGuideSize, 2000).isEmpty());
}

QTEST_MAIN(TestMp3testX11)
#include "tst_mp3test_x11.moc"
