/*
 * Starts the program on a display, preferring X11, and exits with code 1 when there is no display.
 */
#include "runtime/Application.h"
#include "app/Program.h"

int main(int argc, char **argv)
{
    if (!runtime::hasDisplay())
        return 1;
    runtime::preferX11Platform();
    runtime::Application application(argc, argv);
    // Ties the windows to the menu entry (data/org.example.WuxiaCompanion.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.WuxiaCompanion"));
    // Program is created after the application, because the registry's windows need the
    // application to exist.
    app::Program program;
    program.endWhenNoWindowIsLoaded(application);
    program.start(application);
    return application.exec();
}
