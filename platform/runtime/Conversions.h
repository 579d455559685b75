#pragma once

#include <QString>

#include <cstdint>

namespace runtime {

// Conversions with the runtime's rules: nearest integer with halves to the even one, and an
// overflow error (RuntimeError) when the result does not fit.
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

// A colour passed around as decimal text, and back: the sign survives the round trip.
QString colorToText(std::int32_t color);
std::int32_t textToColor(const QString &text);

} // namespace runtime
