#pragma once

// The guide window shown through a registry of its own, without a display: the music player a
// stand-in that counts its loads, message boxes recorded and the desktop's opener faked.

#include "RecordingOpener.h"
#include "TestApplication.h"

#include "desktop/OleContainer.h"
#include "guide/Form1.h"
#include "registry/WindowRegistry.h"

#include <QStringList>
#include <QWindow>

#include <memory>

namespace guidewindow {

// Stands in for the music player: a plain window that counts how often it was built.
class PlayerStandIn : public runtime::FormClass
{
public:
    int loads = 0;

protected:
    runtime::Form *load() override
    {
        ++loads;
        auto *form = new runtime::Form(1500, 1500);
        form->onCloseRequest = [this] { unload(); };
        return form;
    }
};

// A registry with the guide window shown, message boxes recorded and the desktop faked.
struct Guide {
    registry::WindowRegistry registry;
    PlayerStandIn *player = nullptr;
    MessageBoxRecorder boxes;
    QStringList opened;

    Guide()
    {
        registry.define(registry::WindowClass::Form1, [](registry::WindowRegistry &r) {
            return std::make_unique<guide::Form1>(r);
        });
        registry.define(registry::WindowClass::mp3test, [this](registry::WindowRegistry &) {
            auto standIn = std::make_unique<PlayerStandIn>();
            player = standIn.get();
            return standIn;
        });
        runtime::Application::current()->setMessageBoxes(&boxes);
        registry.show(registry::WindowClass::Form1);
        form().OLE1->setDesktopOpener(std::make_unique<RecordingOpener>(&opened));
    }
    ~Guide()
    {
        runtime::Application::current()->setMessageBoxes(nullptr);
        runtime::Application::current()->setAfterHandler({});
    }

    guide::Form1 &form() { return static_cast<guide::Form1 &>(registry.instance(registry::WindowClass::Form1)); }
    runtime::Form &window() { return form().window(); }
    QWindow *handle() { return window().windowHandle(); }
};

} // namespace guidewindow
