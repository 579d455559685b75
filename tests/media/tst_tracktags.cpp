// The tags of real MP3 files: made by lame, or with tags written here by hand where lame
// cannot write them (code page 936 text, several artists), and read back through libmpg123.
// Files that are not MP3, or not regular files, give empty tags at once.

#include "NamedFiles.h"
#include "ToneFiles.h"
#include "media/TrackTags.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(media::TrackTags)

namespace {

QByteArray bigEndian32(quint32 value, bool syncSafe)
{
    if (syncSafe)
        value = (value & 0x7F) | (value & 0x3F80) << 1 | (value & 0x1FC000) << 2 | (value & 0xFE00000) << 3;
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

struct TextFrame {
    QByteArray id;   // TIT2 title, TPE1 artist, TALB album
    char encoding;   // 0 Latin-1, 1 UTF-16 with byte order mark, 3 UTF-8
    QByteArray text; // as stored
};

// An ID3v2 tag of text frames, version 2.3 or 2.4, with some padding after them.
QByteArray id3v2(int version, const QList<TextFrame> &frames)
{
    QByteArray body;
    for (const TextFrame &frame : frames) {
        const QByteArray data = frame.encoding + frame.text;
        body += frame.id + bigEndian32(quint32(data.size()), version == 4) + QByteArray(2, '\0') + data;
    }
    body += QByteArray(64, '\0');
    return "ID3" + QByteArray(1, char(version)) + QByteArray(2, '\0') + bigEndian32(quint32(body.size()), true) + body;
}

// An ID3v2 tag around frames written here byte by byte: its header, then `body`.
QByteArray id3v2Raw(int version, char flags, const QByteArray &body)
{
    return "ID3" + QByteArray(1, char(version)) + '\0' + flags + bigEndian32(quint32(body.size()), true) + body;
}

// A version 2.3 frame: its id, plain size and flags, then its data.
QByteArray frame23(const QByteArray &id, const QByteArray &data, const QByteArray &flags = QByteArray(2, '\0'))
{
    return id + bigEndian32(quint32(data.size()), false) + flags + data;
}

// An ID3v1 tag: 128 bytes at the end of the file, fields padded with NULs.
QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album)
{
    const auto field = [](const QByteArray &value, int width) { return value.left(width).leftJustified(width, '\0'); };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field("2024", 4)
        + field({}, 30) + QByteArray(1, char(12));
}

QByteArray utf16(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

media::TrackTags tags(const QString &title, const QStringList &artists, const QString &album, qint64 length)
{
    return {title, artists, album, length};
}

// Reads on a thread of the test's own, so a read that blocks fails the test instead of
// holding it up.
std::optional<media::TrackTags> readWithin(const QString &path, int milliseconds)
{
    auto promise = std::make_shared<std::promise<media::TrackTags>>();
    std::future<media::TrackTags> future = promise->get_future();
    std::thread([promise, path] { promise->set_value(media::readTrackTags(path)); }).detach();
    if (future.wait_for(std::chrono::milliseconds(milliseconds)) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

constexpr qint64 kSecond = 1000000;

} // namespace

class TestTrackTags : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_plain = tones::toneMp3(1.0);
        QVERIFY2(!m_plain.isEmpty(), "lame makes the test's MP3");
    }

    void readsTags_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<media::TrackTags>("expected");

        // The length from lame's Info frame is exact: one second of samples.
        QTest::newRow("no tags") << m_plain << tags({}, {}, {}, kSecond);
        QTest::newRow("lame, both versions")
            << tones::toneMp3(1.0, {"--add-id3v2", "--tt", "River Song", "--ta", "Li Bai", "--tl", "Poems"})
            << tags("River Song", {"Li Bai"}, "Poems", kSecond);
        QTest::newRow("lame, version 2 in UTF-16")
            << tones::toneMp3(1.0, {"--id3v2-only", "--id3v2-utf16", "--tt", "沧海一声笑", "--ta", "江湖乐队", "--tl", "武侠金曲"})
            << tags("沧海一声笑", {"江湖乐队"}, "武侠金曲", kSecond);
        QTest::newRow("lame, version 1 only")
            << tones::toneMp3(1.0, {"--id3v1-only", "--tt", "Old Tag", "--ta", "Someone"})
            << tags("Old Tag", {"Someone"}, {}, kSecond);
        QTest::newRow("version 1 in code page 936")
            << m_plain + id3v1(codePage936("笑傲江湖"), codePage936("令狐冲"), codePage936("华山"))
            << tags("笑傲江湖", {"令狐冲"}, "华山", kSecond);
        QTest::newRow("version 2 declared Latin-1 holding code page 936")
            << id3v2(3, {{"TIT2", 0, codePage936("侠客行")}, {"TPE1", 0, codePage936("石破天")}}) + m_plain
            << tags("侠客行", {"石破天"}, {}, kSecond);
        QTest::newRow("version 2 Latin-1 that is Latin-1")
            << id3v2(3, {{"TIT2", 0, "Caf\xE9 del Mar"}}) + m_plain
            << tags(QStringLiteral("Café del Mar"), {}, {}, kSecond);
        QTest::newRow("version 2.4, UTF-8, two artists")
            << id3v2(4, {{"TIT2", 3, "天涯"}, {"TPE1", 3, QByteArray("甲\0乙", 7)}, {"TALB", 3, "明月"}}) + m_plain
            << tags("天涯", {"甲", "乙"}, "明月", kSecond);
        QTest::newRow("version 2.3, UTF-16 with byte order mark")
            << id3v2(3, {{"TIT2", 1, utf16("刀剑如梦")}}) + m_plain
            << tags("刀剑如梦", {}, {}, kSecond);
        QTest::newRow("version 2 before version 1, field by field")
            << id3v2(3, {{"TIT2", 3, "新的标题"}}) + m_plain + id3v1("old title", "old artist", "old album")
            << tags("新的标题", {"old artist"}, "old album", kSecond);
        // Frames the program does not show are stepped over by their sizes, however large.
        QTest::newRow("picture before the title")
            << id3v2Raw(3, 0, frame23("APIC", QByteArray(300000, '\xFF')) + frame23("TIT2", "\3画中") + QByteArray(32, '\0'))
                   + m_plain
            << tags("画中", {}, {}, kSecond);
        QTest::newRow("title too long to be one, skipped")
            << id3v2Raw(3, 0, frame23("TIT2", '\3' + QByteArray(1536 * 1024, 'x')) + frame23("TPE1", "\3Someone"))
                   + m_plain
            << tags({}, {"Someone"}, {}, kSecond);
        QTest::newRow("version 2.2, three-letter frames")
            << id3v2Raw(2, 0, QByteArray("TT2\0\0\6\3Short", 12) + QByteArray("TP1\0\0\4\0Abc", 10) + QByteArray(16, '\0'))
                   + m_plain
            << tags("Short", {"Abc"}, {}, kSecond);
        // 0xFF followed by 0xE0 is written with a zero between, so it cannot look like a frame sync.
        QTest::newRow("version 2.3 unsynchronised as a whole")
            << id3v2Raw(3, char(0x80), QByteArray("TIT2\0\0\0\4\0\0\0a\xFF\0\xE0", 15) + QByteArray(8, '\0'))
                   + m_plain
            << tags(QStringLiteral("a\u00FF\u00E0"), {}, {}, kSecond);
        QTest::newRow("version 2.4 frame unsynchronised, with its data length")
            << id3v2Raw(4, 0, QByteArray("TIT2\0\0\0\x0A\0\x03" "\0\0\0\x05" "\0b\xFF\0\xE0z", 20) + QByteArray(8, '\0'))
                   + m_plain
            << tags(QStringLiteral("b\u00FF\u00E0z"), {}, {}, kSecond);
        QTest::newRow("version 2.3 extended header")
            << id3v2Raw(3, 0x40, QByteArray("\0\0\0\6\0\0\0\0\0\0", 10) + frame23("TALB", "\3卷一") + QByteArray(8, '\0'))
                   + m_plain
            << tags({}, {}, "卷一", kSecond);
        // A frame stating more than its tag holds ends the reading; the sound is still measured.
        QTest::newRow("frame size past the tag")
            << id3v2Raw(3, 0, frame23("TPE1", "\3Early") + QByteArray("TIT2\x7F\0\0\0\0\0\3late", 15)) + m_plain
            << tags({}, {"Early"}, {}, kSecond);
        // Without lame's Info frame the length is reckoned from the size: near enough.
        QTest::newRow("no Info frame") << tones::toneMp3(1.0, {"-t"}) << tags({}, {}, {}, -2);
        QTest::newRow("empty file") << QByteArray() << tags({}, {}, {}, -1);
        QTest::newRow("text, not MP3") << QByteArray("hello, this is not sound\n").repeated(200)
                                       << tags({}, {}, {}, -1);
    }

