// The player window in the desktop's media controls, on a session bus and a sound server of
// the test's own, seen through gdbus (a client we did not write): the name comes and goes
// with the window, the properties have the standard's types, the status and track are
// announced through a play, a stop and the end of a file, and the desktop's Play, Stop,
// PlayPause and Pause act as the window's buttons do, audibly.

#include "HangingFileSystem.h"
#include "media/MediaPlayer.h"
#include "PrivateSessionBus.h"
#include "PrivateSoundServer.h"
#include "TestApplication.h"
#include "controls/TextBox.h"
#include "NamedFiles.h"
#include "ToneFiles.h"
#include "registry/WindowRegistry.h"
#include "app/Program.h"
#include "files/DirectorySource.h"
#include "player/mp3test.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.wuxia_companion");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The value of one entry of a dictionary as gdbus prints it ('key': <value>), up to the next
// entry at the same level.
QString entry(const QString &printed, const QString &key)
{
    const qsizetype at = printed.indexOf(QLatin1Char('\'') + key + QStringLiteral("': <"));
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size() + 5;
    int depth = 1;
    for (qsizetype i = start; i < printed.size(); ++i) {
        if (printed[i] == QLatin1Char('<'))
            ++depth;
        else if (printed[i] == QLatin1Char('>') && --depth == 0)
            return printed.mid(start, i - start);
    }
    return QString();
}

