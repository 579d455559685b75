/*
 * Routes handler calls through the application's gate and skips handlers whose nearest enclosing
 * window is unloaded.
 */
#include "HandlerGate.h"

#include <QCoreApplication>

namespace runtime {

void runHandler(const std::function<void()> &handler)
{
    if (auto *gate = dynamic_cast<HandlerGate *>(QCoreApplication::instance()))
        gate->runHandler(handler);
    else
        handler();
}

void runHandler(const QObject *source, const std::function<void()> &handler)
{
    // Only the nearest HandlerWindow up the parent chain counts; outer windows are not consulted.
    for (const QObject *object = source; object; object = object->parent()) {
        if (const auto *window = dynamic_cast<const HandlerWindow *>(object)) {
            if (window->isUnloaded())
                return;
            break;
        }
    }
    runHandler(handler);
}

} // namespace runtime
