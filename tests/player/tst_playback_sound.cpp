// Real sound: the media component plays an MP3 into a private PulseAudio server whose only
// sink discards what it gets; a recording of that sink's monitor shows the tone arriving
// while it plays, silence once it is stopped, and the tone again when it is started again;
// the server's own list of streams shows what plays.

#include "media/MediaPlayer.h"
#include "PrivateSoundServer.h"
#include "TestApplication.h"
#include "ToneFiles.h"
#include "player/mp3test.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

using tones::kRate;
using tones::rms;

class TestPlaybackSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable("parec").isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty())
            QSKIP("parec or pactl is not installed");
        if (const QString why = m_sound.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_sound.useInThisProcess();
        QVERIFY2(!QStandardPaths::findExecutable("lame").isEmpty(), "lame makes the test's MP3");

        m_tone = m_dir.filePath("tone 音.mp3");
        const QByteArray mp3 = tones::toneMp3(8.0);
        QVERIFY(!mp3.isEmpty());
        QFile file(m_tone);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(mp3), mp3.size());
    }

    void init()
    {
        m_messages.shown.clear();
        runtime::Application::current()->setMessageBoxes(&m_messages);
    }

    void playingSoundsAndStopSilences()
    {
        QProcess recorder;
        startRecorder(recorder);
        QTest::qWait(500);
        const QByteArray before = recorder.readAllStandardOutput();

        QWidget owner;
        auto *player = new media::MediaPlayer(player::activeMovie1State(), &owner);
        play(player);

        // Give the tone time to arrive, then measure a second of it.
        QTest::qWait(1500);
        recorder.readAllStandardOutput();
        QTest::qWait(1000);
        const QByteArray playing = recorder.readAllStandardOutput();
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.shown.value(0).prompt));
        QVERIFY(player->isPlaying());

        player->call(media::MediaPlayer::StopMember);
        QTest::qWait(700);
        recorder.readAllStandardOutput();
        QTest::qWait(1000);
        const QByteArray stopped = recorder.readAllStandardOutput();

        // Play again after stop, as the play button does, first briefly: the same file
        // sounds again.
        play(player);
        QTest::qWait(300);
        player->call(media::MediaPlayer::StopMember);
        QTest::qWait(700);
        play(player);
        QTest::qWait(1500);
        recorder.readAllStandardOutput();
        QTest::qWait(1000);
        const QByteArray again = recorder.readAllStandardOutput();
        QVERIFY(player->isPlaying());
        player->call(media::MediaPlayer::StopMember);
        recorder.terminate();
        recorder.waitForFinished(5000);

        const double loud = rms(playing);
        const double quiet = rms(stopped);
        const double loudAgain = rms(again);
        qInfo("RMS before %.4f, playing %.4f (%lld bytes), after stop %.4f (%lld bytes), "
              "again %.4f (%lld bytes)",
              rms(before), loud, qlonglong(playing.size()), quiet, qlonglong(stopped.size()),
              loudAgain, qlonglong(again.size()));
        for (const QByteArray *part : {&playing, &stopped, &again})
            QVERIFY2(part->size() > kRate, "the monitor recorded less than half a second");
        // A sine of amplitude 0.5 has an RMS of about 0.35.
        QVERIFY2(loud > 0.2 && loud < 0.5, qPrintable(QString::number(loud)));
        QVERIFY2(quiet < 0.005, qPrintable(QString::number(quiet)));
        QVERIFY2(loudAgain > 0.2 && loudAgain < 0.5, qPrintable(QString::number(loudAgain)));
    }

    // Presses on play and stop as fast as the window takes them leave one stream playing the
    // last choice, never two sounds on top of each other, and the window never waits.
    void rapidPlayAndStopLeaveOneSound()
    {
        QWidget owner;
        auto *player = new media::MediaPlayer(player::activeMovie1State(), &owner);
        for (int i = 0; i < 200; ++i) {
            play(player);
            if (i % 3 != 2)
                player->call(media::MediaPlayer::StopMember);
            if (i % 10 == 0)
                QCoreApplication::processEvents();
        }
        play(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 500, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(playingStreams(), 1);
        QVERIFY(player->isPlaying());
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.shown.value(0).prompt));
        player->call(media::MediaPlayer::StopMember);
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 5000);
        QVERIFY(!player->isPlaying());
    }

    // The component closing while it plays ends the sound with it.
    void closingEndsTheSound()
    {
        auto owner = std::make_unique<QWidget>();
        auto *player = new media::MediaPlayer(player::activeMovie1State(), owner.get());
        play(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 1, 5000);
        owner.reset();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 5000);
    }

    // No sound server, or one that goes away while the file plays: the user is told, in
    // Chinese, naming the file; the component is stopped and takes the next command.
    void aMissingOrLostSoundServerIsReported()
    {
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("MP3 音乐播放器"));
        auto *player = new media::MediaPlayer(player::activeMovie1State(), &owner);

        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath("no-such-socket")));
        play(player);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.shown.size(), 1, 10000);
        qputenv("PULSE_SERVER", server);
        QVERIFY2(m_messages.shown[0].prompt.contains(QStringLiteral("连接不上声音服务器")),
                 qPrintable(m_messages.shown[0].prompt));
        QVERIFY(m_messages.shown[0].prompt.contains(m_tone));
        QCOMPARE(m_messages.shown[0].title, QStringLiteral("MP3 音乐播放器"));
        QVERIFY(!player->isPlaying());

        PrivateSoundServer doomed;
        if (const QString why = doomed.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        doomed.useInThisProcess();
        play(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, 10000);
        doomed.kill();
        qputenv("PULSE_SERVER", server);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.shown.size(), 2, 10000);
        QVERIFY2(m_messages.shown[1].prompt.contains(QStringLiteral("与声音服务器的连接中断了")),
                 qPrintable(m_messages.shown[1].prompt));
        QVERIFY(!player->isPlaying());

        // The next play, on a server that is there, sounds.
        play(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, 10000);
        QVERIFY(player->isPlaying());
        QCOMPARE(m_messages.shown.size(), 2);
        player->call(media::MediaPlayer::StopMember);
    }

    // The sound server restarts between two plays (a sound service restarting, a headset
    // reconnecting): the next play finds the new server at once and sounds there, unasked.
    void aPlayAfterTheServerRestartedSounds()
    {
        PrivateSoundServer restarting;
        const ServerOfTheTest used(restarting);
        if (!used.why.isEmpty())
            QSKIP(qPrintable(used.why));
        // A short file played to its end: its stream stays open for the next play, and
        // nothing is being written to it when the server goes.
        const QString shortTone = m_dir.filePath("short.mp3");
        QFile file(shortTone);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(tones::toneMp3(0.5)) > 0);
        file.close();
        QWidget owner;
        auto *player = new media::MediaPlayer(player::activeMovie1State(), &owner);
        player->put(media::MediaPlayer::SourceMember, media::Variant::fromString(shortTone));
        player->put(media::MediaPlayer::StartSwitchMember, media::Variant::fromBool(true));
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 200 && !player->isPlaying(), 10000);

        QVERIFY(restarting.restart().isEmpty());
        play(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 500 || !m_messages.shown.isEmpty(), 10000);
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.shown.value(0).prompt));
        QVERIFY(player->isPlaying());
        QCOMPARE(playingStreams(restarting.clientEnvironment()), 1);
        player->call(media::MediaPlayer::StopMember);
    }

    // A server that stops answering (stopped, its connection still open) while a file plays:
    // after a few seconds the user is told and the player says it has stopped; a play while it
    // still hangs is told the same; once it answers again nothing plays on unasked.
    void aServerThatStopsAnsweringIsReported()
    {
        PrivateSoundServer frozen;
        const ServerOfTheTest used(frozen);
        if (!used.why.isEmpty())
            QSKIP(qPrintable(used.why));
        QWidget owner;
        media::MediaPlayer *player = nullptr;
        startPlaying(owner, player);
        QVERIFY(player);
        frozen.freeze();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.shown.size(), 1, 20000);
        QVERIFY2(m_messages.shown[0].prompt.contains(QStringLiteral("声音服务器没有响应"))
                     && m_messages.shown[0].prompt.contains(m_tone),
                 qPrintable(m_messages.shown[0].prompt));
        QVERIFY(!player->isPlaying());

        play(player);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.shown.size(), 2, 20000);
        QVERIFY(!player->isPlaying());

        frozen.thaw();
        QTRY_COMPARE_WITH_TIMEOUT(playingStreams(frozen.clientEnvironment()), 0, 10000);
        QVERIFY(!player->isPlaying());
    }

