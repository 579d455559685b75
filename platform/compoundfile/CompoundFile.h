#pragma once

#include "FormatError.h"

#include <QBitArray>
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace compoundfile {

// A read-only view of a Compound File Binary file (version 3 or 4) held in memory.
//
// Assumptions: the whole file is in memory and smaller than 2 GiB; only the streams directly
// in the root storage are listed; storages below the root are not opened.
//
// Every read goes through bounds checks written so that they cannot overflow, every sector
// number through one conversion to a 64-bit offset, every allocation chain through a walk
// with a visited set, and the directory tree through a walk with a visited set and a depth
// limit, so no input makes the reader read outside the data, loop or recurse without end.
// No sector belongs to two streams, or to a stream and the directory or mini stream: a size on
// the wrong side of the mini-stream cutoff sends a stream into another's sectors, and that is
// caught when the file is opened instead of being read as the other stream's bytes.
// A malformed file throws FormatError naming the fault and its offset.
class CompoundFile
{
public:
    struct Stream
    {
        QString name;
        quint64 size = 0;
        quint32 startSector = 0;
        quint32 entryId = 0;
        bool isMini = false; // stored in the mini stream (size below the cutoff)
    };

    // Parses the header, the allocation tables and the directory. Throws FormatError.
    explicit CompoundFile(const QByteArray &data);

    int majorVersion() const { return m_majorVersion; }
    int sectorSize() const { return m_sectorSize; }
    quint32 sectorCount() const { return m_sectorCount; }
    // The root storage's class identifier, 16 bytes as stored.
    QByteArray rootClassId() const { return m_rootClassId; }
    // The root storage's modification time (FILETIME).
    quint64 rootModified() const { return m_rootModified; }

    // The root storage's streams in directory order.
    const QList<Stream> &streams() const { return m_streams; }
    std::optional<Stream> stream(const QString &name) const;

    // The stream's bytes, exactly its size. Throws FormatError.
    QByteArray read(const Stream &stream) const;
    // Throws FormatError (StreamNotFound) when the root storage has no such stream.
    QByteArray read(const QString &name) const;

private:
    enum class Table { Sectors, MiniSectors };

    void readHeader();
    void readAllocationTable();
    void readDirectory();
    void readMiniStream();
    void collectStreams();
    void checkOwnership() const;

    // The one conversion from a sector number to a file offset.
    qint64 sectorOffset(quint32 sector) const;
    // Follows a chain of the allocation table or the mini allocation table from `start`.
    // With a count, takes exactly that many sectors and wants the end mark right after them;
    // without, follows it to its end.
    QList<quint32> chain(Table table, quint32 start, std::optional<quint64> count,
                         const QString &what) const;
    qint64 tableEntryOffset(Table table, quint32 index) const;
    quint64 entrySize(quint32 id) const;

    QByteArray m_data;
    int m_majorVersion = 0;
    int m_sectorShift = 0;
    int m_sectorSize = 0;
    quint32 m_sectorCount = 0;
    quint32 m_miniCutoff = 0;
    QList<quint32> m_fatSectors; // where the allocation table's own sectors are
    QList<quint32> m_fat;
    QList<quint32> m_miniFatSectors;
    QList<quint32> m_miniFat;
    QList<quint32> m_directorySectors;
    QByteArray m_directory;
    QByteArray m_miniStream;
    QByteArray m_rootClassId;
    quint64 m_rootModified = 0;
    QList<Stream> m_streams;
};

} // namespace compoundfile
