/*
 * Puts the program together from its services. realServices supplies the real folder source and a
 * media factory that also places the player in the desktop's media controls. The constructor
 * defines the three window classes in the registry, and only the player's factory uses the
 * services. The accessors fetch each class's instance from the registry and cast it to its window
 * type. A caller attaches the end-of-program check, then starts the first window as a handler.
 */
#include "Program.h"

#include "desktop/HandOverFolder.h"
#include "files/DirectorySource.h"
#include "guide/Form1.h"
#include "intro/frmIntro.h"
#include "media/MediaPlayer.h"
#include "mediacontrols/MediaControls.h"
#include "runtime/Application.h"

namespace app {

using registry::WindowClass;
using registry::WindowRegistry;

Services realServices()
{
    return {
        [] { return std::make_unique<files::FileSystemSource>(); },
        [](const QByteArray &state, QWidget *window,
           const player::mp3test::DesktopControls &controls) -> media::Dispatch * {
            // The media component is returned to the caller, while the controls object is built
            // around it and its window without being kept here.
            auto *component = new media::MediaPlayer(state, window);
            new mediacontrols::MediaControls(window, controls.identity, *component,
                                             {controls.play, controls.stop, controls.raise});
            return component;
        },
    };
}

Program::Program(Services services) : m_services(std::move(services))
{
    m_registry.define(WindowClass::frmIntro,
                      [](WindowRegistry &r) { return std::make_unique<intro::frmIntro>(r); });
    m_registry.define(WindowClass::Form1,
                      [](WindowRegistry &r) { return std::make_unique<guide::Form1>(r); });
    // The factory captures this and reads m_services each time the player is built; m_services is
    // declared before m_registry, so it is constructed earlier and destroyed later.
    m_registry.define(WindowClass::mp3test, [this](WindowRegistry &r) {
        return std::make_unique<player::mp3test>(r, m_services.directorySource(), m_services.mediaPlayer);
    });
}

Program::~Program() = default;

intro::frmIntro &Program::intro()
{
    // The downcast holds only while frmIntro still has the factory defined in the constructor;
    // redefining the class with a double makes it invalid.
    return static_cast<intro::frmIntro &>(m_registry.instance(WindowClass::frmIntro));
}

guide::Form1 &Program::guide()
{
    return static_cast<guide::Form1 &>(m_registry.instance(WindowClass::Form1));
}

player::mp3test &Program::player()
{
    return static_cast<player::mp3test &>(m_registry.instance(WindowClass::mp3test));
}

void Program::endWhenNoWindowIsLoaded(runtime::Application &application)
{
    // The check runs after every handler, and the exit waits for HandOverFolder to settle.
    application.setAfterHandler([this] {
        if (!m_registry.hasLoadedWindow())
            desktop::HandOverFolder::whenApplicationSettled([] { QCoreApplication::exit(0); });
    });
}

void Program::start(runtime::Application &application, WindowClass first)
{
    application.runHandler([this, first] { m_registry.show(first); });
}

} // namespace app
