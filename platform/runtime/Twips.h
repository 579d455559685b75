#pragma once

#include <QRect>

namespace runtime {

// All window geometry is kept in twips; at 96 dots per inch one pixel is 15 twips.
inline constexpr int TwipsPerPixel = 15;

// A control's rectangle as the layouts give it: left, top, width and height in twips.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

constexpr int pixels(int twips) { return twips / TwipsPerPixel; }
constexpr int twips(int pixels) { return pixels * TwipsPerPixel; }

// Where a control with this rectangle sits in its window, in pixels.
inline QRect pixelRect(TwipsRect rect)
{
    return QRect(pixels(rect.left), pixels(rect.top), pixels(rect.width), pixels(rect.height));
}

} // namespace runtime
