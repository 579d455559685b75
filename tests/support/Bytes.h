#pragma once

// Bounds-checked reads of fixed-width numbers from file bytes, for tests that check formats
// field by field. A read past the end yields 0 (and the field check that uses it fails).

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace testbytes {

template <typename T>
T raw(const QByteArray &bytes, qsizetype at)
{
    T value{};
    if (at >= 0 && at <= bytes.size() - qsizetype(sizeof(T)))
        std::memcpy(&value, bytes.constData() + at, sizeof(T));
    return value;
}

template <typename T>
T le(const QByteArray &bytes, qsizetype at) { return qFromLittleEndian(raw<T>(bytes, at)); }

template <typename T>
T be(const QByteArray &bytes, qsizetype at) { return qFromBigEndian(raw<T>(bytes, at)); }

} // namespace testbytes