    void readsTags()
    {
        QFETCH(QByteArray, file);
        QFETCH(media::TrackTags, expected);
        QVERIFY(!file.isEmpty() || QTest::currentDataTag() == QByteArray("empty file"));
        const QString path = m_dir.filePath(QStringLiteral("track.mp3"));
        writeNamed(QFile::encodeName(path), file);

        const std::optional<media::TrackTags> read = readWithin(path, 10000);
        QVERIFY(read);
        QCOMPARE(read->title, expected.title);
        QCOMPARE(read->artists, expected.artists);
        QCOMPARE(read->album, expected.album);
        if (expected.lengthMicroseconds == -2)
            QVERIFY2(qAbs(read->lengthMicroseconds - kSecond) < kSecond / 10, qPrintable(QString::number(read->lengthMicroseconds)));
        else
            QVERIFY2(qAbs(read->lengthMicroseconds - expected.lengthMicroseconds) <= 1000,
                     qPrintable(QString::number(read->lengthMicroseconds)));
    }

    // A name in code page 936 is read through the text the lists show for it.
    void readsAFileNamedInCodePage936()
    {
        const QByteArray name = QFile::encodeName(m_dir.path()) + '/' + codePage936("琵琶行.mp3");
        writeNamed(name, tones::toneMp3(1.0, {"--id3v2-only", "--tt", "Pipa"}));
        const std::optional<media::TrackTags> read = readWithin(m_dir.filePath(QStringLiteral("琵琶行.mp3")), 10000);
        ::unlink(name.constData()); // the temporary folder reads names as UTF-8
        QVERIFY(read);
        QCOMPARE(read->title, QStringLiteral("Pipa"));
    }

    // Nothing but a regular file is opened: a named pipe without a writer, a folder, a
    // device and a missing file give empty tags at once.
    void readsNothingButRegularFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("named pipe") << m_dir.filePath(QStringLiteral("pipe.mp3"));
        QTest::newRow("folder") << m_dir.path();
        QTest::newRow("terminal") << QStringLiteral("/dev/tty");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.mp3"));
    }

    void readsNothingButRegularFiles()
    {
        QFETCH(QString, path);
        const QByteArray pipe = QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.mp3")));
        if (::access(pipe.constData(), F_OK) != 0)
            QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        const std::optional<media::TrackTags> read = readWithin(path, 5000);
        QVERIFY2(read, "the read waited");
        QCOMPARE(*read, media::TrackTags());
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_plain;
};

QTEST_GUILESS_MAIN(TestTrackTags)
#include "tst_tracktags.moc"
