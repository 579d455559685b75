#pragma once

namespace runtime {

// What the windows' long-running handlers call to let the window system catch up (the
// intro's reveal, once per column). The application is the real one; tests put one of
// their own in front of it to see each pump (see Application::setEventPump).
class EventPump
{
public:
    virtual ~EventPump() = default;
    virtual void pumpEvents() = 0;
};

// Pumps pending window events once, through the running application's event pump (Qt's own
// when there is no application of the program's).
void pumpEvents();

} // namespace runtime
