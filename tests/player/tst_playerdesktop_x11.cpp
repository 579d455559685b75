// The real program on its own X server with a window manager, a sound server and a session
// bus of the test's own: the player window offers itself to the desktop's media controls
// under the menu entry's name, a file manager's drop (a drag source of our own speaking
// XDND) of files plays the first MP3 among them, whatever the encoding of its name, and
// other drops are refused and change nothing; Raise brings the player to the front; without
// a session bus the player plays a drop all the same, and says nothing about the bus.

#include "PrivateSessionBus.h"
#include "PrivateSoundServer.h"
#include "NamedFiles.h"
#include "ToneFiles.h"
#include "X11Session.h"
#include "XdndSource.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QSize kGuideSize(570, 378);
constexpr QPoint kPlayerHotspotInGuide(124, 308); // the guide's eighth painted button
constexpr QRect kPlayer(71, 77, 501, 398);
constexpr QPoint kBackHotspot(316, 140);
// Points in the player: on the path box (which takes dropped text of its own), on the file
// list and on the bare skin.
constexpr QPoint kOnPathBox(256, 185);
constexpr QPoint kOnFileList(300, 290);
constexpr QPoint kOnSkin(30, 300);

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.wuxia_companion");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A file manager's URI of a path's bytes, escaped by Qt's own encoder.
QByteArray uriOf(const QByteArray &path)
{
    return "file://" + path.toPercentEncoding("/");
}

XdndSource::Offer uriList(const QList<QByteArray> &uris)
{
    return {"text/uri-list", uris.join("\r\n") + "\r\n"};
}

} // namespace

class TestPlayerDesktopX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void playerIsOnTheBusUnderTheMenuEntry();
    void otherDropsAreRefusedAndChangeNothing_data();
    void otherDropsAreRefusedAndChangeNothing();
    void aDropOfFilesPlaysTheFirstMp3();
    void pauseHoldsThePlaceAndTheVolumeIsHeard();
    void raiseBringsThePlayerToTheFront();
    void backTakesThePlayerOffTheBus();
    void withoutASessionBusADropPlaysAllTheSame();

private:
    // Starts a copy of the program and opens its player; the player window's id.
    QString startWithPlayer(QProcess &program, const QProcessEnvironment &env, const QStringList &otherGuides);
    // The player window's face as the screen shows it.
    QImage playerOnScreen() const { return m_x->screen().copy(kPlayer); }
    // The loudness of a second at the sink, -1 when it cannot be recorded.
    double loudness();
    QString property(const QString &interface, const QString &name) const
    {
        return QString::fromUtf8(m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.Get", {interface, name}));
    }

    QTemporaryDir m_home;
    std::unique_ptr<X11Session> m_x;
    PrivateSoundServer m_sound;
    PrivateSessionBus m_bus;
    QProcess m_program;
    QString m_guide;
    QString m_player;
    QByteArray m_music;   // the folder's bytes
    QByteArray m_chinese; // the bytes of an MP3's path whose name is code page 936
};

void TestPlayerDesktopX11::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_x = std::make_unique<X11Session>(true);
    QVERIFY2(m_x->isRunning(), "Xvfb did not start");
    QVERIFY(m_x->hasWindowManager());
    if (const QString why = m_sound.start(); !why.isEmpty())
        QSKIP(qPrintable(why));
    if (const QString why = m_bus.start(); !why.isEmpty())
        QSKIP(qPrintable(why));

    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("music")));
    m_music = QFile::encodeName(m_home.filePath(QStringLiteral("music")));
    m_chinese = m_music + '/' + codePage936(QStringLiteral("侠客行.mp3"));
    const QByteArray tone = tones::toneMp3(20.0);
    QVERIFY(!tone.isEmpty());
    writeNamed(m_chinese, tone);
    writeNamed(m_music + "/b.mp3", tone);
    writeNamed(m_music + "/notes.txt", "not music\n");

    QProcessEnvironment env = m_x->environment();
    env.insert(QStringLiteral("PULSE_SERVER"), m_sound.clientEnvironment().value(QStringLiteral("PULSE_SERVER")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_player = startWithPlayer(m_program, env, {});
    QVERIFY(!m_player.isEmpty());
    m_guide = m_x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 0);
}

