#pragma once

#include "runtime/FormClass.h"

#include <array>
#include <functional>
#include <memory>

namespace registry {

// The program's three window classes.
enum class WindowClass { frmIntro, Form1, mp3test, Count };

// One instance slot per window class. A slot is empty until the instance is first needed
// and then keeps that instance for the rest of the run; the instance's window is loaded and
// unloaded under it.
class WindowRegistry
{
public:
    using Factory = std::function<std::unique_ptr<runtime::FormClass>(WindowRegistry &)>;

    WindowRegistry() = default;
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry &) = delete;
    WindowRegistry &operator=(const WindowRegistry &) = delete;

    // How the instance of a class is made when its slot is first needed.
    void define(WindowClass windowClass, Factory factory);

    // The class's single instance, created (not loaded) if its slot is empty.
    runtime::FormClass &instance(WindowClass windowClass);
    bool hasInstance(WindowClass windowClass) const;

    // Loads the instance if it is not loaded, shows it modeless without owner and activates
    // it. Showing a window that is already shown only activates it again.
    void show(WindowClass windowClass);
    void unload(WindowClass windowClass);

    bool isLoaded(WindowClass windowClass) const;
    bool hasLoadedWindow() const;

private:
    static constexpr size_t kCount = static_cast<size_t>(WindowClass::Count);
    std::array<Factory, kCount> m_factories;
    std::array<std::unique_ptr<runtime::FormClass>, kCount> m_slots;
};

} // namespace registry
