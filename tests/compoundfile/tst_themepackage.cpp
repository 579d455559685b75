// The committed theme package, field by field: the stored object's header, the compound
// file's header and directory, the four streams and the MP3 inside.

#include "assets/AssetCatalog.h"
#include "compoundfile/CompoundFile.h"
#include "compoundfile/PackagedFile.h"
#include "Bytes.h"
#include "QtCodePage936.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QUuid>
#include <QtEndian>

namespace {

// Little-endian readers at a byte offset into a byte array, so each header field below is checked
// with one call.
quint16 u16(const QByteArray &d, qint64 at) { return testbytes::le<quint16>(d, at); }
quint32 u32(const QByteArray &d, qint64 at) { return testbytes::le<quint32>(d, at); }
quint64 u64(const QByteArray &d, qint64 at) { return testbytes::le<quint64>(d, at); }

quint64 fileTime(const QDateTime &utc)
{
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    // Counts 100-nanosecond intervals since 1601-01-01 UTC from whole milliseconds: one second
    // after that epoch is 1000 ms × 10000 = 10,000,000, so only stored times that are whole
    // milliseconds can match.
    return quint64(epoch.msecsTo(utc)) * 10000;
}

// The object packager's class identifier as a GUID is stored: Qt's stream writes the first
// three fields little-endian and the last eight bytes as they are.
QByteArray packagerClassId()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default; without this the first three GUID fields would
    // come out reversed and never match the stored class identifier.
    out.setByteOrder(QDataStream::LittleEndian);
    out << QUuid(QStringLiteral("{0003000C-0000-0000-C000-000000000046}"));
    return bytes;
}

QByteArray gbk(const QString &s)
{
    // Every character used here is in GB 2312; the test spells the expected bytes out.
    if (s == QStringLiteral("包"))
        return QByteArray::fromHex("B0FC");
    if (s == QStringLiteral("宋体"))
        return QByteArray::fromHex("CBCECCE5");
    // Any other string gives an empty array, so a caller using a new string would compare against
    // the terminator alone.
    return {};
}

} // namespace