void TestPlayerDesktopX11::cleanupTestCase()
{
    X11Session::stopProcess(m_program);
    ::unlink(m_chinese.constData()); // the temporary folder reads names as UTF-8
    m_x.reset();
}

QString TestPlayerDesktopX11::startWithPlayer(QProcess &program, const QProcessEnvironment &env,
                                              const QStringList &otherGuides)
{
    QProcessEnvironment withX = env;
    withX.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(withX);
    program.setWorkingDirectory(m_home.path());
    program.start(QString::fromUtf8(WUXIA_PROGRAM), {});
    if (!program.waitForStarted(5000))
        return {};
    const QString guide = m_x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 60000, otherGuides, &program);
    if (guide.isEmpty())
        return {};
    QTest::qWait(300);
    m_x->clickAt(m_x->geometry(guide).topLeft() + kPlayerHotspotInGuide);
    return m_x->findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayer.size(), 15000);
}

double TestPlayerDesktopX11::loudness()
{
    const QByteArray second = m_sound.recordSecond();
    return second.isEmpty() ? -1 : tones::rms(second);
}

// The menu entry that `make install` puts in place names the player to the desktop.
void TestPlayerDesktopX11::playerIsOnTheBusUnderTheMenuEntry()
{
    QVERIFY(m_bus.hasOwner(kName));
    const QStringList entries = QDir(qEnvironmentVariable("WUXIA_SOURCE_DIR") + QStringLiteral("/data"))
                                        .entryList({QStringLiteral("*.desktop")});
    QCOMPARE(entries.size(), 1);
    QCOMPARE(property("org.mpris.MediaPlayer2", "DesktopEntry"),
             QStringLiteral("(<'%1'>,)\n").arg(entries[0].chopped(8)));
    QCOMPARE(property("org.mpris.MediaPlayer2", "Identity"), QStringLiteral("(<'MP3 音乐播放器'>,)\n"));
}

void TestPlayerDesktopX11::otherDropsAreRefusedAndChangeNothing_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QList<XdndSource::Offer>>("offers");
    QTest::addColumn<QByteArray>("action");
    const QByteArray notes = uriOf(m_music + "/notes.txt");
    const QByteArray copy = "XdndActionCopy";
    QTest::newRow("text on the path box") << kOnPathBox << QList<XdndSource::Offer>{{"text/plain", "/tmp/b.mp3"}} << copy;
    QTest::newRow("text on the file list") << kOnFileList << QList<XdndSource::Offer>{{"text/plain;charset=utf-8", "歌.mp3"}} << copy;
    QTest::newRow("two files, no MP3") << kOnPathBox << QList<XdndSource::Offer>{uriList({notes, notes})} << copy;
    QTest::newRow("a web address") << kOnSkin << QList<XdndSource::Offer>{uriList({"https://example.org/b.mp3"})} << copy;
    QTest::newRow("a file of another machine")
        << kOnFileList << QList<XdndSource::Offer>{uriList({"file://elsewhere" + uriOf(m_music + "/b.mp3").mid(7)})} << copy;
    QTest::newRow("a folder") << kOnFileList << QList<XdndSource::Offer>{uriList({uriOf(m_music)})} << copy;
    QTest::newRow("an MP3 that may only be moved")
        << kOnFileList << QList<XdndSource::Offer>{uriList({uriOf(m_music + "/b.mp3")})} << QByteArray("XdndActionMove");
}

void TestPlayerDesktopX11::otherDropsAreRefusedAndChangeNothing()
{
    QFETCH(QPoint, point);
    QFETCH(QList<XdndSource::Offer>, offers);
    QFETCH(QByteArray, action);
    XdndSource source(m_x->display());
    QVERIFY(source.isConnected());
    QVERIFY(source.awareVersion(m_player.toUInt()) >= 5);
    const QImage before = playerOnScreen();

    const XdndSource::Answer answer = source.drag(m_player.toUInt(), kPlayer.topLeft() + point, offers, true, action);
    QVERIFY2(answer.answered, "the player did not answer the drag");
    QVERIFY(!answer.accepts);
    QVERIFY2(answer.action.isEmpty(), answer.action.constData()); // the "no entry" pointer

    QTest::qWait(300);
    QCOMPARE(property(kPlayerInterface, "PlaybackStatus"), QStringLiteral("(<'Stopped'>,)\n"));
    QCOMPARE(property(kPlayerInterface, "Metadata"), QStringLiteral("(<@a{sv} {}>,)\n"));
    QCOMPARE(playerOnScreen(), before);
}

