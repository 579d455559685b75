// The player window's media component: the stored state record it starts from, and how it
// answers its numbered members, including sources it cannot play.

#include "media/MediaPlayer.h"
#include "media/StateRecord.h"
#include "TestApplication.h"
#include "player/mp3test.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

using media::MediaPlayer;
using media::StateRecord;
using media::StateRecordError;
using media::Variant;
using media::VarType;

namespace {

// Offset of the first value's type tag: version and extent come first.
constexpr int kFirstValue = 12;

// Parses with readState and returns the error's message, storing its offset when asked; a record
// that parses gives an empty string, which fails the caller's contains() check.
QString parseError(const QByteArray &bytes, qsizetype *offset = nullptr)
{
    try {
        MediaPlayer::readState(bytes);
    } catch (const StateRecordError &error) {
        if (offset)
            *offset = error.offset();
        return error.message();
    }
    return QString();
}

// Overwrites the 2-byte little-endian type tag at the given offset, changing one value's type
// while leaving every other byte of the record as it was.
void putTag(QByteArray &bytes, int at, std::uint16_t tag)
{
    qToLittleEndian<std::uint16_t>(tag, bytes.data() + at);
}

} // namespace

class TestActiveMovie1 : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_recorder.shown.clear();
        runtime::Application::current()->setMessageBoxes(&m_recorder);
    }

    void storedStateIsTheRecordOfItsValues()
    {
        const QByteArray bytes = player::activeMovie1State();
        // 336 bytes: the 12-byte header, then the 61 tagged values.
        QCOMPARE(bytes.size(), 336);
        // Version 1, extent 7567 x 5953, first value int32 -1, last value Boolean false.
        QCOMPARE(bytes.left(12).toHex(' '), QByteArray("01 00 00 00 8f 1d 00 00 41 17 00 00"));
        // A value is a 2-byte little-endian tag followed by its data, so the 32-bit integer takes
        // 6 bytes and the second tag starts at offset 18.
        QCOMPARE(bytes.mid(12, 6).toHex(' '), QByteArray("03 00 ff ff ff ff"));
        // A Boolean has 2 data bytes after its tag, so the last value fills the final 4 bytes.
        QCOMPARE(bytes.right(4).toHex(' '), QByteArray("0b 00 00 00"));

        const StateRecord record = MediaPlayer::readState(bytes);
        QCOMPARE(record.values.size(), 61);
        // Spot checks cover each type the record uses: empty, 16- and 32-bit integers, unsigned,
        // string, double and Boolean.
        QCOMPARE(record.values[0], Variant::fromInt32(-1));
        QCOMPARE(record.values[6].type(), VarType::Empty);
        QCOMPARE(record.values[7], Variant::fromInt16(0));
        QCOMPARE(record.values[11], Variant::fromString(QString()));
        QCOMPARE(record.values[12], Variant::fromDouble(5.0));
        QCOMPARE(record.values[16], Variant::fromDouble(-1.0));
        QCOMPARE(record.values[20], Variant::fromUInt32(0x00FFFFFF));
        QCOMPARE(record.values[22], Variant::fromInt32(4));
        QCOMPARE(record.values[32], Variant::fromInt32(1));
        QCOMPARE(record.values[34], Variant::fromDouble(1.0));
        QCOMPARE(record.values[54], Variant::fromBool(true));
        QCOMPARE(record.values[55], Variant::fromBool(false));
        // Reading it and writing it again gives the same bytes.
        QCOMPARE(record.toBytes(), bytes);
    }

    void malformedRecordsNameWhatIsWrong_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<QString>("says");

        const QByteArray good = player::activeMovie1State();
        // The expected offset is where reading failed; an empty record fails at once on the 4-byte
        // version.
        QTest::newRow("empty") << QByteArray() << qsizetype(0) << "版本号需要 4 个字节，记录只剩 0 个";
        // In 10 bytes the version takes 0 to 3 and the width 4 to 7, so the height starting at 8
        // finds only 2 of its 4 bytes.
        QTest::newRow("cut in the extent") << good.left(10) << qsizetype(8) << "高度需要 4 个字节";
        // 13 bytes leave one byte of the first tag.
        QTest::newRow("cut in a tag") << good.left(kFirstValue + 1) << qsizetype(kFirstValue)
                                      << "类型标记需要 2 个字节，记录只剩 1 个";
        // The last value's tag is at 332 and 333 and its data starts at 334; cutting to 335 leaves
        // one of its two bytes.
        QTest::newRow("cut in the last value") << good.left(335) << qsizetype(334)
                                               << "布尔值需要 2 个字节，记录只剩 1 个";
        // 18 bytes end cleanly after the first value, so the error is the value count, reported at
        // the end offset.
        QTest::newRow("cut after a whole value") << good.left(kFirstValue + 6) << qsizetype(kFirstValue + 6)
                                                 << "记录有 1 个值，应为 61 个";
        QByteArray unknownTag = good;
        // Values are counted from 1 in the message, while the offset is the tag's position.
        putTag(unknownTag, kFirstValue, 4);
        QTest::newRow("unknown tag") << unknownTag << qsizetype(kFirstValue)
                                     << "第 1 个值的类型标记 4 不是已知的类型";
        // A known tag of another type with the same size reads well; the check catches it.
        QByteArray wrongType = good;
        // Tag 19 reads with the same 4-byte size, so the rest still lines up and only the check of
        // each position's expected type rejects it.
        putTag(wrongType, kFirstValue, 19);
        QTest::newRow("known tag, wrong type") << wrongType << qsizetype(kFirstValue)
                                               << "第 1 个值是32 位无符号整数，应为32 位整数";
        QByteArray version = good;
        // The version is little-endian, so byte 0 is its low byte.
        version[0] = 2;
        QTest::newRow("version") << version << qsizetype(0) << "版本号是 2，应为 1";
        QByteArray boolBits = good;
        boolBits[kFirstValue + 8] = 1; // second value: Boolean 0x0001
        QTest::newRow("Boolean neither true nor false") << boolBits << qsizetype(kFirstValue + 8)
                                                        << "布尔值 0x0001";
        // The extra byte at 336 is read as the start of a 62nd tag with one byte left, so the
        // error comes from the tag read and not from the count.
        QTest::newRow("a byte too many") << good + QByteArray(1, '\0') << qsizetype(336)
                                         << "类型标记需要 2 个字节，记录只剩 1 个";
    }

    void malformedRecordsNameWhatIsWrong()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, offset);
        QFETCH(QString, says);
        // Starting at -1 makes a record that parses fail the offset comparison.
        qsizetype at = -1;
        const QString message = parseError(bytes, &at);
        QVERIFY2(message.contains(says), qPrintable(message));
        QCOMPARE(at, offset);
        // Every message also states the offset in this form.
        QVERIFY(message.contains(QStringLiteral("偏移 %1").arg(offset)));
    }

    void aMalformedRecordCreatesNoComponent()
    {
        QWidget owner;
        // The constructor throws on a bad record; afterwards the owner has no child objects, so no
        // half-built component is left attached.
        QVERIFY_THROWS_EXCEPTION(StateRecordError, new MediaPlayer(QByteArray(20, '\0'), &owner));
        QVERIFY(owner.findChildren<QObject *>().isEmpty());
    }

    void unknownMembersAndWrongTypesAreErrors()
    {
        QWidget owner;
        auto *player = new MediaPlayer(player::activeMovie1State(), &owner);
        // Each throwing call uses either a number the component rejects or the wrong value type;
        // the later tests store a string at 1026 and a Boolean at 1017, and 2003 succeeds with no
        // arguments.
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, player->put(1027, Variant::fromString("x")));
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, player->put(1026, Variant::fromInt32(1)));
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, player->put(1017, Variant::fromString("是")));
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, player->call(2004));
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, player->call(2003, {Variant::fromInt16(1)}));
        player->call(2003);
        // These errors are thrown to the caller, not shown as message boxes.
        QVERIFY(m_recorder.shown.isEmpty());
    }

    void sourcesThatCannotPlayAreReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("says");
        // "." makes the path the temporary folder itself, and the 4096 bytes of 'x' are a file
        // that exists but is not audio.
        QTest::newRow("empty path") << "" << QByteArray() << "文件路径是空的";
        QTest::newRow("missing file") << "missing.mp3" << QByteArray() << "找不到文件";
        QTest::newRow("a folder") << "." << QByteArray() << "是一个文件夹";
        QTest::newRow("not audio") << "text.mp3" << QByteArray(4096, 'x') << "不是可以播放的音频文件";
    }

    void sourcesThatCannotPlayAreReported()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QTemporaryDir dir;
        // An empty name keeps the path empty rather than naming the temporary folder.
        QString path = name.isEmpty() ? QString() : dir.filePath(name);
        // Only rows with content get a file, so "missing.mp3" is never created.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("MP3 音乐播放器"));
        auto *player = new MediaPlayer(player::activeMovie1State(), &owner);
        player->put(1026, Variant::fromString(path));
        player->put(1017, Variant::fromBool(true));
        // Opening the source happens asynchronously, so the test polls for up to 10 seconds for
        // the message.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
        const RecordedMessageBox box = m_recorder.shown[0];
        QVERIFY2(box.prompt.contains(says), qPrintable(box.prompt));
        // The prompt names the path, except for the empty path and the folder row.
        if (!name.isEmpty() && name != QLatin1String("."))
            QVERIFY(box.prompt.contains(path));
        QCOMPARE(box.title, QStringLiteral("MP3 音乐播放器"));
        QVERIFY(!player->isPlaying());
        // One message for one attempt, and the component takes the next command.
        QTest::qWait(300);
        QCOMPARE(m_recorder.shown.size(), 1);
        player->call(2003);
    }

    void aMessageSinkTakesTheMessagesInsteadOfABox()
    {
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("MP3 音乐播放器"));
        auto *player = new MediaPlayer(player::activeMovie1State(), &owner);
        QList<RecordedMessageBox> told;
        // With a sink set, prompt, style and title go to it, and the recorder stays empty.
        player->setMessageSink([&](const QString &prompt, int style, const QString &title) {
            told.append({prompt, style, title, nullptr});
        });
        player->put(1026, Variant::fromString(QString()));
        player->put(1017, Variant::fromBool(true));
        QTRY_COMPARE(told.size(), 1);
        QVERIFY2(told[0].prompt.contains(QStringLiteral("文件路径是空的")), qPrintable(told[0].prompt));
        // The style is passed to the sink as a number, 48 here.
        QCOMPARE(told[0].style, 48);
        QCOMPARE(told[0].title, QStringLiteral("MP3 音乐播放器"));
        QVERIFY(m_recorder.shown.isEmpty());
    }

private:
    // Receives the message boxes; init clears it before each test.
    MessageBoxRecorder m_recorder;
};

WUXIA_TEST_MAIN(TestActiveMovie1)
#include "tst_activemovie1.moc"