private:
    // Starts a server of the test's own that this process plays on while this lives; `why`
    // says why it cannot run here.
    struct ServerOfTheTest {
        explicit ServerOfTheTest(PrivateSoundServer &server)
            : previous(qgetenv("PULSE_SERVER")), why(server.start())
        {
            if (why.isEmpty())
                server.useInThisProcess();
        }
        ~ServerOfTheTest() { qputenv("PULSE_SERVER", previous); }
        QByteArray previous;
        QString why;
    };

    // A component of the owner playing the tone, once it sounds.
    void startPlaying(QWidget &owner, media::MediaPlayer *&player)
    {
        auto *started = new media::MediaPlayer(player::activeMovie1State(), &owner);
        play(started);
        QTRY_VERIFY_WITH_TIMEOUT(started->position() > 200, 10000);
        player = started;
    }

    void play(media::MediaPlayer *player)
    {
        player->put(media::MediaPlayer::SourceMember, media::Variant::fromString(m_tone));
        player->put(media::MediaPlayer::StartSwitchMember, media::Variant::fromBool(true));
    }

    void startRecorder(QProcess &recorder)
    {
        recorder.setProcessEnvironment(m_sound.clientEnvironment());
        recorder.start("parec", {"-d", "test.monitor", "--raw", "--format=s16le", "--rate=44100",
                                 "--channels=1", "--latency-msec=20"});
        QVERIFY(recorder.waitForStarted(5000));
    }

    // The playback streams the server has, as its own tool lists them.
    int playingStreams() { return playingStreams(m_sound.clientEnvironment()); }
    static int playingStreams(const QProcessEnvironment &server)
    {
        QProcess pactl;
        pactl.setProcessEnvironment(server);
        pactl.start("pactl", {"list", "short", "sink-inputs"});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
            return -1;
        return int(pactl.readAllStandardOutput().count('\n'));
    }

    QTemporaryDir m_dir;
    PrivateSoundServer m_sound;
    QString m_tone;
    MessageBoxRecorder m_messages;
};

WUXIA_TEST_MAIN(TestPlaybackSound)
#include "tst_playback_sound.moc"
