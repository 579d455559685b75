#pragma once

#include <cstdint>

namespace runtime {

// Mouse buttons as a bit mask: 1 left, 2 right, 4 middle.
enum MouseButton : std::int16_t { LeftButton = 1, RightButton = 2, MiddleButton = 4 };

// The arguments of a mouse event, in the receiving window's coordinate unit and relative to
// the object that receives the event.
struct MouseArgs {
    std::int16_t Button = 0;
    std::int16_t Shift = 0;
    float X = 0;
    float Y = 0;
};

} // namespace runtime