// Loads the committed package once in initTestCase; every other slot checks a slice of m_stored,
// or of m_cfb, the compound file that follows the 24-byte stored-object header.
class TestThemePackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With WUXIA_SOURCE_DIR unset the path becomes "/assets/…", the open fails and the whole
        // case stops here.
        QFile f(qEnvironmentVariable("WUXIA_SOURCE_DIR") + QStringLiteral("/assets/ThemeMusicPackage.bin"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_stored = f.readAll();
        // Skips the 24 bytes whose length the header itself records at offset 0.
        m_cfb = m_stored.mid(24);
    }

    void isBuiltIntoTheProgram() { QCOMPARE(assets::bytes(assets::Asset::ThemeMusicPackage), m_stored); }

    void storedObjectHeader()
    {
        // 2269184 is also 4432 × 512, the compound file's size checked in compoundFileHeader.
        QCOMPARE(m_stored.size(), 24 + 2269184);
        QCOMPARE(u16(m_stored, 0), 24);
        QCOMPARE(u32(m_stored, 2), 2269184u);
        QCOMPARE(u64(m_stored, 6), fileTime(QDateTime(QDate(2002, 1, 1), QTime(9, 2, 19, 190), Qt::UTC)));
        // This second time reappears as the root entry's modification time in rootStorage.
        QCOMPARE(u64(m_stored, 14), fileTime(QDateTime(QDate(2002, 1, 1), QTime(9, 46, 9, 630), Qt::UTC)));
        QCOMPARE(u16(m_stored, 22), 0);
    }

    void compoundFileHeader()
    {
        QCOMPARE(m_cfb.left(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
        QCOMPARE(u16(m_cfb, 26), 3);      // version 3
        QCOMPARE(u16(m_cfb, 28), 0xFFFE);
        // The field is a power of two: 2^9 = 512.
        QCOMPARE(u16(m_cfb, 30), 9);      // 512-byte sectors
        // 2^6 = 64.
        QCOMPARE(u16(m_cfb, 32), 6);      // 64-byte mini sectors
        QCOMPARE(u32(m_cfb, 44), 35u);    // allocation-table sectors
        QCOMPARE(u32(m_cfb, 48), 1u);     // directory
        // Streams under 4096 bytes sit in the mini stream: Ole, CompObj and OlePres000 (20, 75,
        // 3668) do, Ole10Native (2244612) does not.
        QCOMPARE(u32(m_cfb, 56), 4096u);  // cutoff
        QCOMPARE(u32(m_cfb, 60), 2u);     // mini allocation table
        QCOMPARE(u32(m_cfb, 64), 1u);
        QCOMPARE(u32(m_cfb, 68), 0xFFFFFFFEu); // no DIFAT sectors
        QCOMPARE(u32(m_cfb, 72), 0u);
        QCOMPARE(m_cfb.size(), 4432 * 512);
        // The allocation table covers every sector: the header's DIFAT lists 35 sectors.
        for (int i = 0; i < 35; ++i)
            QVERIFY(u32(m_cfb, 76 + 4 * i) < 4431);
        // The first 512 bytes are the header, leaving sectors 0 to 4430; the header's DIFAT starts
        // at 76, so the entry after the 35 used ones is at 76 + 140 = 216 and is unused.
        QCOMPARE(u32(m_cfb, 76 + 4 * 35), 0xFFFFFFFFu);
    }

    void rootStorage()
    {
        const compoundfile::CompoundFile file(m_cfb);
        QCOMPARE(file.rootClassId(), packagerClassId());
        QCOMPARE(file.rootModified(), u64(m_stored, 14));
        // Sector n starts at (n + 1) × 512 because of the header, so directory sector 1 begins at
        // 1024 with the root entry's UTF-16 name of 10 units.
        const QString rootName = QString::fromUtf16(reinterpret_cast<const char16_t *>(m_cfb.constData() + 1024), 10);
        QCOMPARE(rootName, QStringLiteral("Root Entry"));
    }

    void streams_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        // Stream names begin with the control characters \001 or \002, kept here as stored.
        QTest::newRow("Ole") << QStringLiteral("\001Ole") << 20;
        QTest::newRow("CompObj") << QStringLiteral("\001CompObj") << 75;
        QTest::newRow("OlePres000") << QStringLiteral("\002OlePres000") << 3668;
        QTest::newRow("Ole10Native") << QStringLiteral("\001Ole10Native") << 2244612;
    }

    void streams()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        const compoundfile::CompoundFile file(m_cfb);
        QCOMPARE(file.streams().size(), 4);
        QCOMPARE(file.read(name).size(), size);
    }

    void oleStream()
    {
        const QByteArray ole = compoundfile::CompoundFile(m_cfb).read(QStringLiteral("\001Ole"));
        QCOMPARE(u32(ole, 0), 0x02000001u);
        QCOMPARE(ole.mid(4), QByteArray(16, '\0'));
    }

    void compObjStream()
    {
        const QByteArray c = compoundfile::CompoundFile(m_cfb).read(QStringLiteral("\001CompObj"));
        QCOMPARE(u32(c, 0), 0xFFFE0001u);
        QCOMPARE(u32(c, 4), 0x00000A03u);
        QCOMPARE(u32(c, 8), 0xFFFFFFFFu);
        QCOMPARE(c.mid(12, 16), packagerClassId());
        // Strings are length-prefixed with their terminator: 3 bytes here, two GBK bytes plus NUL,
        // ending at 32 + 3 = 35.
        QCOMPARE(u32(c, 28), 3u);
        QCOMPARE(c.mid(32, 3), gbk(QStringLiteral("包")) + '\0');
        QCOMPARE(u32(c, 35), 8u);
        QCOMPARE(c.mid(39, 8), QByteArray("Package", 8));
        QCOMPARE(u32(c, 47), 8u);
        QCOMPARE(c.mid(51, 8), QByteArray("Package", 8));
        QCOMPARE(u32(c, 59), 0x71B239F4u);
        // 63 + 12 = 75, the whole stream size.
        QCOMPARE(c.mid(63), QByteArray(12, '\0'));
    }

    void presentationStream()
    {
        const QByteArray p = compoundfile::CompoundFile(m_cfb).read(QStringLiteral("\002OlePres000"));
        QCOMPARE(u32(p, 0), 0xFFFFFFFFu);
        QCOMPARE(u32(p, 4), 3u);           // metafile picture
        QCOMPARE(u32(p, 8), 4u);           // no target device
        QCOMPARE(u32(p, 12), 1u);          // content aspect
        QCOMPARE(u32(p, 28), 2805u);
        QCOMPARE(u32(p, 32), 1323u);
        QCOMPARE(u32(p, 36), 3610u);
        const QByteArray wmf = p.mid(40, 3610);
        // 40 header bytes + 3610 metafile bytes + 18 zero bytes = 3668, the stream size.
        QCOMPARE(p.mid(40 + 3610), QByteArray(18, '\0'));
        QCOMPARE(u16(wmf, 0), 1);
        QCOMPARE(u16(wmf, 2), 9);
        // The metafile header holds the file size in 16-bit words: 3610 / 2 = 1805.
        QCOMPARE(u32(wmf, 6), 3610u / 2);
        // Records chain from the header to an end record exactly at the end.
        qint64 at = 18;
        bool drawsIcon = false, writesLabel = false;
        while (at < wmf.size()) {
            const quint32 words = u32(wmf, at);
            const quint16 function = u16(wmf, at + 4);
            // A record is its word count (4 bytes) and function (2 bytes) then parameters from at
            // + 6, so it needs at least 3 words and must end inside the metafile.
            QVERIFY(words >= 3 && at + 2 * qint64(words) <= wmf.size());
            if (function == 0x0F43)
                drawsIcon = true;
            if (function == 0x02FB)
                QVERIFY(wmf.mid(at + 6 + 18, 32).startsWith(gbk(QStringLiteral("宋体")) + '\0'));
            if (function == 0x0521)
                writesLabel = wmf.mid(at + 8, 14) == m_labelBytes();
            if (function == 0)
                QCOMPARE(at + 6, wmf.size());
            at += 2 * qint64(words);
        }
        QVERIFY(drawsIcon);
        QVERIFY(writesLabel);
    }

    void nativeStream()
    {
        const QByteArray n = compoundfile::CompoundFile(m_cfb).read(QStringLiteral("\001Ole10Native"));
        // The count excludes its own 4 bytes: 2244612 − 4.
        QCOMPARE(u32(n, 0), 2244608u);
        QCOMPARE(u16(n, 4), 2);
        QCOMPARE(n.mid(6, 15), m_labelBytes() + '\0');
        const QByteArray shortPath = n.mid(21, 25);
        QVERIFY(shortPath.startsWith("E:\\"));
        // The 7-byte array keeps the literal's terminator, so the path must end in "~1.MP3"
        // followed by NUL.
        QVERIFY(shortPath.endsWith(QByteArray("~1.MP3", 7)));
        QCOMPARE(shortPath.indexOf('\0'), 24);
        QCOMPARE(u16(n, 46), 0);
        QCOMPARE(u16(n, 48), 3);
        QCOMPARE(u32(n, 50), 25u);
        QCOMPARE(n.mid(54, 25), shortPath);
        QCOMPARE(u32(n, 79), 2237336u);
        // 83 + 2237336 + 7193 = 2244612, so 7193 bytes follow the MP3 inside the stream.
        QCOMPARE(n.size() - (83 + 2237336), 7193);
    }

    void themeMusicFrames()
    {
        const QByteArray n = compoundfile::CompoundFile(m_cfb).read(QStringLiteral("\001Ole10Native"));
        const QByteArray mp3 = n.mid(83, 2237336);
        QVERIFY(!mp3.startsWith("ID3"));
        QVERIFY(mp3.mid(mp3.size() - 128, 3) != "TAG");
        qint64 at = 0;
        int frames = 0;
        while (at < mp3.size()) {
            QVERIFY2(mp3.size() - at >= 4, "stray bytes after the last frame");
            const quint32 h = testbytes::be<quint32>(mp3, at);
            // sync, MPEG-2, Layer III, no CRC, 64 kbit/s, 22,050 Hz, joint stereo
            QCOMPARE(h & 0xFFFFF000u, 0xFFF38000u);
            QCOMPARE((h >> 10) & 3u, 0u);
            QCOMPARE((h >> 6) & 3u, 1u);
            // An MPEG-2 Layer III frame holds 72 × bitrate / rate bytes: 72 × 64000 / 22050 =
            // 208.98, truncated to 208, plus one when bit 9 (padding) is set.
            const qint64 size = 208 + ((h >> 9) & 1);
            if (frames == 0) {
                const QByteArray first = mp3.mid(at, size);
                // The first frame carries no VBR header, so the frame count below is the file's
                // whole length.
                QVERIFY(!first.contains("Xing") && !first.contains("Info"));
            }
            at += size;
            ++frames;
        }
        QCOMPARE(at, mp3.size());
        QCOMPARE(frames, 10706);
        // Each MPEG-2 Layer III frame is 576 samples: 10706 × 576 / 22050 = 279.667 s, or 27967
        // hundredths.
        QCOMPARE(qRound(frames * 576 / 22050.0 * 100), 27967);
    }

private:
    QByteArray m_labelBytes() const
    {
        // The label is the game title in code page 936 followed by ".mp3": 14 bytes.
        const QByteArray label = compoundfile::openPackagedFile(m_stored).label;
        // QCOMPARE returns from the enclosing function on failure, so each check sits in a void
        // lambda; a failure is still recorded and the label still returned.
        [&] {
            QCOMPARE(fromCodePage936(label), assets::gameTitle() + QStringLiteral(".mp3"));
        }();
        [&] { QCOMPARE(label.size(), 14); }();
        return label;
    }

    // The whole committed file; m_cfb below is its copy from offset 24.
    QByteArray m_stored;
    QByteArray m_cfb;
};

QTEST_GUILESS_MAIN(TestThemePackage)
#include "tst_themepackage.moc"
