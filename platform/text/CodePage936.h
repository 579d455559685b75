#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace text {

// Code page 936, the Simplified Chinese code page, in its full form GB18030 (a superset of
// GBK that encodes every Unicode character), through the C library's converter.

// The text the bytes encode; std::nullopt when they are not valid GB18030.
std::optional<QString> decodeCodePage936(QByteArrayView bytes);
// The bytes of the text; every text has them (lone surrogates aside, which become '?').
QByteArray encodeCodePage936(QStringView text);

// Text whose bytes do not say how they are encoded (a file name, an old tag): UTF-8 when
// they are valid UTF-8, otherwise code page 936 when they are valid there; std::nullopt when
// they are neither.
std::optional<QString> decodeUtf8OrCodePage936(QByteArrayView bytes);

} // namespace text
