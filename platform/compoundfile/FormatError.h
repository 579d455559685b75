#pragma once

#include <QString>

#include <stdexcept>

namespace compoundfile {

// What is wrong with a compound file or with the packaged file inside it. Every check of the
// readers has its own kind, so a caller (and a test) can tell the faults apart.
enum class Fault {
    Truncated,                // the data ends inside the header or a structure it names
    NotCompoundFile,          // signature
    UnsupportedVersion,       // major version other than 3 or 4
    UnsupportedByteOrder,     // byte-order mark other than 0xFFFE
    UnsupportedSectorSize,    // sector or mini sector shift not matching the version
    BadMiniStreamCutoff,      // cutoff other than 4096
    AllocationTableTooLarge,  // more allocation-table sectors than the file or the DIFAT can hold
    SectorOutOfRange,         // a sector number past the end of the file
    MiniSectorOutOfRange,     // a mini sector past the end of the mini stream
    ChainLoop,                // an allocation chain that comes back to a sector it visited
    ChainEndsEarly,           // a chain that runs into a free or reserved entry
    StreamLargerThanChain,    // a chain that ends before the stream's size is covered
    ChainLongerThanStream,    // a chain that goes on past the sector holding the stream's last byte
    StreamTooLarge,           // a stream size no chain in this file could cover
    DirectoryEntryOutOfRange, // a sibling or child id outside the directory
    DirectoryCycle,           // the directory tree reaches an entry twice
    DirectoryTooDeep,         // the directory tree nests deeper than any real file does
    BadDirectoryEntry,        // an entry of an unknown type, or a root that is not a root
    NameNotTerminated,        // a directory entry name without its terminating zero
    CrossLinkedChains,        // two streams (or a stream and the directory) claim one sector
    StreamNotFound,           // the wanted stream is not in the root storage
    NativeCountPastStream,    // an Ole10Native count or length that runs past the stream
    NativeStringNotTerminated // an Ole10Native string without its terminating zero
};

// A malformed compound file or Ole10Native stream: the fault, a message that says what is
// wrong, and the byte offset it was found at (-1 when no single offset applies).
class FormatError : public std::runtime_error
{
public:
    FormatError(Fault fault, const QString &message, qint64 offset = -1);

    Fault fault() const { return m_fault; }
    qint64 offset() const { return m_offset; }
    // The message with the offset appended, e.g. "... (at offset 0x200)".
    const QString &message() const { return m_message; }

private:
    Fault m_fault;
    qint64 m_offset;
    QString m_message;
};

} // namespace compoundfile
