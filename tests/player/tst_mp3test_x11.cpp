// The real program on its own X server with a window manager: the guide window's player
// button opens the player with its top-left corner at 71, 77, 501 x 398 pixels, showing the
// player skin with a button-face column on the right and no task-bar entry; play runs from the
// keyboard (Alt+P, Enter in the path box); its back button closes it while the guide window
// stays.

#include "assets/AssetCatalog.h"
#include "runtime/Colors.h"
#include "runtime/Pictures.h"
#include "X11Session.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

constexpr QSize kGuideSize(570, 378);
constexpr QPoint kPlayerHotspotInGuide(124, 308); // the guide's eighth painted button
constexpr QRect kPlayer(71, 77, 501, 398);
constexpr QPoint kBackHotspot(316, 140);
constexpr QPoint kPathBox(200, 185);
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

} // namespace

class TestMp3testX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void guideButtonOpensThePlayerAtItsPlace();
    void playFromTheKeyboard_data();
    void playFromTheKeyboard();
    void backClosesThePlayerAndLeavesTheGuide();

private:
    QTemporaryDir m_home;
    std::unique_ptr<X11Session> m_x;
    QProcess m_program;
    QString m_guide;
    QString m_player;
};

void TestMp3testX11::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_x = std::make_unique<X11Session>(true);
    QVERIFY2(m_x->isRunning(), "Xvfb did not start");
    QVERIFY(m_x->hasWindowManager());

    // No sound server: the player's component is created but has nothing to play here.
    QVERIFY(m_x->startProgram(m_program, QString::fromUtf8(WUXIA_PROGRAM), m_home.path()));

    m_guide = m_x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 30000);
    QVERIFY2(!m_guide.isEmpty(), "the guide window did not appear");
    QThread::msleep(300);
}

void TestMp3testX11::cleanupTestCase()
{
    X11Session::stopProcess(m_program);
    m_x.reset();
}

void TestMp3testX11::guideButtonOpensThePlayerAtItsPlace()
{
    m_x->clickAt(m_x->geometry(m_guide).topLeft() + kPlayerHotspotInGuide);
    m_player = m_x->findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayer.size(), 15000);
    QVERIFY2(!m_player.isEmpty(), "the player window did not appear");
    QCOMPARE(m_x->geometry(m_player), kPlayer);

    const QString state = QString::fromUtf8(m_x->run(QStringLiteral("xprop"), {"-id", m_player, "_NET_WM_STATE"}));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));

    // The window may paint a moment after it maps.
    const QImage skin = runtime::decodePicture(assets::bytes(assets::Asset::PlayerSkin))
                            .convertToFormat(QImage::Format_RGB32);
    const QRgb face = runtime::toQColor(runtime::SystemButtonFace).rgb() & 0xFFFFFF;
    QImage shown;
    QElapsedTimer clock;
    clock.start();
    do {
        QThread::msleep(200);
        shown = m_x->screen().copy(kPlayer);
    } while (differingPixels(shown, skin, kButtons) != 0 && clock.elapsed() < 5000);
    QCOMPARE(differingPixels(shown, skin, kButtons), 0);
    QCOMPARE(differingPixels(shown, skin, kTitleStrip), 0);
    for (int y = 0; y < kPlayer.height(); ++y)
        QCOMPARE(shown.pixel(500, y) & 0xFFFFFF, face);
    // Row 397 is the skin's; its rows 398 and 399 fall outside the window.
    QCOMPARE(differingPixels(shown, skin, QRect(0, 397, 500, 1)), 0);
}

void TestMp3testX11::playFromTheKeyboard_data()
{
    QTest::addColumn<QStringList>("typed"); // into the path box first, when given
    QTest::addColumn<QString>("key");
    // With no sound server, or no such file, play answers with a message box: that it answers
    // shows that the key played.
    QTest::newRow("Alt+P, with the play button hidden") << QStringList() << "alt+p";
    QTest::newRow("Enter in the path box") << QStringList{"/no-such-file.mp3"} << "Return";
}

void TestMp3testX11::playFromTheKeyboard()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, key);
    QVERIFY(!m_player.isEmpty());
    if (!typed.isEmpty()) {
        m_x->clickAt(kPlayer.topLeft() + kPathBox);
        m_x->run(QStringLiteral("xdotool"), QStringList{"type", "--delay", "30"} + typed);
    }
    m_x->run(QStringLiteral("xdotool"), {"key", key});
    QString box;
    for (int attempt = 0; attempt < 100 && box.isEmpty(); ++attempt) {
        const QStringList shown = QString::fromUtf8(m_x->run(QStringLiteral("xdotool"),
                                                             {"search", "--onlyvisible", "--name", "^MP3 音乐播放器$"}))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : shown)
            if (id != m_player)
                box = id;
        QThread::msleep(100);
    }
    QVERIFY2(!box.isEmpty(), "play did not answer");
    // The box has the focus: Enter closes it.
    m_x->run(QStringLiteral("xdotool"), {"key", "Return"});
    for (int attempt = 0; attempt < 50 && m_x->isViewable(box); ++attempt)
        QThread::msleep(100);
    QVERIFY(!m_x->isViewable(box));
    QCOMPARE(m_program.state(), QProcess::Running);
}

void TestMp3testX11::backClosesThePlayerAndLeavesTheGuide()
{
    QVERIFY(!m_player.isEmpty());
    m_x->clickAt(kPlayer.topLeft() + kBackHotspot);
    QElapsedTimer clock;
    clock.start();
    while (!m_x->findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayer.size(), 0).isEmpty()
           && clock.elapsed() < 5000)
        QThread::msleep(100);
    QVERIFY(m_x->findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayer.size(), 0).isEmpty());
    QCOMPARE(m_program.state(), QProcess::Running);
    QVERIFY(!m_x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 2000).isEmpty());
}

QTEST_MAIN(TestMp3testX11)
#include "tst_mp3test_x11.moc"