// Follows the signals a service sends, as gdbus monitor prints them, one line each.
class Monitor
{
public:
    Monitor(const PrivateSessionBus &bus, const QString &service)
    {
        m_process.setProcessEnvironment(bus.clientEnvironment());
        m_process.start(QStringLiteral("gdbus"), {"monitor", "--session", "--dest", service});
    }
    ~Monitor()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    // The first line not yet taken that satisfies the test, taken with the lines before it;
    // empty when none has come.
    template <typename Test>
    QString take(const Test &test)
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (test(m_lines[i])) {
                const QString line = m_lines[i];
                m_lines.remove(0, i + 1);
                return line;
            }
        }
        return QString();
    }

    // The next line that holds the text, waiting up to fifteen seconds; empty when none came.
    QString next(const QString &text)
    {
        QDeadlineTimer deadline(15000);
        QString line;
        while ((line = take([&](const QString &l) { return l.contains(text); })).isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        return line;
    }
    // The next announcement of the player's properties.
    QString nextChange() { return next(QStringLiteral("PropertiesChanged")); }
    // Whether it follows the service (which it says first).
    bool isFollowing() { return !next(QStringLiteral("is owned by")).isEmpty(); }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

class TestMediaControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (const QString why = m_bus.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_bus.useInThisProcess();
        if (const QString why = m_sound.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_sound.useInThisProcess();

        m_tagged = m_dir.filePath(QStringLiteral("tagged.mp3"));
        writeNamed(QFile::encodeName(m_tagged),
                   tones::toneMp3(2.0, {"--id3v2-only", "--id3v2-utf16", "--tt", "沧海一声笑", "--ta", "江湖乐队",
                                        "--tl", "武侠金曲"}));
        m_long = m_dir.filePath(QStringLiteral("long.mp3"));
        writeNamed(QFile::encodeName(m_long), tones::toneMp3(20.0));
        // An untagged file whose name is code page 936 bytes on disk.
        m_chineseBytes = QFile::encodeName(m_dir.path()) + '/' + codePage936(QStringLiteral("侠客行.mp3"));
        writeNamed(m_chineseBytes, tones::toneMp3(1.0));
    }

    void init()
    {
        m_messages.shown.clear();
        runtime::Application::current()->setMessageBoxes(&m_messages);
        const app::Services real = app::realServices();
        m_window = std::make_unique<player::mp3test>(m_registry, real.directorySource(), real.mediaPlayer);
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        ::unlink(m_chineseBytes.constData()); // the temporary folder reads names as UTF-8
    }

    // The name is there while the window is loaded, also when it is loaded again at once.
    void nameComesAndGoesWithTheWindow()
    {
        QVERIFY(m_bus.hasOwner(kName));
        m_window->Command3_Click();
        m_window->show();
        QVERIFY(m_bus.hasOwner(kName));
        m_window->Command3_Click();
        QVERIFY(!m_bus.hasOwner(kName));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_bus.hasOwner(kName));
        m_window->show();
        QVERIFY(m_bus.hasOwner(kName));
    }

    // Every property the standard requires, with its type, before anything has played.
    void propertiesHaveTheStandardTypes()
    {
        const QString root = QString::fromUtf8(m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.GetAll", {kRoot}));
        QCOMPARE(entry(root, "Identity"), QStringLiteral("'MP3 音乐播放器'"));
        QCOMPARE(entry(root, "CanQuit"), QStringLiteral("false"));
        QCOMPARE(entry(root, "CanRaise"), QStringLiteral("true"));
        QCOMPARE(entry(root, "HasTrackList"), QStringLiteral("false"));
        QCOMPARE(entry(root, "SupportedUriSchemes"), QStringLiteral("@as []"));
        QCOMPARE(entry(root, "SupportedMimeTypes"), QStringLiteral("@as []"));

        const QString player = QString::fromUtf8(m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.GetAll", {kPlayer}));
        QCOMPARE(entry(player, "PlaybackStatus"), QStringLiteral("'Stopped'"));
        QCOMPARE(entry(player, "Metadata"), QStringLiteral("@a{sv} {}"));
        QCOMPARE(entry(player, "Position"), QStringLiteral("int64 0"));
        for (const char *rate : {"Rate", "MinimumRate", "MaximumRate", "Volume"})
            QCOMPARE(entry(player, rate), QStringLiteral("1.0"));
        for (const char *no : {"CanGoNext", "CanGoPrevious", "CanSeek"})
            QCOMPARE(entry(player, no), QStringLiteral("false"));
        for (const char *yes : {"CanPlay", "CanPause", "CanControl"})
            QCOMPARE(entry(player, yes), QStringLiteral("true"));
    }

    // Status and track are announced as they change: a play (with the file's tags once they
    // are read), a stop, a play again, and the file playing to its end.
    void changesAreAnnounced()
    {
        Monitor monitor(m_bus, kName);
        QVERIFY(monitor.isFollowing());
        m_window->Text1->setText(m_tagged);
        m_window->Command1_Click();
        QString change = monitor.nextChange();
        QCOMPARE(entry(change, "PlaybackStatus"), QStringLiteral("'Playing'"));
        const QString firstTrack = entry(entry(change, "Metadata"), "mpris:trackid");
        QVERIFY2(firstTrack.startsWith(QStringLiteral("objectpath '/")), qPrintable(change));
        // The tags, read off the window's thread, come with the one announcement of the start.
        const QString metadata = entry(change, "Metadata");
        QCOMPARE(entry(metadata, "xesam:title"), QStringLiteral("'沧海一声笑'"));
        QCOMPARE(entry(metadata, "xesam:artist"), QStringLiteral("['江湖乐队']"));
        QCOMPARE(entry(metadata, "xesam:album"), QStringLiteral("'武侠金曲'"));
        QCOMPARE(entry(metadata, "xesam:url"), QStringLiteral("'file://%1'").arg(m_tagged));
        const QRegularExpressionMatch length = QRegularExpression(QStringLiteral("^int64 (\\d+)$")).match(entry(metadata, "mpris:length"));
        QVERIFY2(length.hasMatch() && qAbs(length.captured(1).toLongLong() - 2000000) < 1000, qPrintable(metadata));

        m_window->Command2_Click();
        change = monitor.nextChange();
        QCOMPARE(entry(change, "PlaybackStatus"), QStringLiteral("'Stopped'"));
        QVERIFY2(entry(change, "Metadata").isEmpty(), "a stop keeps the track");

        m_window->Command1_Click();
        change = monitor.nextChange();
        QCOMPARE(entry(change, "PlaybackStatus"), QStringLiteral("'Playing'"));
        QVERIFY(entry(entry(change, "Metadata"), "mpris:trackid") != firstTrack);
        // Two seconds later the file has played out.
        QVERIFY(!monitor.next(QStringLiteral("'PlaybackStatus': <'Stopped'>")).isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
    }

    // A play looks its file up and opens it once: the address that the desktop hears of and
    // the tags are those of the file that was opened, not of a second look at the disk.
    void aPlayOpensItsFileOnce()
    {
        HangingFileSystem mount;
        if (const QString why = mount.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString path = mount.path(QStringLiteral("broken.mp3"));
        m_window->Text1->setText(path);
        m_window->Command1_Click();
        // Its reads fail: the user is told, and the desktop has the file.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.shown.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(entry(QString::fromUtf8(m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.Get",
                                                                     {kPlayer, "Metadata"})),
                                        "xesam:url"),
                                  QStringLiteral("'file://%1'").arg(path), 10000);
        QCOMPARE(mount.opensOfBroken(), 1);
    }

    // The desktop's buttons play and stop the path box's file, as the window's do: sound at
    // the sink while it plays, silence after.
    void desktopButtonsPlayAndStop()
    {
        m_window->Text1->setText(m_long);
        media::MediaPlayer *component = player();

        QVERIFY(!m_bus.call(kName, kPath, kPlayer + ".Play").isNull());
        QTRY_VERIFY_WITH_TIMEOUT(component->position() > 500, 10000);
        QCOMPARE(component->source(), m_long);
        const double playing = tones::rms(m_sound.recordSecond());

        QVERIFY(!m_bus.call(kName, kPath, kPlayer + ".Stop").isNull());
        QTRY_VERIFY(!component->isPlaying());
        const QByteArray silence = m_sound.recordSecond();
        QVERIFY(!silence.isEmpty());
        const double stopped = tones::rms(silence);

        // PlayPause starts when stopped and pauses when playing; Stop ends a pause.
        m_bus.call(kName, kPath, kPlayer + ".PlayPause");
        QTRY_VERIFY(component->isPlaying());
        m_bus.call(kName, kPath, kPlayer + ".PlayPause");
        QTRY_VERIFY(component->isPaused());
        m_bus.call(kName, kPath, kPlayer + ".Stop");
        QTRY_VERIFY(!component->isPlaying());
        QVERIFY(!component->isPaused());
        m_bus.call(kName, kPath, kPlayer + ".Play");
        QTRY_VERIFY(component->isPlaying());
        m_bus.call(kName, kPath, kPlayer + ".Pause");
        QTRY_VERIFY(component->isPaused());
        m_window->Command2_Click();
        QVERIFY(!component->isPlaying());
        qInfo("RMS playing %.4f, after Stop %.4f", playing, stopped);
        QVERIFY2(playing > 0.2 && playing < 0.5, qPrintable(QString::number(playing)));
        QVERIFY2(stopped < 0.005, qPrintable(QString::number(stopped)));

        // What is not offered changes nothing; Pause and Stop while stopped neither.
        for (const char *method : {".Next", ".Previous", ".Pause", ".Stop"})
            QVERIFY(!m_bus.call(kName, kPath, kPlayer + method).isNull());
        QVERIFY(!m_bus.call(kName, kPath, kPlayer + ".Seek", {"1000000"}).isNull());
        QVERIFY(m_bus.call(kName, kPath, kPlayer + ".OpenUri", {"file://" + m_tagged}).isNull());
        QTest::qWait(200);
        QVERIFY(!component->isPlaying());
        QVERIFY(m_messages.shown.isEmpty());
    }

    // Play with an empty path box says what the play button says.
    void playFromTheDesktopSaysWhatTheButtonSays()
    {
        m_window->Text1->setText(QString());
        m_bus.call(kName, kPath, kPlayer + ".Play");
        QTRY_COMPARE(m_messages.shown.size(), 1);
        QVERIFY(m_messages.shown[0].prompt.contains(QStringLiteral("文件路径是空的")));
    }

    // While a message box waits for the user, the window takes no clicks, and no commands
    // from the desktop either.
    void commandsWaitWhileAMessageBoxIsOpen()
    {
        m_window->Text1->setText(m_long);
        QDialog box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QCOMPARE(QApplication::activeModalWidget(), &box);
        m_bus.call(kName, kPath, kPlayer + ".Play");
        QTest::qWait(300);
        QVERIFY(!player()->isPlaying());
        box.close();
        m_bus.call(kName, kPath, kPlayer + ".Play");
        QTRY_VERIFY(player()->isPlaying());
        m_window->Command2_Click();
    }

    // A file whose name is code page 936 on disk: the URL carries those very bytes, and the
    // title is the name as the lists show it.
    void trackOfAFileNamedInCodePage936()
    {
        m_window->Text1->setText(m_dir.filePath(QStringLiteral("侠客行.mp3")));
        m_window->Command1_Click();
        QString metadata;
        QTRY_VERIFY_WITH_TIMEOUT(
                !entry(metadata = QString::fromUtf8(m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.Get",
                                                               {kPlayer, "Metadata"})),
                       "xesam:url").isEmpty(),
                10000);
        QCOMPARE(entry(metadata, "xesam:title"), QStringLiteral("'侠客行'"));
        const QString url = entry(metadata, "xesam:url");
        QVERIFY2(url.startsWith(QStringLiteral("'file:///")) && url.endsWith(QLatin1Char('\'')), qPrintable(url));
        QCOMPARE(QByteArray::fromPercentEncoding(url.mid(8, url.size() - 9).toLatin1()), m_chineseBytes);
        QVERIFY(m_messages.shown.isEmpty());
    }

    // A title of megabytes goes to the desktop cut to a short line.
    void aHugeTitleGoesOutCut()
    {
        const QString path = m_dir.filePath(QStringLiteral("huge.mp3"));
        writeNamed(QFile::encodeName(path), tones::withId3Title(QStringLiteral("剑").toUtf8().repeated(5 * 1024 * 1024 / 3),
                                                                tones::toneMp3(1.0)));
        m_window->Text1->setText(path);
        m_window->Command1_Click();
        QByteArray metadata;
        QTRY_VERIFY_WITH_TIMEOUT(
                !entry(QString::fromUtf8(metadata = m_bus.call(kName, kPath, "org.freedesktop.DBus.Properties.Get",
                                                               {kPlayer, "Metadata"})),
                       "xesam:url").isEmpty(),
                20000);
        const QString title = entry(QString::fromUtf8(metadata), "xesam:title");
        QVERIFY2(title.size() < 300, qPrintable(title.left(100)));
        QVERIFY2(metadata.size() < 4096, qPrintable(QString::number(metadata.size())));
        m_window->Command2_Click();
    }

    // A file whose reads never come back (a mount that stopped answering): the desktop still
    // gets the track by its name at once, the status follows a stop, and the next file's tags
    // come while that read still waits.
    void aStuckFileHoldsUpNeitherTheWindowNorTheBus()
    {
        HangingFileSystem mount;
        if (const QString why = mount.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        Monitor monitor(m_bus, kName);
        QVERIFY(monitor.isFollowing());
        m_window->Text1->setText(mount.path(QStringLiteral("stuck.mp3")));
        m_window->Command1_Click();
        QTRY_VERIFY_WITH_TIMEOUT(mount.waitingReads() > 0, 10000);
        QString change = monitor.nextChange();
        QCOMPARE(entry(entry(change, "Metadata"), "xesam:title"), QStringLiteral("'stuck'"));
        QVERIFY2(entry(entry(change, "Metadata"), "xesam:url").isEmpty(), qPrintable(change));

        QVERIFY(!m_bus.call(kName, kPath, kPlayer + ".Stop").isNull());
        QCOMPARE(entry(monitor.nextChange(), "PlaybackStatus"), QStringLiteral("'Stopped'"));
        m_window->Text1->setText(m_tagged);
        m_window->Command1_Click();
        QVERIFY(!monitor.next(QStringLiteral("'xesam:album': <'武侠金曲'>")).isEmpty());
        m_window->Command2_Click();
        mount.stop();
    }

    // With the name taken by another copy of the program, the player takes a name of its own.
    void aSecondCopyTakesANameOfItsOwn()
    {
        m_window->Command3_Click();
        QDBusConnection other = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("other copy"));
        QVERIFY(other.isConnected());
        QVERIFY(other.registerService(kName));
        m_window->show();
        const QString own = kName + QStringLiteral(".instance%1").arg(::getpid());
        QVERIFY(m_bus.hasOwner(own));
        QVERIFY(m_bus.call(own, kPath, "org.freedesktop.DBus.Properties.Get", {kRoot, "Identity"}).contains("MP3"));
        m_window->Command3_Click();
        QVERIFY(!m_bus.hasOwner(own));
        QDBusConnection::disconnectFromBus(QStringLiteral("other copy"));
    }

private:
    media::MediaPlayer *player() const { return qobject_cast<media::MediaPlayer *>(m_window->ActiveMovie1); }

    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;
    PrivateSoundServer m_sound;
    MessageBoxRecorder m_messages;
    registry::WindowRegistry m_registry;
    std::unique_ptr<player::mp3test> m_window;
    QString m_tagged;
    QString m_long;
    QByteArray m_chineseBytes;
};

WUXIA_TEST_MAIN(TestMediaControls)
#include "tst_mediacontrols.moc"
