// The package reader against damaged copies of the theme package and against built fixtures:
// every damage is rejected with its own fault, quickly, without reading outside the data.

#include "compoundfile/CompoundFile.h"
#include "compoundfile/PackagedFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <functional>

using compoundfile::CompoundFile;
using compoundfile::Fault;
using compoundfile::FormatError;

// Registers Fault with the meta-type system so that it can serve as a QTest data column in
// rejectsDamage_data and be fetched with QFETCH.
Q_DECLARE_METATYPE(compoundfile::Fault)

namespace {

using Patch = std::function<void(QByteArray &)>;

// Sector s of a version 3 file starts at (s + 1) * 512.
constexpr qint64 sector(quint32 s) { return (qint64(s) + 1) * 512; }
// The theme package's layout: FAT sectors 0 and 12-45, directory sectors 1 and 3, mini FAT
// sector 2, Ole10Native from sector 46; directory entries 0 root, 1 Ole, 2 CompObj,
// 3 OlePres000, 4 Ole10Native.
qint64 fatEntry(quint32 index)
{
    // Each 512-byte allocation-table sector holds 128 four-byte entries. The first table sector is
    // sector 0 and the rest start at sector 12, so table sector `which` (1 or more) lies in sector
    // 11 + which. For example, index 146 gives which 1 and sector 12, so the offset is 13 * 512 +
    // 18 * 4 = 6728.
    const quint32 which = index / 128;
    const quint32 at = which == 0 ? 0 : 11 + which;
    return sector(at) + (index % 128) * 4;
}
// Four 128-byte entries fit in a sector: entries 0-3 are in sector 1 and entries 4-7 are in sector
// 3. For example, entry 4 starts at sector(3) = 2048.
qint64 dirEntry(int id) { return (id < 4 ? sector(1) : sector(3)) + (id % 4) * 128; }
// The mini allocation table lives in sector 2, so mini sector k's entry is at MiniFat + 4 * k.
constexpr qint64 MiniFat = sector(2);

// Both helpers write in place with no bounds check, so each patch must keep its offset plus 2 or 4
// bytes inside the copy.
void put16(QByteArray &d, qint64 at, quint16 v) { qToLittleEndian<quint16>(v, d.data() + at); }
void put32(QByteArray &d, qint64 at, quint32 v) { qToLittleEndian<quint32>(v, d.data() + at); }

QByteArray themeCompoundFile()
{
    // Throws nothing when the variable is unset or the file is missing. The empty result then
    // fails the size check in initTestCase.
    QFile f(qEnvironmentVariable("WUXIA_SOURCE_DIR") + QStringLiteral("/assets/ThemeMusicPackage.bin"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // m_theme is the stored file without its first 24 bytes.
    // acceptsTheStoredObjectWithOrWithoutItsHeader reads both forms.
    return f.readAll().mid(24);
}

// Everything a caller can reach: every stream, then the packaged file.
void readEverything(const QByteArray &data)
{
    // Constructing the file parses the header, allocation tables and directory. Each read walks
    // one stream's chain, and the last step parses the Ole10Native stream. The results are
    // discarded: only a thrown FormatError matters to rejectsDamage.
    const CompoundFile file(data);
    for (const auto &s : file.streams())
        file.read(s);
    compoundfile::PackagedFile::parse(file.read(QStringLiteral("\001Ole10Native")));
}

// A version 3 file whose directory is a chain of `depth` right siblings below the root.
QByteArray deepDirectory(int depth)
{
    // One entry per level plus the root, four entries per directory sector, rounded up. The loop
    // grows the allocation table until its 128-entry sectors cover both itself and the directory.
    // For depth 10000 that gives 10001 entries, 2501 directory sectors and 20 table sectors (19 *
    // 128 = 2432 is under 2520, while 20 * 128 = 2560 is not under 2521), so 2521 sectors in all.
    const int entries = depth + 1;
    const int dirSectors = (entries + 3) / 4;
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + dirSectors)
        ++fatSectors;
    const int total = fatSectors + dirSectors;
    // One 512-byte header followed by every sector. The zero fill leaves unused directory slots
    // with type 0 and every stream size at 0.
    QByteArray d(512 + total * 512, '\0');
    d.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    // The header fields are: minor version, major version 3, byte order, 512-byte sectors (shift
    // 9) and 64-byte mini sectors (shift 6).
    put16(d, 24, 0x3E);
    put16(d, 26, 3);
    put16(d, 28, 0xFFFE);
    put16(d, 30, 9);
    put16(d, 32, 6);
    // The allocation table fills sectors 0 to fatSectors - 1, so the directory starts at sector
    // fatSectors.
    put32(d, 44, quint32(fatSectors));
    put32(d, 48, quint32(fatSectors));
    put32(d, 56, 4096);
    // End-of-chain in both the mini-table start and the DIFAT start means there is no mini table
    // and no DIFAT sector beyond the header's 109 slots.
    put32(d, 60, 0xFFFFFFFE);
    put32(d, 68, 0xFFFFFFFE);
    // The header's 109 DIFAT slots list the table sectors in order, and the unused slots are
    // marked free.
    for (int i = 0; i < 109; ++i)
        put32(d, 76 + 4 * i, i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    // The table marks its own sectors 0xFFFFFFFD. It chains the directory sectors one to the next
    // and ends the last with 0xFFFFFFFE; everything beyond is free. For depth 20 (1 table sector,
    // 7 in all), entry 0 is the table, entries 1-5 point to the next sector and entry 6 ends the
    // chain.
    for (int i = 0; i < fatSectors * 128; ++i) {
        quint32 v = 0xFFFFFFFF;
        if (i < fatSectors)
            v = 0xFFFFFFFD;
        else if (i < total - 1)
            v = quint32(i + 1);
        else if (i == total - 1)
            v = 0xFFFFFFFE;
        put32(d, sector(0) + 4 * i, v);
    }
    // Every slot, used or not, gets "none" in its two sibling links (68, 72) and child link (76).
    // Unused slots then keep type 0.
    for (int id = 0; id < dirSectors * 4; ++id) {
        const qint64 e = sector(quint32(fatSectors)) + qint64(id) * 128;
        put32(d, e + 68, 0xFFFFFFFF);
        put32(d, e + 72, 0xFFFFFFFF);
        put32(d, e + 76, 0xFFFFFFFF);
        if (id >= entries)
            continue;
        const QString name = id == 0 ? QStringLiteral("Root Entry") : QStringLiteral("S%1").arg(id);
        for (int c = 0; c < name.size(); ++c)
            put16(d, e + 2 * c, name.at(c).unicode());
        // The name length counts UTF-16 bytes including the terminating zero: "Root Entry" gives
        // 22.
        put16(d, e + 64, quint16(2 * name.size() + 2));
        d[e + 66] = char(id == 0 ? 5 : 2);
        // Every entry, the root included, starts at end-of-chain with size 0, so each stream is
        // empty.
        put32(d, e + 116, 0xFFFFFFFE);
        // The root's child is entry 1, and each entry below `depth` has the next as its right
        // sibling. This makes a single chain `depth` entries long that ends at entry `depth`.
        if (id == 0)
            put32(d, e + 76, 1);
        else if (id < depth)
            put32(d, e + 72, quint32(id + 1));
    }
    return d;
}

} // namespace

class TestCompoundFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // If this comparison fails, QTest runs none of the other tests.
        m_theme = themeCompoundFile();
        QCOMPARE(m_theme.size(), 2269184);
    }