// Several files from a file manager, an MP3 named in code page 936 first among the MP3s:
// it goes into the path box and plays, as if chosen in the list and played.
void TestPlayerDesktopX11::aDropOfFilesPlaysTheFirstMp3()
{
    XdndSource source(m_x->display());
    const QImage before = playerOnScreen();
    const XdndSource::Answer answer = source.drag(
            m_player.toUInt(), kPlayer.topLeft() + kOnPathBox,
            {uriList({uriOf(m_music + "/notes.txt"), uriOf(m_chinese), uriOf(m_music + "/b.mp3")})}, true);
    QVERIFY(answer.accepts);
    QCOMPARE(answer.action, QByteArray("XdndActionCopy"));
    QVERIFY(answer.finished && answer.finishedAccepted);

    const double loud = loudness();
    qInfo("RMS after the drop %.4f", loud);
    QVERIFY2(loud > 0.2 && loud < 0.5, qPrintable(QString::number(loud)));
    QCOMPARE(property(kPlayerInterface, "PlaybackStatus"), QStringLiteral("(<'Playing'>,)\n"));
    const QString metadata = property(kPlayerInterface, "Metadata");
    QVERIFY2(metadata.contains(QStringLiteral("'xesam:title': <'侠客行'>")), qPrintable(metadata));
    const QString url = QStringLiteral("'xesam:url': <'%1'>").arg(QString::fromLatin1(uriOf(m_chinese)));
    QVERIFY2(metadata.contains(url), qPrintable(metadata));
    // The path box now shows the file's path.
    QVERIFY(playerOnScreen() != before);
}

// The desktop's pause holds the place, silent, and play or play-pause go on from it (the same
// start: its track stays); the window's stop still stops. A volume set from the desktop is
// heard at the sink and read back.
void TestPlayerDesktopX11::pauseHoldsThePlaceAndTheVolumeIsHeard()
{
    const auto status = [&] { return property(kPlayerInterface, "PlaybackStatus"); };
    const auto position = [&] { return property(kPlayerInterface, "Position"); };
    const auto trackId = [&] {
        const QString metadata = property(kPlayerInterface, "Metadata");
        return metadata.section(QStringLiteral("'mpris:trackid': <"), 1).section(QLatin1Char('>'), 0, 0);
    };
    const auto call = [&](const char *method) {
        QVERIFY(!m_bus.call(kName, kPath, kPlayerInterface + QLatin1Char('.') + QLatin1String(method)).isNull());
    };
    QTRY_COMPARE(status(), QStringLiteral("(<'Playing'>,)\n"));
    const QString track = trackId();
    QVERIFY(!track.isEmpty());

    for (const char *pause : {"Pause", "PlayPause"}) {
        call(pause);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("(<'Paused'>,)\n"), 5000);
        const QString held = position();
        const double silent = loudness();
        QCOMPARE(position(), held);
        QVERIFY2(held != QStringLiteral("(<int64 0>,)\n"), qPrintable(held));
        QVERIFY2(silent >= 0 && silent < 0.005, qPrintable(QString::number(silent)));
        call(pause == QByteArray("Pause") ? "Play" : "PlayPause");
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("(<'Playing'>,)\n"), 5000);
        const double playing = loudness();
        QVERIFY2(playing > 0.2, qPrintable(QString::number(playing)));
        QCOMPARE(trackId(), track);
    }

    const double full = loudness();
    QVERIFY(!m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.Set",
                        {kPlayerInterface, "Volume", "<0.25>"}).isNull());
    QCOMPARE(property(kPlayerInterface, "Volume"), QStringLiteral("(<0.25>,)\n"));
    const double quarter = loudness();
    qInfo("RMS at full volume %.4f, at a quarter %.4f", full, quarter);
    QVERIFY2(quarter > full * 0.2 && quarter < full * 0.3, qPrintable(QString::number(quarter)));
    m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.Set", {kPlayerInterface, "Volume", "<1.0>"});
    QCOMPARE(property(kPlayerInterface, "Volume"), QStringLiteral("(<1.0>,)\n"));

    // Paused, the window's stop (Alt+S) stops; play then starts the path box's file afresh.
    call("Pause");
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("(<'Paused'>,)\n"), 5000);
    m_x->run(QStringLiteral("xdotool"), {"windowactivate", "--sync", m_player});
    m_x->run(QStringLiteral("xdotool"), {"key", "alt+s"});
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("(<'Stopped'>,)\n"), 5000);
    call("Play");
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("(<'Playing'>,)\n"), 5000);
    QTRY_VERIFY(trackId() != track);
}

