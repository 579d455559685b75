#include "Id3v2Tag_p.h"

#include <QByteArrayView>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace media {

namespace {

constexpr qint64 kHeaderBytes = 10;
constexpr qint64 kFooterBytes = 10;
// A text frame longer than this is no title anyone reads: it is skipped like a picture.
constexpr qint64 kTextFrameLimit = 1024 * 1024;
// A tag unsynchronised as a whole (versions 2.2 and 2.3) has to be undone before its frames
// can be found; only this much of it is looked at.
constexpr qint64 kUnsynchronisedLimit = 1024 * 1024;
// Frame headers are read through a window of this size, so tiny frames do not each cost a read.
constexpr qint64 kWindowBytes = 64 * 1024;
// Millions of tiny frames would take long to walk; no tagging program writes this many.
constexpr int kFrameLimit = 100000;
// Tags one after another at the start of a file: more than this is no file a program wrote.
constexpr int kTagsInARow = 8;

// Header flags.
constexpr uchar kUnsynchronised = 0x80;
constexpr uchar kExtendedHeader = 0x40; // in version 2.2: compressed, which nobody could read
constexpr uchar kFooter = 0x10;

const uchar *unsignedBytes(const QByteArray &bytes) { return reinterpret_cast<const uchar *>(bytes.constData()); }

qint64 syncSafe(const uchar *b)
{
    return qint64(b[0] & 0x7F) << 21 | qint64(b[1] & 0x7F) << 14 | qint64(b[2] & 0x7F) << 7 | qint64(b[3] & 0x7F);
}

qint64 bigEndian(const uchar *b, int count)
{
    qint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | b[i];
    return value;
}

// Up to `size` bytes from `offset`; fewer at the end of the file or when reading fails.
QByteArray readAt(int fd, qint64 offset, qint64 size)
{
    QByteArray bytes(qsizetype(std::max<qint64>(size, 0)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(offset + got));
        if (n <= 0) // the end, a failure, or a read cut short on a file given up on
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

struct Header {
    int major = 0;
    uchar flags = 0;
    qint64 size = 0; // between the header and the footer
};

std::optional<Header> readHeader(int fd, qint64 at = 0)
{
    const QByteArray bytes = readAt(fd, at, kHeaderBytes);
    const uchar *b = unsignedBytes(bytes);
    if (bytes.size() < kHeaderBytes || !bytes.startsWith("ID3") || b[3] < 2 || b[3] > 4 || b[4] == 0xFF)
        return std::nullopt;
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80)
        return std::nullopt;
    return Header{b[3], b[5], syncSafe(b + 6)};
}

// Undoes unsynchronisation: a zero byte after 0xFF was put there and goes.
QByteArray resynchronised(QByteArray bytes)
{
    qsizetype out = 0;
    for (qsizetype in = 0; in < bytes.size(); ++in) {
        bytes[out++] = bytes[in];
        if (uchar(bytes[in]) == 0xFF && in + 1 < bytes.size() && bytes[in + 1] == '\0')
            ++in;
    }
    bytes.truncate(out);
    return bytes;
}

// The tag's frames area, offsets counted from its start: read from the file as the walk goes,
// or held whole when it had to be undone first.
class TagBody
{
public:
    TagBody(int fd, qint64 begin, qint64 end) : m_fd(fd), m_begin(begin), m_size(end - begin) {}
    explicit TagBody(QByteArray held) : m_held(std::move(held)), m_size(m_held.size()) {}

    qint64 size() const { return m_size; }

    QByteArray read(qint64 offset, qint64 count)
    {
        count = std::min(count, m_size - offset);
        if (m_fd < 0)
            return m_held.mid(offset, count);
        if (count > kHeaderBytes)
            return readAt(m_fd, m_begin + offset, count);
        if (offset < m_windowAt || offset + count > m_windowAt + m_window.size()) {
            m_windowAt = offset;
            m_window = readAt(m_fd, m_begin + offset, std::min(kWindowBytes, m_size - offset));
        }
        return m_window.mid(offset - m_windowAt, count);
    }

private:
    int m_fd = -1;
    QByteArray m_held;
    qint64 m_begin = 0;
    qint64 m_size = 0;
    qint64 m_windowAt = 0;
    QByteArray m_window;
};

bool isFrameId(const uchar *id, int count)
{
    return std::all_of(id, id + count, [](uchar c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

QByteArray *wantedFrame(Id3v2Texts &texts, QByteArrayView id)
{
    if (id == "TIT2" || id == "TT2")
        return &texts.title;
    if (id == "TPE1" || id == "TP1")
        return &texts.artist;
    if (id == "TALB" || id == "TAL")
        return &texts.album;
    return nullptr;
}

// A frame's text as stored, without what its format flags put before it; empty when it is
// compressed or encrypted.
QByteArray frameText(QByteArray data, int major, uchar format)
{
    if (major == 3) {
        if (format & 0xC0) // compressed, encrypted
            return {};
        if (format & 0x20) // grouping identity
            data.remove(0, 1);
    } else if (major == 4) {
        if (format & 0x0C) // compressed, encrypted
            return {};
        if (format & 0x40) // grouping identity
            data.remove(0, 1);
        if (format & 0x01) // data length indicator
            data.remove(0, 4);
        if (format & 0x02)
            data = resynchronised(std::move(data));
    }
    return data;
}

void walkFrames(TagBody &body, qint64 at, int major, Id3v2Texts &texts)
{
    const int idBytes = major == 2 ? 3 : 4;
    const int headerBytes = major == 2 ? 6 : 10;
    for (int frame = 0; frame < kFrameLimit && at + headerBytes <= body.size(); ++frame) {
        const QByteArray head = body.read(at, headerBytes);
        const uchar *b = unsignedBytes(head);
        if (head.size() < headerBytes || !isFrameId(b, idBytes))
            return; // padding, or the end of what can be read
        const qint64 size = major == 2 ? bigEndian(b + 3, 3) : major == 4 ? syncSafe(b + 4) : bigEndian(b + 4, 4);
        const qint64 dataAt = at + headerBytes;
        if (size > body.size() - dataAt)
            return; // a size that lies
        at = dataAt + size;
        QByteArray *wanted = wantedFrame(texts, QByteArrayView(head).first(idBytes));
        if (!wanted || !wanted->isEmpty() || size > kTextFrameLimit)
            continue;
        *wanted = frameText(body.read(dataAt, size), major, major == 2 ? 0 : b[9]);
        if (!texts.title.isEmpty() && !texts.artist.isEmpty() && !texts.album.isEmpty())
            return;
    }
}

} // namespace

qint64 id3v2TagsEnd(int fd)
{
    qint64 end = 0;
    for (int tag = 0; tag < kTagsInARow; ++tag) {
        const std::optional<Header> header = readHeader(fd, end);
        if (!header)
            break;
        end += kHeaderBytes + header->size + (header->major == 4 && (header->flags & kFooter) ? kFooterBytes : 0);
    }
    return end;
}

Id3v2Texts readId3v2Texts(int fd)
{
    Id3v2Texts texts;
    const std::optional<Header> header = readHeader(fd);
    struct stat status {};
    if (!header || ::fstat(fd, &status) != 0 || (header->major == 2 && (header->flags & kExtendedHeader)))
        return texts;
    const qint64 end = std::min<qint64>(kHeaderBytes + header->size, status.st_size);
    if (end <= kHeaderBytes)
        return texts;
    TagBody body = header->major < 4 && (header->flags & kUnsynchronised)
        ? TagBody(resynchronised(readAt(fd, kHeaderBytes, std::min(end - kHeaderBytes, kUnsynchronisedLimit))))
        : TagBody(fd, kHeaderBytes, end);
    qint64 first = 0;
    if (header->major > 2 && (header->flags & kExtendedHeader)) {
        const QByteArray extended = body.read(0, 4);
        if (extended.size() < 4)
            return texts;
        // Version 2.4 counts the size field in, version 2.3 does not.
        first = header->major == 4 ? syncSafe(unsignedBytes(extended)) : 4 + bigEndian(unsignedBytes(extended), 4);
    }
    walkFrames(body, first, header->major, texts);
    return texts;
}

} // namespace media
