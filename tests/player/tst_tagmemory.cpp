// Memory of this very process while the media component plays a file with a huge ID3v2 tag
// into a private sound server and reads its tags: the tag is never held. A quarter-gigabyte
// tag of padding, a 50 MiB picture before the title, and a tag stating more than the file
// holds each raise the peak no more than a plain play does (give or take a little), and after
// Stop the process is back where it was.

#include "media/MediaPlayer.h"
#include "PrivateSoundServer.h"
#include "TestApplication.h"
#include "ToneFiles.h"
#include "player/mp3test.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// The largest size an ID3v2 header can state: 28 bits.
constexpr qint64 kLargestTag = 0x0FFFFFFF;
// What a play may take beyond a plain play's peak, and keep after Stop.
constexpr qint64 kPeakAllowance = 16 * kMiB;
constexpr qint64 kKeptAllowance = 8 * kMiB;

QByteArray syncSafe(qint64 value)
{
    const char bytes[4] = {char(value >> 21 & 0x7F), char(value >> 14 & 0x7F), char(value >> 7 & 0x7F), char(value & 0x7F)};
    return QByteArray(bytes, 4);
}

QByteArray frameHeader(const QByteArray &id, qint64 size)
{
    return id + syncSafe(size) + QByteArray(2, '\0');
}

QByteArray textFrame(const QByteArray &id, const QByteArray &utf8)
{
    return frameHeader(id, 1 + utf8.size()) + '\3' + utf8;
}

// A version 2.4 tag header stating `size` bytes after it.
QByteArray tagHeader(qint64 size)
{
    return QByteArray("ID3\4\0\0", 6) + syncSafe(size);
}

// A file of parts at their offsets, with zeros between them (holes, taking no disk).
bool writeSparse(const QString &path, const QList<std::pair<qint64, QByteArray>> &parts)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const auto &[offset, bytes] : parts)
        if (!file.resize(std::max(file.size(), offset)) || !file.seek(offset) || file.write(bytes) != bytes.size())
            return false;
    return true;
}

