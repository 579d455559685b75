// Real sound: the media component plays an MP3 into a private PulseAudio server whose only
// sink discards what it gets; a recording of that sink's monitor shows the tone arriving
// while it plays, silence once it is stopped, and the tone again when it is started again.

#include "MediaPlayer.h"
#include "TestApplication.h"
#include "mp3test.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kRate = 44100;

// A mono 16-bit WAV file of a sine tone.
QByteArray sineWav(double frequency, double seconds, double amplitude)
{
    const int frames = int(kRate * seconds);
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (int i = 0; i < frames; ++i)
        out << qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / kRate)));
    return wav;
}

// Root mean square of signed 16-bit samples, as a fraction of full scale.
double rms(const QByteArray &samples)
{
    const qsizetype count = samples.size() / 2;
    if (count == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qint16 s = qint16(quint16(quint8(samples[2 * i])) | quint16(quint8(samples[2 * i + 1])) << 8);
        sum += double(s) * s;
    }
    return std::sqrt(sum / double(count)) / 32768.0;
}

} // namespace

class TestPlaybackSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()
            || QStandardPaths::findExecutable("parec").isEmpty())
            QSKIP("pulseaudio or parec is not installed");
        QVERIFY2(!QStandardPaths::findExecutable("lame").isEmpty(), "lame makes the test's MP3");

        const QString socket = m_dir.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("PULSE_RUNTIME_PATH", m_dir.path());
        env.insert("HOME", m_dir.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("pulseaudio",
                       {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=test",
                        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        if (!m_server.waitForStarted(5000))
            QSKIP("pulseaudio cannot start here");
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(socket) && waited.elapsed() < 10000
               && m_server.state() == QProcess::Running)
            QTest::qWait(50);
        if (!QFile::exists(socket))
            QSKIP("pulseaudio started but offers no socket in this sandbox");
        // Everything in this process that makes sound goes to the private server.
        qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toLocal8Bit());
        m_clientEnv = env;
        m_clientEnv.insert("PULSE_SERVER", "unix:" + socket);
    }

    void cleanupTestCase()
    {
        if (m_server.state() == QProcess::Running) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
    }

    void playingSoundsAndStopSilences()
    {
        const QString wav = m_dir.filePath("tone.wav");
        const QString mp3 = m_dir.filePath("tone 音.mp3");
        {
            QFile file(wav);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sineWav(440, 8.0, 0.5));
        }
        QProcess lame;
        lame.start("lame", {"--quiet", "-b", "128", wav, mp3});
        QVERIFY(lame.waitForFinished(30000));
        QCOMPARE(lame.exitCode(), 0);

        QProcess recorder;
        recorder.setProcessEnvironment(m_clientEnv);
        recorder.start("parec", {"-d", "test.monitor", "--raw", "--format=s16le",
                                 "--rate=44100", "--channels=1", "--latency-msec=20"});
        QVERIFY(recorder.waitForStarted(5000));
        QTest::qWait(500);
        const QByteArray before = recorder.readAllStandardOutput();

        QWidget owner;
        MessageBoxRecorder messages;
        platform::Application::current()->setMessageBoxes(&messages);
        auto *player = new media::MediaPlayer(player::activeMovie1State(), &owner);
        player->put(media::MediaPlayer::SourceMember, media::Variant::fromString(mp3));
        player->put(media::MediaPlayer::StartSwitchMember, media::Variant::fromBool(true));

        // Give the tone time to arrive, then measure a second of it.
        QTest::qWait(1500);
        recorder.readAllStandardOutput();
        QTest::qWait(1000);
        const QByteArray playing = recorder.readAllStandardOutput();
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.value(0).prompt));
        QVERIFY(player->isPlaying());

        player->call(media::MediaPlayer::StopMember);
        QTest::qWait(700);
        recorder.readAllStandardOutput();
        QTest::qWait(1000);
        const QByteArray stopped = recorder.readAllStandardOutput();

        // Play again after stop, as the play button does, first briefly: the same file
        // sounds again. (The back end has played a stopped source again in silence, its
        // position running on.)
        player->put(media::MediaPlayer::StartSwitchMember, media::Variant::fromBool(true));
        QTest::qWait(300);
        player->call(media::MediaPlayer::StopMember);
        QTest::qWait(700);
        player->put(media::MediaPlayer::StartSwitchMember, media::Variant::fromBool(true));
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

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcessEnvironment m_clientEnv;
};

WUXIA_TEST_MAIN(TestPlaybackSound)
#include "tst_playback_sound.moc"
