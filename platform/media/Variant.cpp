/*
 * Implements Variant's type names, its tag check and its typed construction and access. Each
 * factory sets the type tag and the matching std::variant alternative together. Each accessor
 * checks the tag through expect before reading that alternative, so a mismatched read throws a
 * RuntimeError before std::get is reached.
 */
#include "Variant.h"

#include "runtime/RuntimeError.h"

namespace media {

QString typeName(VarType type)
{
    switch (type) {
    case VarType::Empty: return QStringLiteral("空值");
    case VarType::Int16: return QStringLiteral("16 位整数");
    case VarType::Int32: return QStringLiteral("32 位整数");
    case VarType::Double: return QStringLiteral("双精度浮点数");
    case VarType::String: return QStringLiteral("字符串");
    case VarType::Bool: return QStringLiteral("布尔值");
    case VarType::UInt32: return QStringLiteral("32 位无符号整数");
    }
    // Reached for a VarType whose number is outside the enum, such as one cast from an unchecked
    // tag.
    return QStringLiteral("类型 %1").arg(int(type));
}

bool isKnownType(std::uint16_t tag)
{
    // A tag is known only if it equals one of the listed enumerators; any other number, such as 4,
    // falls through to false.
    switch (VarType(tag)) {
    case VarType::Empty:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Double:
    case VarType::String:
    case VarType::Bool:
    case VarType::UInt32:
        return true;
    }
    return false;
}

Variant Variant::fromInt16(std::int16_t value)
{
    Variant v;
    v.m_type = VarType::Int16;
    v.m_value = value;
    return v;
}

Variant Variant::fromInt32(std::int32_t value)
{
    Variant v;
    v.m_type = VarType::Int32;
    v.m_value = value;
    return v;
}

Variant Variant::fromDouble(double value)
{
    Variant v;
    v.m_type = VarType::Double;
    v.m_value = value;
    return v;
}

Variant Variant::fromString(const QString &value)
{
    Variant v;
    v.m_type = VarType::String;
    v.m_value = value;
    return v;
}

// true becomes 0xFFFF and false becomes 0, the two forms stored state allows.
Variant Variant::fromBool(bool value) { return fromBoolBits(value ? True : False); }

// The bits are kept unchecked; StateRecord::parse tests them before calling this.
Variant Variant::fromBoolBits(std::uint16_t bits)
{
    Variant v;
    v.m_type = VarType::Bool;
    // Held in the uint16_t alternative, which only Bool uses, so the tag and the alternative stay
    // in step.
    v.m_value = bits;
    return v;
}

Variant Variant::fromUInt32(std::uint32_t value)
{
    Variant v;
    v.m_type = VarType::UInt32;
    v.m_value = value;
    return v;
}

// The message names the held type first and the requested type second.
void Variant::expect(VarType type) const
{
    if (m_type != type)
        throw runtime::RuntimeError(QStringLiteral("类型不匹配：值是%1，需要的是%2")
                                         .arg(typeName(m_type), typeName(type)));
}

std::int16_t Variant::toInt16() const { expect(VarType::Int16); return std::get<std::int16_t>(m_value); }
std::int32_t Variant::toInt32() const { expect(VarType::Int32); return std::get<std::int32_t>(m_value); }
double Variant::toDouble() const { expect(VarType::Double); return std::get<double>(m_value); }
QString Variant::toString() const { expect(VarType::String); return std::get<QString>(m_value); }
// Any bits other than 0 read as true; a value that is not Bool throws through boolBits.
bool Variant::toBool() const { return boolBits() != False; }
std::uint16_t Variant::boolBits() const { expect(VarType::Bool); return std::get<std::uint16_t>(m_value); }
std::uint32_t Variant::toUInt32() const { expect(VarType::UInt32); return std::get<std::uint32_t>(m_value); }

} // namespace media
