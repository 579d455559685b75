#include "FileUris.h"

namespace text {

namespace {

constexpr QByteArrayView kFileScheme = "file://";
constexpr QByteArrayView kLocalHost = "localhost";

} // namespace

QByteArray fileUri(QByteArrayView absolutePath)
{
    return kFileScheme.toByteArray() + absolutePath.toByteArray().toPercentEncoding("/");
}

std::optional<QByteArray> localFilePath(QByteArrayView uri)
{
    // The scheme ignores letter case; the host is empty or this machine.
    if (uri.size() < kFileScheme.size() || uri.first(kFileScheme.size()).compare(kFileScheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArrayView rest = uri.sliced(kFileScheme.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArrayView host = rest.first(slash);
    if (!host.isEmpty() && host.compare(kLocalHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // A query or a fragment is no part of a file's name.
    QByteArrayView path = rest.sliced(slash);
    if (const qsizetype end = path.indexOf('?'); end >= 0)
        path = path.first(end);
    if (const qsizetype end = path.indexOf('#'); end >= 0)
        path = path.first(end);
    const QByteArray bytes = QByteArray::fromPercentEncoding(path.toByteArray());
    // A name cannot hold a NUL byte.
    if (bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

QList<QByteArray> uriList(QByteArrayView list)
{
    QList<QByteArray> uris;
    for (QByteArray line : list.toByteArray().split('\n')) {
        line = line.trimmed(); // the lines end in CR LF
        if (!line.isEmpty() && !line.startsWith('#'))
            uris.append(line);
    }
    return uris;
}

} // namespace text
