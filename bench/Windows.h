#pragma once

// The program's guide and player windows for the in-process scenarios, built as main()
// builds them, with message boxes printed instead of waiting for a user.

#include "runtime/Application.h"
#include "guide/Form1.h"
#include "controls/Label.h"
#include "registry/WindowRegistry.h"
#include "player/mp3test.h"

#include <QTest>
#include <QWindow>

#include <cstdio>

namespace bench {

// A message box would wait for a user who is not there: it is printed and counted instead.
class PrintedMessages : public runtime::MessageBoxes
{
public:
    void show(const QString &prompt, int, const QString &, QWidget *) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(prompt));
        ++count;
    }
    int count = 0;
};

// The registry with both windows defined, as main() defines them.
struct Windows {
    Windows()
    {
        registry.define(registry::WindowClass::Form1,
                        [](registry::WindowRegistry &r) { return std::make_unique<guide::Form1>(r); });
        registry.define(registry::WindowClass::mp3test, [](registry::WindowRegistry &r) {
            return std::make_unique<player::mp3test>(r);
        });
        if (auto *application = runtime::Application::current())
            application->setMessageBoxes(&messages);
    }
    guide::Form1 &guide()
    {
        return static_cast<guide::Form1 &>(registry.instance(registry::WindowClass::Form1));
    }
    player::mp3test &player()
    {
        return static_cast<player::mp3test &>(registry.instance(registry::WindowClass::mp3test));
    }
    bool showGuide()
    {
        registry.show(registry::WindowClass::Form1);
        return QTest::qWaitForWindowExposed(guide().window().windowHandle());
    }
    bool showPlayer()
    {
        registry.show(registry::WindowClass::mp3test);
        return QTest::qWaitForWindowExposed(player().window().windowHandle());
    }

    PrintedMessages messages;
    registry::WindowRegistry registry;
};

// A left click on a hotspot, through its window as the pointer would give it.
inline void clickHotspot(const controls::Label &hotspot)
{
    QWidget *form = hotspot.window();
    const QPoint at = hotspot.mapTo(form, hotspot.rect().center());
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace bench
