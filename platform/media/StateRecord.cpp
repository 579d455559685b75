/*
 * Reads and writes a component's stored state record. parse walks the bytes with a bounds-checked
 * Reader: it decodes the three header fields, then one tagged value at a time until the bytes run
 * out. toBytes writes the same layout back. Every malformed byte sequence becomes a
 * StateRecordError carrying the offset where the fault lies, so parse either returns a complete
 * record or throws.
 */
#include "StateRecord.h"

#include <QtEndian>

#include <cstring>

namespace media {

namespace {

// Both the exception's what() text and message() are built from this, so they always read alike.
QString stateRecordMessage(qsizetype offset, const QString &what)
{
    return QStringLiteral("媒体控件的状态记录有误（偏移 %1）：%2").arg(offset).arg(what);
}

} // namespace

// The message is built twice: once as a std::string for runtime_error and once kept as a QString
// for message().
StateRecordError::StateRecordError(qsizetype offset, const QString &what)
    : std::runtime_error(stateRecordMessage(offset, what).toStdString()),
      m_offset(offset),
      m_message(stateRecordMessage(offset, what))
{
}

namespace {

// Reads the record front to back; every read checks that its bytes are there first.
class Reader
{
public:
    // Keeps a reference, not a copy, so the bytes must outlive the Reader; in parse the reader
    // lives only for the call.
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    qsizetype offset() const { return m_offset; }
    // True only exactly at the end, so a trailing value that is too short is read and throws
    // instead of being ignored.
    bool atEnd() const { return m_offset == m_bytes.size(); }

    template <typename T>
    T read(const char *what)
    {
        // The length check comes before any byte is touched, so a short record throws rather than
        // reading past the buffer.
        need(qsizetype(sizeof(T)), what);
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_offset);
        m_offset += qsizetype(sizeof(T));
        return value;
    }

    QByteArray take(qsizetype count, const char *what)
    {
        need(count, what);
        const QByteArray part = m_bytes.mid(m_offset, count);
        m_offset += count;
        return part;
    }

private:
    // The error's offset is where the missing field starts, and the message names the field and
    // both counts, for example 4 bytes needed with 1 left.
    void need(qsizetype count, const char *what) const
    {
        const qsizetype left = m_bytes.size() - m_offset;
        if (count > left)
            throw StateRecordError(m_offset, QStringLiteral("%1需要 %2 个字节，记录只剩 %3 个")
                                                 .arg(QString::fromUtf8(what))
                                                 .arg(count)
                                                 .arg(left));
    }

    const QByteArray &m_bytes;
    qsizetype m_offset = 0;
};

Variant readValue(Reader &reader, int position)
{
    // Taken before the tag is read, so an unknown tag is reported at the tag's own offset.
    const qsizetype tagOffset = reader.offset();
    const std::uint16_t tag = reader.read<std::uint16_t>("类型标记");
    // Checked before the cast, since VarType names only seven of the 65536 possible tag values.
    if (!isKnownType(tag))
        throw StateRecordError(tagOffset,
                               QStringLiteral("第 %1 个值的类型标记 %2 不是已知的类型").arg(position).arg(tag));
    switch (VarType(tag)) {
    case VarType::Empty:
        return Variant();
    case VarType::Int16:
        return Variant::fromInt16(reader.read<std::int16_t>("16 位整数"));
    case VarType::Int32:
        return Variant::fromInt32(reader.read<std::int32_t>("32 位整数"));
    case VarType::UInt32:
        return Variant::fromUInt32(reader.read<std::uint32_t>("32 位无符号整数"));
    case VarType::Double: {
        const std::uint64_t bits = reader.read<std::uint64_t>("双精度浮点数");
        double value;
        // memcpy carries the 64-bit pattern over into the double unchanged.
        std::memcpy(&value, &bits, sizeof value);
        return Variant::fromDouble(value);
    }
    case VarType::Bool: {
        const qsizetype at = reader.offset();
        const std::uint16_t bits = reader.read<std::uint16_t>("布尔值");
        // Only the two stored forms pass, so a parsed Bool written by toBytes gives back the same
        // two bytes.
        if (bits != Variant::True && bits != Variant::False)
            throw StateRecordError(at, QStringLiteral("第 %1 个值是布尔值 0x%2，只能是 0xFFFF 或 0")
                                           .arg(position)
                                           .arg(bits, 4, 16, QLatin1Char('0')));
        return Variant::fromBoolBits(bits);
    }
    case VarType::String: {
        const qsizetype at = reader.offset();
        const std::uint32_t count = reader.read<std::uint32_t>("字符串长度");
        // The count includes the terminating zero unit, so it must be even and at least 2; "ab" is
        // stored with count 6, which gives 3 units, and the last must be zero.
        if (count < 2 || count % 2 != 0)
            throw StateRecordError(at, QStringLiteral("第 %1 个值的字符串长度 %2 不是至少含一个结尾零字符的 UTF-16 长度")
                                           .arg(position)
                                           .arg(count));
        const QByteArray text = reader.take(qsizetype(count), "字符串");
        const qsizetype units = qsizetype(count / 2);
        // Only the final unit must be zero; zero units earlier in the text are kept as characters.
        if (qFromLittleEndian<std::uint16_t>(text.constData() + text.size() - 2) != 0)
            throw StateRecordError(at, QStringLiteral("第 %1 个值的字符串没有结尾的零字符").arg(position));
        // Makes a string of units - 1 characters, leaving out the terminator; surrogate halves are
        // copied unit by unit unchanged.
        QString value(units - 1, Qt::Uninitialized);
        for (qsizetype i = 0; i + 1 < units; ++i)
            value[i] = QChar(qFromLittleEndian<std::uint16_t>(text.constData() + 2 * i));
        return Variant::fromString(value);
    }
    }
    return Variant(); // not reached: every known tag is handled above
}

template <typename T>
void append(QByteArray &bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    bytes.append(raw, qsizetype(sizeof(T)));
}

} // namespace

