#pragma once

// Stands in front of the application's event pump while it lives: each pump the windows make
// goes to the application as before, then to the watcher.

#include "runtime/Application.h"

#include <functional>

class WatchedPump : public runtime::EventPump
{
public:
    explicit WatchedPump(std::function<void()> watcher = {}) : m_watcher(std::move(watcher))
    {
        runtime::Application::current()->setEventPump(this);
    }
    ~WatchedPump() override { runtime::Application::current()->setEventPump(nullptr); }
    WatchedPump(const WatchedPump &) = delete;
    WatchedPump &operator=(const WatchedPump &) = delete;

    void setWatcher(std::function<void()> watcher) { m_watcher = std::move(watcher); }
    int pumps() const { return m_pumps; }

    void pumpEvents() override
    {
        runtime::Application::current()->pumpEvents();
        ++m_pumps;
        if (m_watcher)
            m_watcher();
    }

private:
    std::function<void()> m_watcher;
    int m_pumps = 0;
};
