#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace media {

// The value types a media component takes and stores, by the numeric tags its stored
// state uses for them.
enum class VarType : std::uint16_t {
    Empty = 0,
    Int16 = 2,
    Int32 = 3,
    Double = 5,
    String = 8,
    Bool = 11,
    UInt32 = 19,
};

// The type's name in messages ("字符串", "布尔值" ...); for an unknown tag its number.
QString typeName(VarType type);
bool isKnownType(std::uint16_t tag);

// A typed value. Reading it as another type than its own is an error (RuntimeError) that
// names both types; nothing is converted behind the caller's back.
class Variant
{
public:
    // A Boolean is kept as the 16 bits it is stored in: 0xFFFF true, 0 false.
    static constexpr std::uint16_t True = 0xFFFF;
    static constexpr std::uint16_t False = 0;

    Variant() = default; // empty
    static Variant fromInt16(std::int16_t value);
    static Variant fromInt32(std::int32_t value);
    static Variant fromDouble(double value);
    static Variant fromString(const QString &value);
    static Variant fromBool(bool value);
    static Variant fromBoolBits(std::uint16_t bits);
    static Variant fromUInt32(std::uint32_t value);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }

    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    double toDouble() const;
    QString toString() const;
    bool toBool() const;
    std::uint16_t boolBits() const;
    std::uint32_t toUInt32() const;

    bool operator==(const Variant &other) const = default;

private:
    void expect(VarType type) const;

    VarType m_type = VarType::Empty;
    std::variant<std::monostate, std::int16_t, std::int32_t, double, QString, std::uint16_t,
                 std::uint32_t>
        m_value;
};

} // namespace media
