#pragma once

#include "Variant.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace media {

// A component's stored state, as a window keeps it for the component it creates.
// Little-endian throughout:
//   int32  format version (1)
//   int32  width, int32 height: the component's extent in hundredths of a millimetre
//   then typed values to the end, each a uint16 type tag and the value:
//     Empty nothing, Int16 2 bytes, Int32 4, Double 8 (IEEE), UInt32 4,
//     Bool 2 (0xFFFF true, 0 false),
//     String: uint32 byte count, then that many bytes of UTF-16 ending in a zero character
//     (an empty string has the count 2).
struct StateRecord {
    static constexpr std::int32_t Version = 1;

    std::int32_t version = Version;
    std::int32_t extentWidth = 0;
    std::int32_t extentHeight = 0;
    QList<Variant> values;
    // Where each value's type tag lies in the record it was read from.
    QList<qsizetype> valueOffsets;

    // Reads a whole record; anything malformed or left over is a StateRecordError.
    static StateRecord parse(const QByteArray &bytes);
    QByteArray toBytes() const;
};

// What is wrong with a record and where (a byte offset from the record's start). Like the
// package reader's FormatError, a parse error of its own library: a message that says what is
// wrong (Simplified Chinese, with the offset) and the offset.
class StateRecordError : public std::runtime_error
{
public:
    StateRecordError(qsizetype offset, const QString &what);
    qsizetype offset() const { return m_offset; }
    const QString &message() const { return m_message; }

private:
    qsizetype m_offset;
    QString m_message;
};

} // namespace media
