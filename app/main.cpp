#include "runtime/Application.h"
#include "registry/WindowRegistry.h"
#include "desktop/HandOverFolder.h"

#include "guide/Form1.h"
#include "intro/frmIntro.h"
#include "player/mp3test.h"

#include <QTimer>

int main(int argc, char **argv)
{
    platform::preferX11Platform();
    platform::Application application(argc, argv);
    // Ties the windows to the menu entry (desktop/org.example.WuxiaCompanion.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.WuxiaCompanion"));
    app::WindowRegistry registry;
    registry.define(app::WindowClass::frmIntro,
                    [](app::WindowRegistry &r) { return std::make_unique<intro::frmIntro>(r); });
    registry.define(app::WindowClass::Form1,
                    [](app::WindowRegistry &r) { return std::make_unique<guide::Form1>(r); });
    registry.define(app::WindowClass::mp3test,
                    [](app::WindowRegistry &r) { return std::make_unique<player::mp3test>(r); });

    // The program ends when, after a handler has returned, no window is loaded (once the
    // theme music handed to the desktop has had its chance to be opened).
    application.setAfterHandler([&] {
        if (!registry.anyLoaded())
            platform::HandOverFolder::whenApplicationSettled([] { QCoreApplication::exit(0); });
    });

    // Start-up runs like a handler, so a window that cannot be built gets the fatal report.
    application.runHandler([&] { registry.Show(app::WindowClass::frmIntro); });
    return application.exec();
}
