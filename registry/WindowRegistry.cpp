/*
 * Keeps one lazily made instance per window class. define stores a factory, and instance calls it
 * the first time that slot is needed. The queries and unload never make an instance; show does,
 * through instance.
 */
#include "WindowRegistry.h"

#include "runtime/RuntimeError.h"

namespace registry {

namespace {
size_t slotOf(WindowClass windowClass) { return static_cast<size_t>(windowClass); }
} // namespace

WindowRegistry::~WindowRegistry()
{
    // Windows go before the instances that own their handlers.
    for (auto &slot : m_slots)
        slot.reset();
}

void WindowRegistry::define(WindowClass windowClass, Factory factory)
{
    m_factories.at(slotOf(windowClass)) = std::move(factory);
}

runtime::FormClass &WindowRegistry::instance(WindowClass windowClass)
{
    // at() throws std::out_of_range for WindowClass::Count or any value outside the enum.
    auto &slot = m_slots.at(slotOf(windowClass));
    if (!slot) {
        const Factory &factory = m_factories.at(slotOf(windowClass));
        if (!factory)
            throw runtime::RuntimeError(QStringLiteral("窗体类未定义"));
        // The factory receives the registry itself, so an instance can reach the other window
        // classes through it.
        slot = factory(*this);
    }
    return *slot;
}

bool WindowRegistry::hasInstance(WindowClass windowClass) const
{
    return m_slots.at(slotOf(windowClass)) != nullptr;
}

void WindowRegistry::show(WindowClass windowClass) { instance(windowClass).show(); }

void WindowRegistry::unload(WindowClass windowClass)
{
    // hasInstance is checked first, so unloading a class that was never used does not create its
    // instance.
    if (hasInstance(windowClass))
        instance(windowClass).unload();
}

bool WindowRegistry::isLoaded(WindowClass windowClass) const
{
    const auto &slot = m_slots.at(slotOf(windowClass));
    return slot && slot->isLoaded();
}

bool WindowRegistry::hasLoadedWindow() const
{
    for (const auto &slot : m_slots)
        if (slot && slot->isLoaded())
            return true;
    return false;
}

} // namespace registry