    void readsTheIntactPackage()
    {
        const CompoundFile file(m_theme);
        QStringList names;
        for (const auto &s : file.streams())
            names << s.name;
        QCOMPARE(names, (QStringList{QStringLiteral("\001Ole"), QStringLiteral("\001CompObj"),
                                     QStringLiteral("\002OlePres000"), QStringLiteral("\001Ole10Native")}));
        const QByteArray native = file.read(QStringLiteral("\001Ole10Native"));
        // 2244612 bytes need 4385 sectors (4384 * 512 = 2244608, leaving 4 bytes over), so the
        // stream occupies sectors 46-4430.
        QCOMPARE(native.size(), 2244612);
        // Ole10Native fills sectors 46 onwards in order.
        QCOMPARE(native.left(4096), m_theme.mid(sector(46), 4096));
        QCOMPARE(native.right(100), m_theme.mid(sector(46) + 2244612 - 100, 100));
    }

    void rejectsDamage_data()
    {
        QTest::addColumn<Patch>("patch");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("says");

        // Each row pairs a patch of the intact package with the fault it must raise and a
        // substring of its message.
        QTest::newRow("header cut short") << Patch([](QByteArray &d) { d.truncate(300); })
                                          << Fault::Truncated << "too few";
        QTest::newRow("signature") << Patch([](QByteArray &d) { d[0] = 0; }) << Fault::NotCompoundFile << "signature";
        QTest::newRow("version 5") << Patch([](QByteArray &d) { put16(d, 26, 5); })
                                   << Fault::UnsupportedVersion << "major version 5";
        QTest::newRow("byte order") << Patch([](QByteArray &d) { put16(d, 28, 0xFEFF); })
                                    << Fault::UnsupportedByteOrder << "0xfeff";
        QTest::newRow("1024-byte sectors in version 3") << Patch([](QByteArray &d) { put16(d, 30, 10); })
                                                        << Fault::UnsupportedSectorSize << "sector shift 10";
        QTest::newRow("128-byte mini sectors") << Patch([](QByteArray &d) { put16(d, 32, 7); })
                                               << Fault::UnsupportedSectorSize << "mini sector shift 7";
        QTest::newRow("mini stream cutoff 512") << Patch([](QByteArray &d) { put32(d, 56, 512); })
                                                << Fault::BadMiniStreamCutoff << "cutoff 512";
        QTest::newRow("allocation-table count overflows")
            << Patch([](QByteArray &d) { put32(d, 44, 0xFFFFFFFF); }) << Fault::AllocationTableTooLarge << "do not fit";
        QTest::newRow("more allocation-table sectors than the DIFAT holds")
            << Patch([](QByteArray &d) { put32(d, 44, 110); }) << Fault::AllocationTableTooLarge << "110 allocation";
        QTest::newRow("allocation-table sector past the end")
            << Patch([](QByteArray &d) { put32(d, 80, 100000); }) << Fault::SectorOutOfRange << "sector 100000";
        QTest::newRow("DIFAT chain loops")
            << Patch([](QByteArray &d) {
                   // The count of 300 needs DIFAT sectors. The DIFAT chain starts at sector 4000,
                   // and that sector's last slot (offset 508) points back to sector 4000.
                   put32(d, 44, 300);
                   put32(d, 68, 4000);
                   put32(d, 72, 3);
                   put32(d, sector(4000) + 508, 4000);
               })
            << Fault::ChainLoop << "DIFAT chain returns to sector 4000";
        QTest::newRow("DIFAT sector past the end")
            << Patch([](QByteArray &d) {
                   put32(d, 44, 200);
                   put32(d, 68, 99999);
                   put32(d, 72, 1);
               })
            << Fault::SectorOutOfRange << "sector 99999";
        QTest::newRow("one allocation-table sector listed twice")
            << Patch([](QByteArray &d) { put32(d, 80, 0); })
            << Fault::CrossLinkedChains << "the allocation table shares sector 0 with the allocation table";
        QTest::newRow("directory start past the end")
            << Patch([](QByteArray &d) { put32(d, 48, 0x00FFFFFF); }) << Fault::SectorOutOfRange << "directory chain names sector";
        QTest::newRow("directory chain loops")
            << Patch([](QByteArray &d) { put32(d, fatEntry(3), 1); }) << Fault::ChainLoop << "directory chain returns to sector 1";
        QTest::newRow("directory chain runs into a free sector")
            << Patch([](QByteArray &d) { put32(d, fatEntry(1), 0xFFFFFFFF); }) << Fault::ChainEndsEarly << "free sector";
        QTest::newRow("Ole10Native chain ends early")
            << Patch([](QByteArray &d) { put32(d, fatEntry(146), 0xFFFFFFFE); })
            << Fault::StreamLargerThanChain << "ends after 101 sectors, its size needs 4385";
        QTest::newRow("Ole10Native chain loops")
            << Patch([](QByteArray &d) { put32(d, fatEntry(4000), 46); }) << Fault::ChainLoop << "returns to sector 46";
        QTest::newRow("Ole10Native chain points past the end")
            << Patch([](QByteArray &d) { put32(d, fatEntry(146), 5000); }) << Fault::SectorOutOfRange << "sector 5000";
        QTest::newRow("Ole10Native chain into an allocation-table sector")
            << Patch([](QByteArray &d) { put32(d, fatEntry(146), 0xFFFFFFFD); })
            << Fault::ChainEndsEarly << "allocation-table sector";
        // After the sector that holds a stream's last byte, its chain must end there.
        QTest::newRow("Ole10Native chain goes back into itself past its size")
            << Patch([](QByteArray &d) { put32(d, fatEntry(4430), 46); })
            << Fault::ChainLongerThanStream << "Ole10Native chain goes on to sector 46 after 4385 sectors";
        QTest::newRow("Ole10Native chain goes on into the mini stream")
            << Patch([](QByteArray &d) { put32(d, fatEntry(4430), 4); })
            << Fault::ChainLongerThanStream << "goes on to sector 4";
        QTest::newRow("mini stream chain goes back into itself past its size")
            << Patch([](QByteArray &d) { put32(d, fatEntry(11), 4); })
            << Fault::ChainLongerThanStream << "mini stream chain goes on to sector 4 after 8 sectors";
        QTest::newRow("OlePres000 mini chain goes back into itself past its size")
            << Patch([](QByteArray &d) { put32(d, MiniFat + 4 * 60, 3); })
            << Fault::ChainLongerThanStream << "OlePres000 chain goes on to sector 3 after 58 sectors";
        QTest::newRow("stream size near 2^31")
            << Patch([](QByteArray &d) { put32(d, dirEntry(4) + 120, 0x7FFFFFF0); }) << Fault::StreamTooLarge << "needs 4194304 sectors";
        QTest::newRow("mini stream larger than the file")
            << Patch([](QByteArray &d) { put32(d, dirEntry(0) + 120, 0x40000000); }) << Fault::StreamTooLarge << "mini stream needs";
        QTest::newRow("mini chain loops")
            << Patch([](QByteArray &d) { put32(d, MiniFat + 4 * 10, 5); }) << Fault::ChainLoop << "OlePres000 chain returns to sector 5";
        QTest::newRow("mini sector past the mini stream")
            << Patch([](QByteArray &d) { put32(d, dirEntry(1) + 116, 100); })
            << Fault::MiniSectorOutOfRange << "mini sector 100";
        QTest::newRow("mini-stream stream read as a regular one")
            << Patch([](QByteArray &d) { put32(d, dirEntry(3) + 120, 5000); })
            << Fault::StreamLargerThanChain << "OlePres000 chain ends after 1 sectors";
        QTest::newRow("size under the cutoff sends a stream into another's mini sectors")
            << Patch([](QByteArray &d) { put32(d, dirEntry(4) + 120, 960); }) // mini sectors 46-60
            << Fault::CrossLinkedChains << "Ole10Native shares mini sector 46 with stream";
        QTest::newRow("a stream's chain runs into the directory")
            << Patch([](QByteArray &d) {
                   // Sector 3 spliced into the chain, which ends one sector sooner to keep its length.
                   put32(d, fatEntry(146), 3);
                   // The new chain is 46-146 (101 sectors), then 3, then 147-4429 (4283 sectors):
                   // 4385 sectors, as the size needs.
                   put32(d, fatEntry(3), 147);
                   put32(d, fatEntry(4429), 0xFFFFFFFE);
               })
            << Fault::CrossLinkedChains << "shares sector 3 with the directory";
        QTest::newRow("root child outside the directory")
            << Patch([](QByteArray &d) { put32(d, dirEntry(0) + 76, 50); }) << Fault::DirectoryEntryOutOfRange << "entry 50";
        QTest::newRow("directory cycle")
            << Patch([](QByteArray &d) { put32(d, dirEntry(4) + 68, 2); }) << Fault::DirectoryCycle << "entry 4 leads back to entry 2";
        QTest::newRow("sibling leads back to the root")
            << Patch([](QByteArray &d) { put32(d, dirEntry(4) + 72, 0); }) << Fault::DirectoryCycle << "leads back to entry 0";
        QTest::newRow("entry is its own sibling")
            << Patch([](QByteArray &d) { put32(d, dirEntry(3) + 68, 3); }) << Fault::DirectoryCycle << "entry 3 leads back to entry 3";
        QTest::newRow("tree reaches an unused entry")
            << Patch([](QByteArray &d) { put32(d, dirEntry(4) + 72, 6); }) << Fault::BadDirectoryEntry << "type 0";
        QTest::newRow("root is not a root")
            << Patch([](QByteArray &d) { d[dirEntry(0) + 66] = 1; }) << Fault::BadDirectoryEntry << "not the root";
        QTest::newRow("name without its zero")
            << Patch([](QByteArray &d) { put16(d, dirEntry(2) + 16, 'X'); }) << Fault::NameNotTerminated << "entry 2";
        QTest::newRow("name length past the name field")
            << Patch([](QByteArray &d) { put16(d, dirEntry(2) + 64, 66); }) << Fault::NameNotTerminated << "66 bytes";
        QTest::newRow("no Ole10Native")
            << Patch([](QByteArray &d) { put16(d, dirEntry(4) + 2, 'x'); }) << Fault::StreamNotFound << "Ole10Native";

        // Ole10Native starts at sector 46; its fields sit at fixed offsets within it.
        const qint64 n = sector(46);
        // The stream has 2244612 bytes, and the count excludes its own 4, so 2244608 is the most
        // the count can be. 2244609 is one byte past.
        QTest::newRow("Ole10Native count past the stream")
            << Patch([n](QByteArray &d) { put32(d, n, 2244609); }) << Fault::NativeCountPastStream << "count 2244609";
        QTest::newRow("Ole10Native count wraps 32 bits")
            << Patch([n](QByteArray &d) { put32(d, n, 0xFFFFFFFF); }) << Fault::NativeCountPastStream << "count 4294967295";
        QTest::newRow("path length past the stream")
            << Patch([n](QByteArray &d) { put32(d, n + 50, 0x7FFFFFFF); }) << Fault::NativeCountPastStream << "path of 2147483647";
        QTest::newRow("file length wraps 32 bits")
            << Patch([n](QByteArray &d) { put32(d, n + 79, 0xFFFFFFF0); })
            << Fault::NativeCountPastStream << "packaged file of 4294967280";
        QTest::newRow("label cut short")
            << Patch([n](QByteArray &d) { put32(d, n, 10); }) << Fault::NativeStringNotTerminated << "label";
        QTest::newRow("path without its zero")
            << Patch([n](QByteArray &d) { d[n + 54 + 24] = 'X'; }) << Fault::NativeStringNotTerminated << "path of 25 bytes";
    }

