/*
 * Converts the runtime's colour values to and from QColor; values whose top byte is 0x80 take a
 * system colour from the application's current palette.
 */
#include "Colors.h"

#include <QApplication>
#include <QPalette>

namespace runtime {

QColor toQColor(std::int32_t color)
{
    const auto value = std::uint32_t(color);
    if ((value & 0xFF000000u) == 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFFu) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x08: return palette.color(QPalette::Text);
        case 0x0F: return palette.color(QPalette::Button);
        default: return palette.color(QPalette::Window);
        }
    }
    // Red is the low byte: 0x0000FF80 gives red 0x80, green 0xFF, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

std::int32_t fromQColor(QColor color)
{
    return std::int32_t(std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8)
                        | (std::uint32_t(color.blue()) << 16));
}

} // namespace runtime
