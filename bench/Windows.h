#pragma once

// The program's guide and player windows for the in-process scenarios, put together as the
// program does, with message boxes printed instead of waiting for a user.

#include "app/Program.h"
#include "runtime/Application.h"
#include "guide/Form1.h"
#include "controls/Label.h"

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

// The program's windows, with the message boxes printed.
struct Windows {
    Windows()
    {
        if (auto *application = runtime::Application::current())
            application->setMessageBoxes(&messages);
    }
    guide::Form1 &guide() { return program.guide(); }
    player::mp3test &player() { return program.player(); }
    bool showGuide()
    {
        program.registry().show(registry::WindowClass::Form1);
        return QTest::qWaitForWindowExposed(guide().window().windowHandle());
    }
    bool showPlayer()
    {
        program.registry().show(registry::WindowClass::mp3test);
        return QTest::qWaitForWindowExposed(player().window().windowHandle());
    }

    PrintedMessages messages;
    app::Program program;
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
