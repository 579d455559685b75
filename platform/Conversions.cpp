/*
 * Converts doubles to 16- or 32-bit integers, rounding ties to even and raising the overflow error
 * out of range; colours travel as decimal text and read back through toInt32.
 */
#include "Conversions.h"

#include "RuntimeError.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

template <typename Int>
Int roundHalfEven(double value)
{
    if (!std::isfinite(value))
        throw overflowError();
    // For example, 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value); // default rounding mode: ties to even
    // Checked after rounding: 32767.4 gives 32767, but 32767.5 rounds to 32768 and throws.
    if (rounded < double(std::numeric_limits<Int>::min())
        || rounded > double(std::numeric_limits<Int>::max()))
        throw overflowError();
    return static_cast<Int>(rounded);
}

} // namespace

std::int16_t toInt16(double value) { return roundHalfEven<std::int16_t>(value); }
std::int32_t toInt32(double value) { return roundHalfEven<std::int32_t>(value); }

QString colorToText(std::int32_t color) { return QString::number(color); }

std::int32_t textToColor(const QString &text)
{
    bool ok = false;
    // Spaces around the number are ignored, so " 255 " reads as 255.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw RuntimeError(QStringLiteral("类型不匹配：“%1”不是数值").arg(text));
    return toInt32(value);
}

} // namespace platform