void TestPlayerDesktopX11::raiseBringsThePlayerToTheFront()
{
    m_x->run(QStringLiteral("xdotool"), {"windowactivate", "--sync", m_guide});
    QCOMPARE(m_x->run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed(), m_guide.toLatin1());
    QVERIFY(!m_bus.call(kName, kPath, "org.mpris.MediaPlayer2.Raise").isNull());
    QTRY_COMPARE_WITH_TIMEOUT(m_x->run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed(), m_player.toLatin1(), 5000);

    // A minimised player comes back, from the desktop's Raise and from the guide's button.
    const auto wmState = [&] {
        return QString::fromLatin1(m_x->run(QStringLiteral("xprop"), {"-id", m_player, "WM_STATE"}));
    };
    const std::function<void()> raises[] = {
        [&] { QVERIFY(!m_bus.call(kName, kPath, "org.mpris.MediaPlayer2.Raise").isNull()); },
        [&] { m_x->clickAt(m_x->geometry(m_guide).topLeft() + kPlayerHotspotInGuide); },
    };
    for (const auto &raise : raises) {
        m_x->run(QStringLiteral("xdotool"), {"windowminimize", "--sync", m_player});
        QTRY_VERIFY_WITH_TIMEOUT(wmState().contains(QStringLiteral("Iconic")), 5000);
        raise();
        QTRY_VERIFY_WITH_TIMEOUT(wmState().contains(QStringLiteral("Normal")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_x->run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed(), m_player.toLatin1(), 5000);
    }
    // The music plays on, and Stop from the desktop silences it.
    QVERIFY(!m_bus.call(kName, kPath, kPlayerInterface + ".Stop").isNull());
    QTRY_COMPARE(property(kPlayerInterface, "PlaybackStatus"), QStringLiteral("(<'Stopped'>,)\n"));
    const double quiet = loudness();
    QVERIFY2(quiet >= 0 && quiet < 0.005, qPrintable(QString::number(quiet)));
}

void TestPlayerDesktopX11::backTakesThePlayerOffTheBus()
{
    m_x->clickAt(kPlayer.topLeft() + kBackHotspot);
    QTRY_VERIFY_WITH_TIMEOUT(!m_bus.hasOwner(kName), 5000);
    QCOMPARE(m_program.state(), QProcess::Running);
}

void TestPlayerDesktopX11::withoutASessionBusADropPlaysAllTheSame()
{
    QProcessEnvironment env = m_x->environment();
    env.insert(QStringLiteral("PULSE_SERVER"), m_sound.clientEnvironment().value(QStringLiteral("PULSE_SERVER")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("no-bus")));
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    const QString player = startWithPlayer(program, env, {m_guide});
    QVERIFY(!player.isEmpty());

    XdndSource source(m_x->display());
    const XdndSource::Answer answer = source.drag(player.toUInt(), kPlayer.topLeft() + kOnFileList, {uriList({uriOf(m_chinese)})}, true);
    QVERIFY(answer.accepts && answer.finishedAccepted);
    const double loud = loudness();
    X11Session::stopProcess(program);
    const QString said = QString::fromUtf8(program.readAll());
    QVERIFY2(loud > 0.2 && loud < 0.5, qPrintable(QString::number(loud)));
    QVERIFY2(!said.contains(QStringLiteral("bus"), Qt::CaseInsensitive), qPrintable(said));
    QVERIFY(!m_bus.hasOwner(kName));
}

QTEST_MAIN(TestPlayerDesktopX11)
#include "tst_playerdesktop_x11.moc"
