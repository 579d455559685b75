#pragma once

#include "player/mp3test.h"
#include "registry/WindowRegistry.h"

#include <functional>
#include <memory>

namespace files { class DirectorySource; }
namespace guide { class Form1; }
namespace intro { class frmIntro; }
namespace runtime { class Application; }

namespace app {

// What the windows are built with. The program uses the real ones; a run that drives the
// windows with a double in one place replaces that one.
struct Services {
    // The player's folders and files.
    std::function<std::unique_ptr<files::DirectorySource>()> directorySource;
    // The player's media component, made from its stored state each time its window loads,
    // and the window's place in the desktop's media controls.
    player::mp3test::MediaFactory mediaPlayer;
};

// The real file system, and the real media player in the desktop's media controls.
Services realServices();

// The program put together: the registry with its three window classes, each built with the
// services. The registry's classes can still be defined again one by one, to stand a double
// in for a whole window.
class Program
{
public:
    explicit Program(Services services = realServices());
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    registry::WindowRegistry &registry() { return m_registry; }

    // Each class's single instance, created if needed; only while its class is the real one.
    intro::frmIntro &intro();
    guide::Form1 &guide();
    player::mp3test &player();

    // The program ends when, after a handler has returned, no window is loaded (once the
    // theme music handed to the desktop has had its chance to be opened).
    void endWhenNoWindowIsLoaded(runtime::Application &application);

    // Shows the first window as a handler, so a window that cannot be built gets the fatal
    // report.
    void start(runtime::Application &application,
               registry::WindowClass first = registry::WindowClass::frmIntro);

private:
    Services m_services;
    registry::WindowRegistry m_registry;
};

} // namespace app
