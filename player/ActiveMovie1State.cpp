/*
 * Builds the hidden media component's stored state. A StateRecord gets a fixed extent and a fixed
 * table of 61 typed values, and toBytes turns it into the bytes that the window hands to its media
 * factory.
 */
#include "mp3test.h"

#include "media/StateRecord.h"

namespace player {

namespace {

using media::Variant;

// The component's extent when it was placed, in hundredths of a millimetre (286 x 225 px);
// the window places it by its own rectangle, not by this.
constexpr std::int32_t kExtentWidth = 7567;
constexpr std::int32_t kExtentHeight = 5953;

QList<Variant> storedValues()
{
    // Shared constants and short makers keep the table one commented row at a time. Each entry
    // keeps the Variant type it is made with, so a zero stays i32, u32 or Int16 as written.
    const Variant yes = Variant::fromBool(true);
    const Variant no = Variant::fromBool(false);
    const Variant none;
    const Variant noText = Variant::fromString(QString());
    const auto i32 = [](std::int32_t v) { return Variant::fromInt32(v); };
    const auto real = [](double v) { return Variant::fromDouble(v); };
    const auto u32 = [](std::uint32_t v) { return Variant::fromUInt32(v); };
    // Each entry's position is its number as the row comments count it, from 1 to 61; adding or
    // dropping one renumbers every later value.
    return {
        i32(-1), no, yes, yes, yes, yes, none, Variant::fromInt16(0),     // 1-8
        none, no, i32(0), noText, real(5.0), noText, yes, i32(0),         // 9-16
        real(-1.0), i32(0), noText, u32(0x00000000), u32(0x00FFFFFF),     // 17-21
        i32(0), i32(4), yes, yes, yes, yes, yes, noText,                  // 22-29
        yes, i32(-1), no, i32(1), no, real(1.0), noText, noText, noText,  // 30-38
        real(-1.0), real(-1.0), yes, yes, yes, no, no, no,                // 39-46
        yes, no, yes, yes, no, no, yes, no,                               // 47-54
        yes, no, i32(0), u32(0x00000000), no, i32(0), no,                 // 55-61
    };
}

} // namespace

QByteArray activeMovie1State()
{
    media::StateRecord record;
    record.extentWidth = kExtentWidth;
    record.extentHeight = kExtentHeight;
    record.values = storedValues();
    return record.toBytes();
}

} // namespace player
