/*
 * Unpacks a stored package object down to the file embedded in it. Package::split drops an
 * optional fixed header to reach the compound file, openPackagedFile reads the Ole10Native stream
 * from that file, and PackagedFile::parse walks the stream with a bounds-checked Cursor. The
 * Cursor stops at the end that the stream's leading count sets, not at the end of the stream. Each
 * bad length or missing terminator throws FormatError with the offset where reading stopped.
 */
#include "PackagedFile.h"

#include <array>
#include <cstring>

#include <QtEndian>

#include "text/CodePage936.h"

namespace compoundfile {

namespace {

const char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// A cursor over the part of the stream the leading count covers.
class Cursor
{
public:
    // The cursor holds only a reference, so the array must outlive it. The end is exclusive, and a
    // read that would cross it throws instead of returning short.
    Cursor(const QByteArray &data, qint64 pos, qint64 end) : m_data(data), m_pos(pos), m_end(end) {}

    qint64 pos() const { return m_pos; }
    qint64 remaining() const { return m_end - m_pos; }

    quint16 u16(const char *what)
    {
        need(2, what);
        const quint16 v = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return v;
    }

    quint32 u32(const char *what)
    {
        need(4, what);
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }

    // A zero-terminated string; returns it without the zero.
    QByteArray cString(const char *what)
    {
        // The search may run past m_end, but only a zero before m_end counts. With m_end 10 and
        // the first zero at 12, this throws.
        const qsizetype zero = m_data.indexOf('\0', m_pos);
        if (zero < 0 || zero >= m_end)
            throw FormatError(Fault::NativeStringNotTerminated,
                              QStringLiteral("Ole10Native: %1 has no terminating zero before the end of the data")
                                  .arg(QLatin1String(what)), m_pos);
        QByteArray s = m_data.mid(m_pos, zero - m_pos);
        m_pos = zero + 1;
        return s;
    }

    QByteArray bytes(quint32 length, const char *what)
    {
        need(length, what);
        QByteArray b = m_data.mid(m_pos, length);
        m_pos += length;
        return b;
    }

private:
    // The comparison is done in 64 bits, so a u32 length near 4 GiB cannot wrap. Every read checks
    // before it advances, so pos never passes end and remaining() stays non-negative.
    void need(quint64 length, const char *what) const
    {
        if (length > quint64(remaining()))
            throw FormatError(Fault::NativeCountPastStream,
                              QStringLiteral("Ole10Native: %1 of %2 bytes runs past the data (%3 bytes left)")
                                  .arg(QLatin1String(what)).arg(length).arg(remaining()), m_pos);
    }

    const QByteArray &m_data;
    qint64 m_pos;
    qint64 m_end;
};

} // namespace

PackagedFile PackagedFile::parse(const QByteArray &stream)
{
    // Fewer than four bytes cannot hold the count, so nothing else is read.
    if (stream.size() < 4)
        throw FormatError(Fault::NativeCountPastStream,
                          QStringLiteral("Ole10Native: %1 bytes hold no count").arg(stream.size()), 0);
    PackagedFile f;
    f.count = qFromLittleEndian<quint32>(stream.constData());
    // The size check above makes this subtraction safe from wrapping. A 10-byte stream leaves 6
    // bytes after the count, so any count above 6 throws.
    if (quint64(f.count) > quint64(stream.size()) - 4)
        throw FormatError(Fault::NativeCountPastStream,
                          QStringLiteral("Ole10Native: count %1 runs past the stream of %2 bytes")
                              .arg(f.count).arg(stream.size()), 0);
    // Bytes beyond 4 + count are never read. Bytes that the count covers after the file end up in
    // trailingBytes.
    Cursor c(stream, 4, 4 + qint64(f.count));
    f.kind = c.u16("kind");
    f.label = c.cString("label");
    f.sourcePath = c.cString("source path");
    f.reserved = c.u16("reserved value");
    f.pathKind = c.u16("path kind");
    const quint32 pathLength = c.u32("path length");
    // This is taken before the read, so a terminator error points at the path's first byte.
    const qint64 pathAt = c.pos();
    QByteArray path = c.bytes(pathLength, "path");
    // The path must hold exactly one zero, as its last byte. "ab\0" passes and becomes "ab", while
    // an empty path or "a\0b\0" throws.
    if (path.isEmpty() || !path.endsWith('\0') || path.indexOf('\0') != path.size() - 1)
        throw FormatError(Fault::NativeStringNotTerminated,
                          QStringLiteral("Ole10Native: path of %1 bytes does not end in its only zero").arg(pathLength),
                          pathAt);
    path.chop(1);
    f.shortPath = path;
    const quint32 fileLength = c.u32("file length");
    // This offset counts from the start of the stream, including the four count bytes, because the
    // cursor began at 4.
    f.contentsOffset = c.pos();
    f.contents = c.bytes(fileLength, "packaged file");
    f.trailingBytes = c.remaining();
    return f;
}

QString PackagedFile::labelText() const
{
    // A label that does not decode gives an empty string, not an error.
    return text::decodeCodePage936(label).value_or(QString());
}

Package Package::split(const QByteArray &object)
{
    // The length 8 leaves out the array literal's own terminating zero.
    const QByteArray signature = QByteArray::fromRawData(Signature, 8);
    Package p;
    // A bare compound file is taken whole, and hasHeader stays false.
    if (object.startsWith(signature)) {
        p.compoundFile = object;
        return p;
    }
    // Header layout: u16 header length at 0, u32 compound file length at 2, and two u64 stamps at
    // 6 and 14.
    if (object.size() < 24)
        throw FormatError(Fault::NotCompoundFile,
                          QStringLiteral("neither a compound file nor a package object header"), 0);
    // A copy of the fixed-size header keeps every read visibly inside its 24 bytes.
    std::array<uchar, 24> header;
    std::memcpy(header.data(), object.constData(), header.size());
    p.headerLength = qFromLittleEndian<quint16>(header.data());
    const quint32 length = qFromLittleEndian<quint32>(header.data() + 2);
    // The header is accepted only if its stated length is at least 24 and lands exactly on the
    // compound file signature.
    if (p.headerLength < 24 || p.headerLength > object.size()
        || !QByteArray::fromRawData(object.constData() + p.headerLength, object.size() - p.headerLength)
                .startsWith(signature))
        throw FormatError(Fault::NotCompoundFile,
                          QStringLiteral("header length %1 does not lead to a compound file").arg(p.headerLength), 0);
    // The error offset 2 points at the length field. Bytes after the announced length are allowed
    // and dropped by mid below.
    if (quint64(length) > quint64(object.size() - p.headerLength))
        throw FormatError(Fault::Truncated,
                          QStringLiteral("header announces %1 bytes of compound file, %2 follow")
                              .arg(length).arg(object.size() - p.headerLength), 2);
    p.hasHeader = true;
    p.firstStamp = qFromLittleEndian<quint64>(header.data() + 6);
    p.secondStamp = qFromLittleEndian<quint64>(header.data() + 14);
    p.compoundFile = object.mid(p.headerLength, length);
    return p;
}

PackagedFile openPackagedFile(const QByteArray &object)
{
    const CompoundFile file(Package::split(object).compoundFile);
    return PackagedFile::parse(file.read(QStringLiteral("\001Ole10Native")));
}

} // namespace compoundfile
