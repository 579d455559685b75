/*
 * Parses a Compound File Binary image held in a QByteArray into its sector allocation table,
 * directory, mini allocation table and mini stream, and then reads streams from the root storage
 * on request. The constructor runs its steps in a fixed order because each one reads members that
 * the earlier ones filled: chain needs m_fat, the mini stream needs the root directory entry, and
 * chains through the mini table need m_miniStream's size for their bound. Every sector number
 * passes through sectorOffset or chain's limit before it is used as an index. Every fault throws
 * FormatError, so a CompoundFile either exists fully checked or does not exist.
 */
#include "CompoundFile.h"

#include <QtEndian>

#include <algorithm>

// Reading order:
// 1. Header: signature, version, byte order, sector sizes, cutoff, table counts.
// 2. Allocation table: its sector numbers from the header's DIFAT array and the DIFAT chain,
//    then every entry.
// 3. Directory: its chain from the allocation table, the root entry, then the root's tree of
//    children, walked with an explicit stack, a visited set and a depth limit.
// 4. Mini allocation table and mini stream (the root entry's chain).
// 5. Ownership: every stream's chain, checked against the others and the file's own
//    structures, so that no sector is read as part of two things.
// Streams are read on demand by their chains.

namespace compoundfile {

namespace {

// Sector numbers up to MaxRegularSector name real sectors; anything above it is a marker, and
// chain and the DIFAT walk refuse markers as sector numbers.
constexpr quint32 MaxRegularSector = 0xFFFFFFFA;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
// NoStream has the same value as FreeSector but is only compared against directory child and
// sibling links.
constexpr quint32 NoStream = 0xFFFFFFFF;

// The header itself lists the first HeaderDifatEntries allocation-table sectors; any further ones
// come from DIFAT sectors.
constexpr int HeaderDifatEntries = 109;
constexpr int DirectoryEntrySize = 128;
constexpr int MiniSectorSize = 64;
constexpr quint32 MiniStreamCutoff = 4096;
// A balanced tree of the largest directory that fits in 2 GiB is about 50 levels deep; a
// chain of siblings thousands long is a damaged or hostile file.
constexpr int MaxTreeDepth = 256;

enum EntryType : quint8 { Unused = 0, Storage = 1, StreamObject = 2, RootStorage = 5 };

const char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
bool fits(qint64 size, qint64 offset, qint64 length)
{
    // Writing the test as a subtraction keeps offset + length from overflowing. For example, size
    // 10, offset 8 and length 4 give 2 >= 4, which is false.
    return offset >= 0 && length >= 0 && offset <= size && size - offset >= length;
}

// Each reader checks the range with fits and throws Truncated, naming the field and the offset it
// was asked for. Otherwise it decodes the bytes as little-endian whatever their alignment.
quint16 u16(const QByteArray &data, qint64 offset, const char *what)
{
    if (!fits(data.size(), offset, 2))
        throw FormatError(Fault::Truncated, QStringLiteral("%1 lies past the end").arg(QLatin1String(what)), offset);
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

quint32 u32(const QByteArray &data, qint64 offset, const char *what)
{
    if (!fits(data.size(), offset, 4))
        throw FormatError(Fault::Truncated, QStringLiteral("%1 lies past the end").arg(QLatin1String(what)), offset);
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint64 u64(const QByteArray &data, qint64 offset, const char *what)
{
    if (!fits(data.size(), offset, 8))
        throw FormatError(Fault::Truncated, QStringLiteral("%1 lies past the end").arg(QLatin1String(what)), offset);
    return qFromLittleEndian<quint64>(data.constData() + offset);
}

// EndOfChain has no case here because chain handles it before it calls this function; an unnamed
// value above MaxRegularSector falls to the default.
QString markerName(quint32 value)
{
    switch (value) {
    case FreeSector: return QStringLiteral("a free sector");
    case FatSector: return QStringLiteral("an allocation-table sector");
    case DifatSector: return QStringLiteral("a DIFAT sector");
    default: return QStringLiteral("reserved value 0x%1").arg(value, 8, 16, QLatin1Char('0'));
    }
}

// Rounds up: ceilDiv(1000, 512) is 2, ceilDiv(1024, 512) is 2, and ceilDiv(0, 512) is 0.
quint64 ceilDiv(quint64 a, quint64 b) { return a / b + (a % b != 0); }

} // namespace

CompoundFile::CompoundFile(const QByteArray &data)
    : m_data(data)
{
    readHeader();
    readAllocationTable();
    readDirectory();
    readMiniStream();
    collectStreams();
    checkOwnership();
}

void CompoundFile::readHeader()
{
    // The header fields are read from the first 512 bytes whatever the sector size, so shorter
    // data is refused before any field is read.
    if (m_data.size() < 512)
        throw FormatError(Fault::Truncated,
                          QStringLiteral("%1 bytes are too few for a compound file header").arg(m_data.size()), 0);
    if (!m_data.startsWith(QByteArray::fromRawData(Signature, 8)))
        throw FormatError(Fault::NotCompoundFile, QStringLiteral("no compound file signature"), 0);

    m_majorVersion = u16(m_data, 26, "major version");
    if (m_majorVersion != 3 && m_majorVersion != 4)
        throw FormatError(Fault::UnsupportedVersion,
                          QStringLiteral("major version %1 is not 3 or 4").arg(m_majorVersion), 26);
    const quint16 byteOrder = u16(m_data, 28, "byte order");
    if (byteOrder != 0xFFFE)
        throw FormatError(Fault::UnsupportedByteOrder,
                          QStringLiteral("byte order mark 0x%1 is not 0xFFFE").arg(byteOrder, 4, 16, QLatin1Char('0')), 28);
    m_sectorShift = u16(m_data, 30, "sector shift");
    // Version 3 needs shift 9 (512-byte sectors) and version 4 needs shift 12 (4096-byte sectors);
    // no other pairing passes.
    const int wantedShift = m_majorVersion == 3 ? 9 : 12;
    if (m_sectorShift != wantedShift)
        throw FormatError(Fault::UnsupportedSectorSize,
                          QStringLiteral("sector shift %1 does not match version %2 (wants %3)")
                              .arg(m_sectorShift).arg(m_majorVersion).arg(wantedShift), 30);
    const quint16 miniShift = u16(m_data, 32, "mini sector shift");
    if (miniShift != 6)
        throw FormatError(Fault::UnsupportedSectorSize,
                          QStringLiteral("mini sector shift %1 is not 6").arg(miniShift), 32);
    m_miniCutoff = u32(m_data, 56, "mini stream cutoff");
    if (m_miniCutoff != MiniStreamCutoff)
        throw FormatError(Fault::BadMiniStreamCutoff,
                          QStringLiteral("mini stream cutoff %1 is not 4096").arg(m_miniCutoff), 56);

    m_sectorSize = 1 << m_sectorShift;
    // A version 4 file of 3000 bytes passes the 512-byte test above but fails here, because its
    // header sector alone takes 4096 bytes.
    if (m_data.size() < m_sectorSize)
        throw FormatError(Fault::Truncated,
                          QStringLiteral("%1 bytes are too few for a %2-byte header sector")
                              .arg(m_data.size()).arg(m_sectorSize), 0);
    // A partial sector at the end is not addressable.
    m_sectorCount = quint32((m_data.size() - m_sectorSize) / m_sectorSize);
}

qint64 CompoundFile::sectorOffset(quint32 sector) const
{
    // The offset is left at -1 here; chain and the other callers report where the bad number came
    // from.
    if (sector >= m_sectorCount)
        throw FormatError(Fault::SectorOutOfRange,
                          QStringLiteral("sector %1 is past the end of the file (%2 sectors)")
                              .arg(sector).arg(m_sectorCount));
    // The + 1 skips the header sector. With shift 9, sector 0 is at 512 and sector 2 is at 1536;
    // the widening to 64 bits happens before the shift.
    return (qint64(sector) + 1) << m_sectorShift;
}

// Used only to give error messages the file offset where a table entry lives, and -1 when the
// index lies past the table's sectors. With 512-byte sectors, index 300 is entry 44 of the third
// table sector, at that sector's offset + 176.
qint64 CompoundFile::tableEntryOffset(Table table, quint32 index) const
{
    const quint32 perSector = quint32(m_sectorSize / 4);
    const QList<quint32> &sectors = table == Table::Sectors ? m_fatSectors : m_miniFatSectors;
    const qsizetype which = qsizetype(index / perSector);
    if (which >= sectors.size())
        return -1;
    return sectorOffset(sectors[which]) + qint64(index % perSector) * 4;
}

void CompoundFile::readAllocationTable()
{
    const quint32 fatCount = u32(m_data, 44, "allocation-table sector count");
    const quint32 difatFirst = u32(m_data, 68, "first DIFAT sector");
    const quint32 difatCount = u32(m_data, 72, "DIFAT sector count");
    // The last four bytes of each DIFAT sector name the next DIFAT sector, so a 512-byte sector
    // holds 127 entries.
    const quint64 perDifatSector = quint64(m_sectorSize / 4 - 1);
    // The counts are refused before any reserve or walk, so a huge header value cannot allocate
    // much or loop long. For example, 200 table sectors with no DIFAT sectors exceed the header's
    // 109 slots.
    if (fatCount > m_sectorCount || difatCount > m_sectorCount
        || quint64(fatCount) > HeaderDifatEntries + quint64(difatCount) * perDifatSector)
        throw FormatError(Fault::AllocationTableTooLarge,
                          QStringLiteral("%1 allocation-table sectors with %2 DIFAT sectors do not fit "
                                         "a file of %3 sectors").arg(fatCount).arg(difatCount).arg(m_sectorCount),
                          44);

    m_fatSectors.reserve(fatCount);
    // Only fatCount entries are taken; header slots beyond that are ignored whatever they hold.
    for (int i = 0; i < HeaderDifatEntries && quint32(m_fatSectors.size()) < fatCount; ++i)
        m_fatSectors.append(u32(m_data, 76 + 4 * i, "header DIFAT entry"));

    QBitArray visited{qsizetype(m_sectorCount)};
    quint32 difat = difatFirst;
    for (quint32 n = 0; n < difatCount && quint32(m_fatSectors.size()) < fatCount; ++n) {
        if (difat == EndOfChain || difat > MaxRegularSector)
            throw FormatError(Fault::ChainEndsEarly,
                              QStringLiteral("DIFAT chain ends after %1 of %2 sectors").arg(n).arg(difatCount));
        const qint64 base = sectorOffset(difat);
        // sectorOffset has already thrown for numbers past m_sectorCount, so testBit stays inside
        // the bit array.
        if (visited.testBit(difat))
            throw FormatError(Fault::ChainLoop, QStringLiteral("DIFAT chain returns to sector %1").arg(difat), base);
        visited.setBit(difat);
        for (quint64 i = 0; i < perDifatSector && quint32(m_fatSectors.size()) < fatCount; ++i)
            m_fatSectors.append(u32(m_data, base + qint64(i) * 4, "DIFAT entry"));
        difat = u32(m_data, base + qint64(perDifatSector) * 4, "next DIFAT sector");
    }
    if (quint32(m_fatSectors.size()) < fatCount)
        throw FormatError(Fault::ChainEndsEarly,
                          QStringLiteral("DIFAT lists %1 of %2 allocation-table sectors")
                              .arg(m_fatSectors.size()).arg(fatCount), 72);

    // The entries are copied raw, markers included, and chain interprets them later. m_fat can
    // hold more entries than the file has sectors, which is why chain bounds its walk by both.
    const int perSector = m_sectorSize / 4;
    m_fat.reserve(qsizetype(fatCount) * perSector);
    for (quint32 sector : std::as_const(m_fatSectors)) {
        const qint64 base = sectorOffset(sector);
        for (int i = 0; i < perSector; ++i)
            m_fat.append(qFromLittleEndian<quint32>(m_data.constData() + base + 4 * i));
    }
}

// Returns the sector numbers in chain order. `from` tracks the table entry that named the current
// sector, so each error points at the link that went wrong.
QList<quint32> CompoundFile::chain(Table table, quint32 start, std::optional<quint64> count,
                                   const QString &what) const
{
    const bool mini = table == Table::MiniSectors;
    const QList<quint32> &entries = mini ? m_miniFat : m_fat;
    // A chain can hold each covered sector once; anything longer comes back on itself.
    const quint64 limit = mini ? std::min<quint64>(quint64(entries.size()), ceilDiv(quint64(m_miniStream.size()), MiniSectorSize))
                               : std::min<quint64>(quint64(entries.size()), m_sectorCount);
    // A count over the bound fails before reserve, so a huge size in a directory entry cannot
    // force a large allocation.
    if (count && *count > limit)
        throw FormatError(Fault::StreamTooLarge,
                          QStringLiteral("%1 needs %2 %3 but the file has %4")
                              .arg(what).arg(*count).arg(mini ? QStringLiteral("mini sectors") : QStringLiteral("sectors"))
                              .arg(limit));

    QList<quint32> sectors;
    if (count)
        sectors.reserve(qsizetype(*count));
    QBitArray visited{qsizetype(limit)};
    quint32 sector = start;
    // The start value comes from the header or a directory entry, not a table entry, so it has no
    // table offset.
    qint64 from = -1; // where the current sector number was read
    while (!count || quint64(sectors.size()) < *count) {
        if (sector == EndOfChain) {
            if (!count)
                break;
            throw FormatError(Fault::StreamLargerThanChain,
                              QStringLiteral("%1 chain ends after %2 sectors, its size needs %3")
                                  .arg(what).arg(sectors.size()).arg(*count), from);
        }
        if (sector > MaxRegularSector)
            throw FormatError(Fault::ChainEndsEarly,
                              QStringLiteral("%1 chain runs into %2 after %3 sectors")
                                  .arg(what, markerName(sector)).arg(sectors.size()), from);
        // Checking against the limit keeps both entries[sector] and the visited bit array in
        // range.
        if (sector >= limit) {
            if (mini)
                throw FormatError(Fault::MiniSectorOutOfRange,
                                  QStringLiteral("%1 chain names mini sector %2, past the mini stream (%3 mini sectors)")
                                      .arg(what).arg(sector).arg(limit), from);
            throw FormatError(Fault::SectorOutOfRange,
                              QStringLiteral("%1 chain names sector %2, past the end of the file (%3 sectors)")
                                  .arg(what).arg(sector).arg(limit), from);
        }
        if (visited.testBit(sector))
            throw FormatError(Fault::ChainLoop,
                              QStringLiteral("%1 chain returns to sector %2 after %3 sectors")
                                  .arg(what).arg(sector).arg(sectors.size()), from);
        visited.setBit(sector);
        sectors.append(sector);
        from = tableEntryOffset(table, sector);
        sector = entries[sector];
    }
    // A chain of known length ends with its end mark right after the sector that holds the
    // stream's last byte; anything else there is a damaged allocation table.
    if (count && *count > 0 && sector != EndOfChain) {
        const QString next = sector > MaxRegularSector ? markerName(sector) : QStringLiteral("sector %1").arg(sector);
        throw FormatError(Fault::ChainLongerThanStream,
                          QStringLiteral("%1 chain goes on to %2 after %3 sectors instead of ending where its size does")
                              .arg(what, next).arg(sectors.size()), from);
    }
    return sectors;
}

void CompoundFile::readDirectory()
{
    const quint32 first = u32(m_data, 48, "first directory sector");
    // No directory size is read, so its chain runs to the end mark; the visited set and the limit
    // inside chain bound its length.
    m_directorySectors = chain(Table::Sectors, first, std::nullopt, QStringLiteral("directory"));
    if (m_directorySectors.isEmpty())
        throw FormatError(Fault::BadDirectoryEntry, QStringLiteral("the directory is empty"), 48);
    // Concatenating the directory sectors lets entry id × 128 index m_directory directly; a
    // 512-byte sector holds 4 entries.
    m_directory.reserve(m_directorySectors.size() * m_sectorSize);
    for (quint32 sector : std::as_const(m_directorySectors))
        m_directory.append(m_data.constData() + sectorOffset(sector), m_sectorSize);

    // m_directory holds at least one whole sector, so the root fields up to byte 120 can be read
    // without further checks.
    const quint8 rootType = quint8(m_directory.at(66));
    if (rootType != RootStorage)
        throw FormatError(Fault::BadDirectoryEntry,
                          QStringLiteral("directory entry 0 has type %1, not the root storage").arg(rootType),
                          sectorOffset(m_directorySectors[0]) + 66);
    m_rootClassId = m_directory.mid(80, 16);
    m_rootModified = u64(m_directory, 108, "root modification time");
}

quint64 CompoundFile::entrySize(quint32 id) const
{
    const qint64 base = qint64(id) * DirectoryEntrySize;
    // u64 throws Truncated when the id lies past the directory.
    const quint64 size = u64(m_directory, base + 120, "stream size");
    // Version 3 files may leave garbage in the high half.
    return m_majorVersion == 3 ? (size & 0xFFFFFFFFu) : size;
}

void CompoundFile::readMiniStream()
{
    const quint32 miniFatFirst = u32(m_data, 60, "first mini allocation-table sector");
    const quint32 miniFatCount = u32(m_data, 64, "mini allocation-table sector count");
    if (miniFatCount > 0) {
        // The mini table's chain must end right after miniFatCount sectors.
        m_miniFatSectors = chain(Table::Sectors, miniFatFirst, miniFatCount, QStringLiteral("mini allocation table"));
        const int perSector = m_sectorSize / 4;
        m_miniFat.reserve(m_miniFatSectors.size() * perSector);
        for (quint32 sector : std::as_const(m_miniFatSectors)) {
            const qint64 base = sectorOffset(sector);
            for (int i = 0; i < perSector; ++i)
                m_miniFat.append(qFromLittleEndian<quint32>(m_data.constData() + base + 4 * i));
        }
    }

    // The root entry's size is the mini stream's size. When it is zero, m_miniStream stays empty
    // and no mini chain can take a sector.
    const quint64 size = entrySize(0);
    if (size == 0)
        return;
    const quint32 start = u32(m_directory, 116, "mini stream start");
    // The mini stream lives in regular sectors. A 1000-byte mini stream takes 2 sectors of 512
    // bytes, read whole and then cut back to 1000 bytes.
    const QList<quint32> sectors = chain(Table::Sectors, start, ceilDiv(size, quint64(m_sectorSize)),
                                         QStringLiteral("mini stream"));
    m_miniStream.reserve(qsizetype(size));
    for (quint32 sector : sectors)
        m_miniStream.append(m_data.constData() + sectorOffset(sector), m_sectorSize);
    m_miniStream.truncate(qsizetype(size));
}

void CompoundFile::collectStreams()
{
    const quint32 entryCount = quint32(m_directory.size() / DirectoryEntrySize);
    // Maps a field of a directory entry back to its file offset for error messages. With 512-byte
    // sectors, entry 5 field 66 is byte 706 of the directory, so byte 194 of the directory's
    // second sector.
    auto fileOffset = [&](quint32 id, int field) -> qint64 {
        const qint64 inDirectory = qint64(id) * DirectoryEntrySize + field;
        return sectorOffset(m_directorySectors[qsizetype(inDirectory / m_sectorSize)]) + inDirectory % m_sectorSize;
    };

    // Each visit keeps the parent and the link field it was read from, so errors point at the link
    // rather than at the entry it names.
    struct Visit { quint32 id; int depth; quint32 parent; int field; };
    QList<Visit> pending;
    QBitArray visited{qsizetype(entryCount)};
    // Marking the root as visited makes any link back to it a DirectoryCycle.
    visited.setBit(0);
    const quint32 rootChild = u32(m_directory, 76, "root child");
    if (rootChild != NoStream)
        pending.append({rootChild, 1, 0, 76});

    while (!pending.isEmpty()) {
        // Taking from the end makes `pending` a stack, so the walk is depth-first without
        // recursion, and the visited set limits it to entryCount visits.
        const Visit v = pending.takeLast();
        if (v.id >= entryCount)
            throw FormatError(Fault::DirectoryEntryOutOfRange,
                              QStringLiteral("directory entry %1 points to entry %2, outside the directory (%3 entries)")
                                  .arg(v.parent).arg(v.id).arg(entryCount), fileOffset(v.parent, v.field));
        if (visited.testBit(v.id))
            throw FormatError(Fault::DirectoryCycle,
                              QStringLiteral("directory entry %1 leads back to entry %2").arg(v.parent).arg(v.id),
                              fileOffset(v.parent, v.field));
        if (v.depth > MaxTreeDepth)
            throw FormatError(Fault::DirectoryTooDeep,
                              QStringLiteral("the directory tree is more than %1 levels deep").arg(MaxTreeDepth),
                              fileOffset(v.parent, v.field));
        visited.setBit(v.id);

        const qint64 base = qint64(v.id) * DirectoryEntrySize;
        const quint8 type = quint8(m_directory.at(base + 66));
        // An Unused entry or a second root reached through the tree is refused here.
        if (type != Storage && type != StreamObject)
            throw FormatError(Fault::BadDirectoryEntry,
                              QStringLiteral("directory entry %1 in the tree has type %2").arg(v.id).arg(type),
                              fileOffset(v.id, 66));
        const quint16 nameBytes = u16(m_directory, base + 64, "name length");
        // The length counts bytes including the terminating zero UTF-16 unit. It must be even and
        // from 2 to 64, and the last unit must be zero. "Book" is stored as 10 bytes and gives 4
        // characters.
        if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2
            || u16(m_directory, base + nameBytes - 2, "name") != 0)
            throw FormatError(Fault::NameNotTerminated,
                              QStringLiteral("directory entry %1 has a name of %2 bytes without its terminating zero")
                                  .arg(v.id).arg(nameBytes), fileOffset(v.id, 64));
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(m_directory.constData() + base),
                                                nameBytes / 2 - 1);

        if (type == StreamObject) {
            Stream s;
            s.name = name;
            s.entryId = v.id;
            s.size = entrySize(v.id);
            s.startSector = u32(m_directory, base + 116, "start sector");
            // Sizes below the cutoff live in the mini stream: 4095 bytes is mini, 4096 is regular.
            s.isMini = s.size < m_miniCutoff;
            m_streams.append(s);
        }
        // Only sibling links are pushed; a storage's own child link is never followed, so only
        // entries at the root's level are visited.
        const quint32 left = u32(m_directory, base + 68, "left sibling");
        const quint32 right = u32(m_directory, base + 72, "right sibling");
        if (right != NoStream)
            pending.append({right, v.depth + 1, v.id, 72});
        if (left != NoStream)
            pending.append({left, v.depth + 1, v.id, 68});
    }
    // Sorting by entry id gives directory order whatever the shape of the tree.
    std::sort(m_streams.begin(), m_streams.end(),
              [](const Stream &a, const Stream &b) { return a.entryId < b.entryId; });
}

void CompoundFile::checkOwnership() const
{
    // Who holds each sector, as an index into `owners`; -1 is a free sector.
    QStringList owners;
    // miniOwner has one slot per mini sector of the mini stream, matching chain's mini bound.
    QList<qint32> sectorOwner(qsizetype(m_sectorCount), -1);
    QList<qint32> miniOwner(qsizetype(ceilDiv(quint64(m_miniStream.size()), MiniSectorSize)), -1);
    auto claim = [&owners](QList<qint32> &held, quint32 at, const QString &who, bool mini) {
        // Every number claimed has already passed sectorOffset or chain's limit, so it is below
        // the list's size.
        qint32 &owner = held[qsizetype(at)];
        if (owner >= 0)
            throw FormatError(Fault::CrossLinkedChains,
                              QStringLiteral("%1 shares %2 %3 with %4")
                                  .arg(who, mini ? QStringLiteral("mini sector") : QStringLiteral("sector"))
                                  .arg(at).arg(owners[owner]));
        // A name is added only when the claimant changes. For example, three allocation-table
        // sectors followed by two directory sectors add just two names.
        if (owners.isEmpty() || owners.last() != who)
            owners << who;
        owner = qint32(owners.size() - 1);
    };
    // The claim order decides which name a conflict reports: the file's own structures first, then
    // the mini stream, then streams in entry-id order.
    for (quint32 s : m_fatSectors)
        claim(sectorOwner, s, QStringLiteral("the allocation table"), false);
    for (quint32 s : m_directorySectors)
        claim(sectorOwner, s, QStringLiteral("the directory"), false);
    for (quint32 s : m_miniFatSectors)
        claim(sectorOwner, s, QStringLiteral("the mini allocation table"), false);
    const quint64 miniStreamSize = entrySize(0);
    if (miniStreamSize > 0) {
        // The mini stream's chain is walked again because readMiniStream keeps only its bytes, not
        // its sector numbers.
        const QList<quint32> sectors = chain(Table::Sectors, u32(m_directory, 116, "mini stream start"),
                                             ceilDiv(miniStreamSize, quint64(m_sectorSize)),
                                             QStringLiteral("mini stream"));
        for (quint32 s : sectors)
            claim(sectorOwner, s, QStringLiteral("the mini stream"), false);
    }
    for (const Stream &stream : m_streams) {
        // An empty stream holds no sectors, so its start sector is never checked.
        if (stream.size == 0)
            continue;
        const QString who = QStringLiteral("stream %1").arg(stream.name);
        const QList<quint32> sectors =
            chain(stream.isMini ? Table::MiniSectors : Table::Sectors, stream.startSector,
                  ceilDiv(stream.size, quint64(stream.isMini ? MiniSectorSize : m_sectorSize)), who);
        for (quint32 s : sectors)
            claim(stream.isMini ? miniOwner : sectorOwner, s, who, stream.isMini);
    }
}

std::optional<CompoundFile::Stream> CompoundFile::stream(const QString &name) const
{
    for (const Stream &s : m_streams) {
        // The comparison ignores case, and the first match in entry-id order wins.
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    }
    return std::nullopt;
}

QByteArray CompoundFile::read(const QString &name) const
{
    const std::optional<Stream> s = stream(name);
    if (!s)
        throw FormatError(Fault::StreamNotFound, QStringLiteral("no stream named %1 in the root storage").arg(name));
    return read(*s);
}

QByteArray CompoundFile::read(const Stream &s) const
{
    const QString what = QStringLiteral("stream %1").arg(s.name);
    const int unit = s.isMini ? MiniSectorSize : m_sectorSize;
    // The chain is walked and checked again on every read; nothing is cached.
    const QList<quint32> sectors = chain(s.isMini ? Table::MiniSectors : Table::Sectors, s.startSector,
                                         ceilDiv(s.size, quint64(unit)), what);
    QByteArray out;
    out.reserve(qsizetype(s.size));
    for (quint32 sector : sectors) {
        const qint64 remaining = qint64(s.size) - out.size();
        // Only the last sector is partial: a 1000-byte stream in 512-byte sectors appends 512
        // bytes and then 488.
        const qint64 length = std::min<qint64>(unit, remaining);
        if (s.isMini) {
            const qint64 offset = qint64(sector) * MiniSectorSize;
            // The last mini sector can be shorter than 64 bytes. A 1000-byte mini stream ends with
            // 40 bytes at 960, so a full 64-byte read there throws.
            if (!fits(m_miniStream.size(), offset, length))
                throw FormatError(Fault::MiniSectorOutOfRange,
                                  QStringLiteral("%1 reads mini sector %2 past the end of the mini stream")
                                      .arg(what).arg(sector));
            out.append(m_miniStream.constData() + offset, length);
        } else {
            out.append(m_data.constData() + sectorOffset(sector), length);
        }
    }
    return out;
}

} // namespace compoundfile