    void rejectsDamage()
    {
        QFETCH(Patch, patch);
        QFETCH(Fault, fault);
        QFETCH(QString, says);
        // Every row starts from its own copy, so patches never accumulate in m_theme.
        QByteArray damaged = m_theme;
        patch(damaged);
        QElapsedTimer clock;
        clock.start();
        try {
            readEverything(damaged);
            // Reached only when nothing threw, which counts as a failure.
            QFAIL("the damaged file was accepted");
        } catch (const FormatError &e) {
            QCOMPARE(e.fault(), fault);
            QVERIFY2(e.message().contains(says, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        // The two-second limit catches chain or tree walks that loop or crawl on the damaged data.
        QVERIFY(clock.elapsed() < 2000);
    }

    void rejectsADirectoryTenThousandLevelsDeep()
    {
        // The same builder gives a readable file when the chain is short.
        const CompoundFile shallow(deepDirectory(20));
        QCOMPARE(shallow.streams().size(), 20);

        QElapsedTimer clock;
        clock.start();
        try {
            // The constructor alone must throw; no stream is read.
            CompoundFile file(deepDirectory(10000));
            QFAIL("a 10,000-level directory was accepted");
        } catch (const FormatError &e) {
            QCOMPARE(e.fault(), Fault::DirectoryTooDeep);
        }
        QVERIFY(clock.elapsed() < 2000);
    }

    void acceptsTheStoredObjectWithOrWithoutItsHeader()
    {
        QFile f(qEnvironmentVariable("WUXIA_SOURCE_DIR") + QStringLiteral("/assets/ThemeMusicPackage.bin"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray stored = f.readAll();
        const compoundfile::PackagedFile withHeader = compoundfile::openPackagedFile(stored);
        const compoundfile::PackagedFile bare = compoundfile::openPackagedFile(m_theme);
        // Both forms must yield the same packaged contents.
        QCOMPARE(withHeader.contents.size(), 2237336);
        QCOMPARE(withHeader.contents, bare.contents);

        QByteArray shortHeader = stored;
        // Writes 2269185 into the 32-bit field at offset 2, one more than the 2269184 bytes of
        // m_theme, and the reader must reject it.
        put32(shortHeader, 2, 2269185);
        QVERIFY_THROWS_EXCEPTION(FormatError, compoundfile::openPackagedFile(shortHeader));
    }

private:
    // The package without its 24-byte prefix, loaded once and copied by every test.
    QByteArray m_theme;
};

// Uses a core application only, because no test here needs GUI classes.
QTEST_GUILESS_MAIN(TestCompoundFile)
#include "tst_compoundfile.moc"
