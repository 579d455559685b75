#include "FileNames.h"

#include "CodePage936.h"

#include <QStringDecoder>

#include <sys/stat.h>

namespace text {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // lone surrogates U+DC80..U+DCFF hold bytes 0x80..0xFF

bool isEscapedByte(QChar c)
{
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The length of the valid UTF-8 sequence at `at`, 0 when none starts there.
qsizetype utf8SequenceAt(QByteArrayView bytes, qsizetype at)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    for (qsizetype length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
        decoder.resetState();
        const QString one = decoder.decode(bytes.sliced(at, length));
        if (!decoder.hasError() && !one.isEmpty())
            return length;
    }
    return 0;
}

// UTF-8 with every byte that is not part of a valid sequence kept as an escape.
QString decodeWithEscapes(QByteArrayView bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = uchar(bytes[at]) < 0x80 ? 1 : utf8SequenceAt(bytes, at);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + uchar(bytes[at]))));
            ++at;
            continue;
        }
        text.append(QString::fromUtf8(bytes.sliced(at, length)));
        at += length;
    }
    return text;
}

// Escapes back to their bytes, the rest as UTF-8.
QByteArray encodeWithEscapes(QStringView text)
{
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isEscapedByte(text[i]))
            continue;
        bytes.append(text.sliced(runStart, i - runStart).toUtf8());
        if (i < text.size())
            bytes.append(char(text[i].unicode() - kEscapeBase));
        runStart = i + 1;
    }
    return bytes;
}

bool exists(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.isEmpty() ? "." : path.constData(), &status) == 0;
}

// The bytes of one name inside the folder `parent` (bytes, ending in '/' or empty for the
// current folder).
QByteArray encodeName(const QByteArray &parent, QStringView name)
{
    if (isAscii(name))
        return name.toLatin1();
    for (const QChar c : name)
        if (isEscapedByte(c))
            return encodeWithEscapes(name);
    const QByteArray utf8 = name.toUtf8();
    if (exists(parent + utf8))
        return utf8;
    const QByteArray codePage936 = encodeCodePage936(name);
    if (exists(parent + codePage936))
        return codePage936;
    return utf8;
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (std::optional<QString> text = decodeUtf8OrCodePage936(bytes))
        return *text;
    return decodeWithEscapes(bytes);
}

QString decodeFilePath(QByteArrayView bytes)
{
    QString path;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('/', start);
        path += decodeFileName(bytes.sliced(start, (end < 0 ? bytes.size() : end) - start));
        if (end < 0)
            return path;
        path += QLatin1Char('/');
        start = end + 1;
    }
}

QByteArray encodeFilePath(const QString &path)
{
    if (isAscii(path))
        return path.toLatin1();
    // The common case, a path of UTF-8 names that is there, takes one look.
    bool escaped = false;
    for (const QChar c : path)
        escaped = escaped || isEscapedByte(c);
    if (!escaped) {
        const QByteArray utf8 = path.toUtf8();
        if (exists(utf8))
            return utf8;
    }
    QByteArray bytes;
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        if (end > start)
            bytes += encodeName(bytes, QStringView(path).sliced(start, end - start));
        if (end < path.size())
            bytes += '/';
        start = end + 1;
    }
    return bytes;
}

} // namespace text
