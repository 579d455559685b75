#pragma once

namespace platform {

// All window geometry is kept in twips; at 96 dots per inch one pixel is 15 twips.
inline constexpr int TwipsPerPixel = 15;

// A control's rectangle as the layouts give it: Left, Top, Width, Height in twips.
struct TwipsRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

constexpr int pixels(int twips) { return twips / TwipsPerPixel; }
constexpr int twips(int pixels) { return pixels * TwipsPerPixel; }

} // namespace platform
