#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace text {

// file:// URIs, as the desktop passes files around (drag and drop, media controls), to and
// from the bytes of the paths they name. Every byte goes through as it is, so a name in any
// encoding (see FileNames.h) survives the trip; a URL class that reads the escapes as UTF-8
// would lose the names that are not.

// The URI of a path's bytes (an absolute path): every byte but the unreserved characters
// and '/' percent-encoded.
QByteArray fileUri(QByteArrayView absolutePath);

// The path bytes of a local file URI (file:///path or file://localhost/path); nullopt for a
// URI of another scheme or host, or one that names no absolute path.
std::optional<QByteArray> localFilePath(QByteArrayView uri);

// The URIs of a text/uri-list (one a line, lines starting with '#' are comments).
QList<QByteArray> uriList(QByteArrayView list);

} // namespace text