// A field of /proc/self/status, in bytes.
qint64 ownMemory(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts the peak (VmHWM) afresh from the present size.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class TestTagMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (const QString why = m_sound.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_sound.useInThisProcess();
        m_tone = tones::toneMp3(3.0);
        QVERIFY2(!m_tone.isEmpty(), "lame makes the test's MP3");
        const QString plain = m_dir.filePath(QStringLiteral("plain.mp3"));
        QVERIFY(writeSparse(plain, {{0, m_tone}}));
        runtime::Application::current()->setMessageBoxes(&m_messages);
        m_owner = std::make_unique<QWidget>();
        m_player = new media::MediaPlayer(player::activeMovie1State(), m_owner.get());
        // A first play warms up the sound thread, its stream and the decoder; the second is
        // the plain play the others are held against.
        QCOMPARE(play(plain, true), QString());
        QVERIFY(resetPeak());
        const qint64 before = ownMemory("VmRSS");
        QCOMPARE(play(plain, true), QString());
        m_plainRise = ownMemory("VmHWM") - before;
        qInfo("a plain play raises the peak by %.1f MiB", double(m_plainRise) / kMiB);
    }

    void hugeTagsAreNeverHeld_data()
    {
        QTest::addColumn<QByteArray>("head");    // at the start
        QTest::addColumn<qint64>("tailAt");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qint64>("soundAt");
        QTest::addColumn<bool>("sounds");
        QTest::addColumn<QString>("title");

        const QByteArray title = textFrame("TIT2", "空山");
        QTest::newRow("largest tag, mostly padding")
            << tagHeader(kLargestTag) + title << qint64(0) << QByteArray() << 10 + kLargestTag << true
            << QStringLiteral("空山");
        // The title's frame after the picture's 50 MiB.
        const qint64 picture = 50 * kMiB;
        const QByteArray after = textFrame("TIT2", "画后");
        const qint64 tagSize = 10 + picture + after.size() + 64;
        QTest::newRow("50 MiB picture")
            << tagHeader(tagSize) + frameHeader("APIC", picture) << 20 + picture << after << 10 + tagSize
            << true << QStringLiteral("画后");
        // Some writers put a second tag straight after the first.
        const qint64 first = 10 + title.size() + 16;
        QTest::newRow("a small tag, then the largest")
            << tagHeader(first - 10) + title << first << tagHeader(kLargestTag) << first + 10 + kLargestTag
            << true << QStringLiteral("空山");
        // The header states the largest size, the file holds 64 MiB: the sound sits inside
        // what the tag claims, so it cannot be told from the tag.
        QTest::newRow("size past the end of the file")
            << tagHeader(kLargestTag) + title << qint64(0) << QByteArray() << 64 * kMiB << false
            << QStringLiteral("空山");
    }

    void hugeTagsAreNeverHeld()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, tailAt);
        QFETCH(QByteArray, tail);
        QFETCH(qint64, soundAt);
        QFETCH(bool, sounds);
        QFETCH(QString, title);
        const QString path = m_dir.filePath(QStringLiteral("tagged.mp3"));
        QVERIFY(writeSparse(path, {{0, head}, {tailAt, tail}, {soundAt, m_tone}}));

        QVERIFY(resetPeak());
        const qint64 before = ownMemory("VmRSS");
        const QString outcome = play(path, sounds);
        const qint64 peak = ownMemory("VmHWM") - before;
        // After Stop the process gives back what the play took (polled: the sound thread may
        // still be letting go of its last piece).
        qint64 kept = 0;
        [[maybe_unused]] const bool given = QTest::qWaitFor([&] { return (kept = ownMemory("VmRSS") - before) < kKeptAllowance; }, 5000);
        qInfo("peak %.1f MiB over the start (plain play %.1f), %.1f MiB kept after Stop",
              double(peak) / kMiB, double(m_plainRise) / kMiB, double(kept) / kMiB);
        QVERIFY2(peak < m_plainRise + kPeakAllowance, qPrintable(QString::number(double(peak) / kMiB)));
        QVERIFY2(kept < kKeptAllowance, qPrintable(QString::number(double(kept) / kMiB)));
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
        QCOMPARE(m_player->track().tags.title, title);
        QFile::remove(path);
    }

private:
    // Plays the file until it sounds (or is refused, when it is not expected to sound) and its
    // tags are read, then stops it. Empty when all went so, else what did not.
    QString play(const QString &path, bool sounds)
    {
        m_messages.shown.clear();
        m_player->put(media::MediaPlayer::SourceMember, media::Variant::fromString(path));
        m_player->put(media::MediaPlayer::StartSwitchMember, media::Variant::fromBool(true));
        QString outcome;
        if (!QTest::qWaitFor([&] { return sounds ? m_player->position() > 500 : !m_messages.shown.isEmpty(); }, 30000))
            outcome = sounds ? QStringLiteral("it did not sound") : QStringLiteral("it was not refused");
        else if (sounds && !m_messages.shown.isEmpty())
            outcome = m_messages.shown[0].prompt;
        else if (!QTest::qWaitFor([&] { return m_player->track().isRead; }, 30000))
            outcome = QStringLiteral("its tags were not read");
        m_player->call(media::MediaPlayer::StopMember);
        if (!QTest::qWaitFor([&] { return !m_player->isPlaying(); }, 5000) && outcome.isEmpty())
            outcome = QStringLiteral("it did not stop");
        return outcome;
    }

    QTemporaryDir m_dir;
    PrivateSoundServer m_sound;
    MessageBoxRecorder m_messages;
    QByteArray m_tone;
    std::unique_ptr<QWidget> m_owner;
    media::MediaPlayer *m_player = nullptr;
    qint64 m_plainRise = 0;
};

WUXIA_TEST_MAIN(TestTagMemory)
#include "tst_tagmemory.moc"
