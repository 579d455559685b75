#include "Conversions.h"

#include "RuntimeError.h"

#include <cmath>
#include <limits>
#include <optional>

namespace runtime {

namespace {

template <typename Int>
Int roundHalfEven(double value)
{
    if (!std::isfinite(value))
        throw overflowError();
    const double rounded = std::nearbyint(value); // default rounding mode: ties to even
    if (rounded < double(std::numeric_limits<Int>::min())
        || rounded > double(std::numeric_limits<Int>::max()))
        throw overflowError();
    return static_cast<Int>(rounded);
}

} // namespace

std::int16_t toInt16(double value) { return roundHalfEven<std::int16_t>(value); }
std::int32_t toInt32(double value) { return roundHalfEven<std::int32_t>(value); }

QString colorToText(std::int32_t color) { return QString::number(color); }

namespace {

// Plain decimal integers, the form colorToText writes, read without the general number
// parser: the intro's reveal converts a colour back from text for every one of its 15,449
// lines, and QString::toDouble costs several thousand instructions a call. Anything else
// (a plus sign, a fraction, an exponent, over 18 digits) goes to the general parser.
std::optional<double> plainInteger(QStringView text)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView digits = negative ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return double(negative ? -value : value);
}

} // namespace

std::int32_t textToColor(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (const std::optional<double> value = plainInteger(trimmed))
        return toInt32(*value);
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        throw RuntimeError(QStringLiteral("类型不匹配：“%1”不是数值").arg(text));
    return toInt32(value);
}

} // namespace runtime
