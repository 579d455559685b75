#pragma once

#include <functional>

class QObject;

namespace runtime {

// The one way into the program's event handlers. The application is the gate (an error that
// escapes a handler becomes the fatal report); the windows, their controls and the services
// that call back into them need only this, not the application.
class HandlerGate
{
public:
    virtual void runHandler(const std::function<void()> &handler) = 0;

protected:
    ~HandlerGate() = default;
};

// A window whose handlers, and those of its controls, run no more once it is unloaded.
class HandlerWindow
{
public:
    virtual bool isUnloaded() const = 0;

protected:
    ~HandlerWindow() = default;
};

// Runs a handler through the running application's gate (a plain call when it has none).
void runHandler(const std::function<void()> &handler);
// Runs a handler of a window or of one of its controls (`source`), unless that window has
// been unloaded: nothing of an unloaded window runs again, even before its widgets are gone.
void runHandler(const QObject *source, const std::function<void()> &handler);

} // namespace runtime