StateRecord StateRecord::parse(const QByteArray &bytes)
{
    Reader reader(bytes);
    StateRecord record;
    // Read first, so a record shorter than 4 bytes or with the wrong version fails at offset 0.
    record.version = reader.read<std::int32_t>("版本号");
    if (record.version != Version)
        throw StateRecordError(0, QStringLiteral("版本号是 %1，应为 %2").arg(record.version).arg(Version));
    record.extentWidth = reader.read<std::int32_t>("宽度");
    record.extentHeight = reader.read<std::int32_t>("高度");
    // Offset 4 is where the width starts; the error points there whichever of the two values is
    // negative.
    if (record.extentWidth < 0 || record.extentHeight < 0)
        throw StateRecordError(4, QStringLiteral("尺寸 %1 × %2 不能为负")
                                      .arg(record.extentWidth)
                                      .arg(record.extentHeight));
    while (!reader.atEnd()) {
        // Appended in step with values, so valueOffsets[i] is where the tag of values[i] lies.
        record.valueOffsets.append(reader.offset());
        // Positions in messages count from 1.
        record.values.append(readValue(reader, int(record.values.size()) + 1));
    }
    return record;
}

QByteArray StateRecord::toBytes() const
{
    QByteArray bytes;
    // Writes the record's own version field, which parse has required to equal Version.
    append<std::int32_t>(bytes, version);
    append<std::int32_t>(bytes, extentWidth);
    append<std::int32_t>(bytes, extentHeight);
    for (const Variant &value : values) {
        // The tag is the enum's numeric value, the same number readValue checks with isKnownType.
        append<std::uint16_t>(bytes, std::uint16_t(value.type()));
        switch (value.type()) {
        case VarType::Empty: break;
        case VarType::Int16: append<std::int16_t>(bytes, value.toInt16()); break;
        case VarType::Int32: append<std::int32_t>(bytes, value.toInt32()); break;
        case VarType::UInt32: append<std::uint32_t>(bytes, value.toUInt32()); break;
        // The stored 16 bits are written as held, so a Variant built by fromBoolBits keeps its
        // exact bits.
        case VarType::Bool: append<std::uint16_t>(bytes, value.boolBits()); break;
        case VarType::Double: {
            const double d = value.toDouble();
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            append<std::uint64_t>(bytes, bits);
            break;
        }
        case VarType::String: {
            const QString text = value.toString();
            // The count includes the terminator: an empty string gives 2 and "ab" gives 6, as
            // readValue requires.
            append<std::uint32_t>(bytes, std::uint32_t((text.size() + 1) * 2));
            for (QChar c : text)
                append<std::uint16_t>(bytes, c.unicode());
            append<std::uint16_t>(bytes, 0);
            break;
        }
        }
    }
    return bytes;
}

} // namespace media
