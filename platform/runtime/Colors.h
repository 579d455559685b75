#pragma once

#include <QColor>

#include <cstdint>

namespace runtime {

// Colours are 32-bit values 0x00BBGGRR; 0x800000nn names a system colour.
inline constexpr std::int32_t SystemWindowBackground = std::int32_t(0x80000005);
inline constexpr std::int32_t SystemWindowText = std::int32_t(0x80000008);
inline constexpr std::int32_t SystemButtonFace = std::int32_t(0x8000000F);

QColor toQColor(std::int32_t color);
std::int32_t fromQColor(QColor color);

} // namespace runtime
