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

} // namespace text
