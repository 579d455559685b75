#include "runtime/Application.h"
#include "registry/WindowRegistry.h"
#include "desktop/HandOverFolder.h"

#include "guide/Form1.h"
#include "intro/frmIntro.h"
#include "player/mp3test.h"

#include <QTimer>

int main(int argc, char **argv)
{
    if (!runtime::hasDisplay())
        return 1;
    runtime::preferX11Platform();
    runtime::Application application(argc, argv);
    // Ties the windows to the menu entry (desktop/org.example.WuxiaCompanion.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.WuxiaCompanion"));
    registry::WindowRegistry registry;
    registry.define(registry::WindowClass::frmIntro,
                    [](registry::WindowRegistry &r) { return std::make_unique<intro::frmIntro>(r); });
    registry.define(registry::WindowClass::Form1,
                    [](registry::WindowRegistry &r) { return std::make_unique<guide::Form1>(r); });
    registry.define(registry::WindowClass::mp3test,
                    [](registry::WindowRegistry &r) { return std::make_unique<player::mp3test>(r); });

    // The program ends when, after a handler has returned, no window is loaded (once the
    // theme music handed to the desktop has had its chance to be opened).
    application.setAfterHandler([&] {
        if (!registry.hasLoadedWindow())
            desktop::HandOverFolder::whenApplicationSettled([] { QCoreApplication::exit(0); });
    });

    // Start-up runs like a handler, so a window that cannot be built gets the fatal report.
    application.runHandler([&] { registry.show(registry::WindowClass::frmIntro); });
    return application.exec();
}
