#pragma once

#include "EventPump.h"
#include "HandlerGate.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace runtime {

// The program's application object: Chinese locale and Qt's Chinese texts, the program's own
// look (Appearance_p.h), the gate of every event handler (so an escaping error becomes the
// fatal report), where message boxes go, the event pump that the windows call, and a clean
// end on SIGTERM, SIGINT and SIGHUP (at once, also in the middle of a handler) and on an exit
// of the toolkit's own.
class Application : public QApplication, public EventPump, public HandlerGate, public MessageBoxes
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    // Our instance, or nullptr when the running QApplication is not ours.
    static Application *current();

    // Runs one event handler. An error escaping it shows the fatal report and ends the
    // program with status 1. After the outermost handler returns, the after-handler check
    // runs (the window registry uses it to end the program when no window is loaded).
    void runHandler(const std::function<void()> &handler) override;
    void setAfterHandler(std::function<void()> check) { m_afterHandler = std::move(check); }
    bool isInHandler() const { return m_handlerDepth > 0; }

    // Shows the report for an error that escaped a handler, then ends the program.
    [[noreturn]] void fatal(const QString &message);

    // Work that must happen however the program ends: its own end, the fatal report, a signal,
    // the toolkit's exit (removing private temporary files). A clean-up may run while the
    // process exits: it must not use the toolkit. Returns a key for removeCleanup.
    int addCleanup(std::function<void()> cleanup);
    void removeCleanup(int key);

    // Shows a box through the message boxes in place (runtime::showMessage comes here).
    void show(const QString &prompt, int style, const QString &title, QWidget *owner) override;
    // Replaces the message boxes (tests); nullptr restores the real dialogs.
    void setMessageBoxes(MessageBoxes *boxes);

    // Processes pending events. When frame pacing is on (a real display), it also waits
    // until the display server has taken what was painted and the next refresh is due, so
    // that a loop drawing one step per pump shows every step as its own frame.
    void pumpEvents() override;
    void setFramePaced(bool paced) { m_framePaced = paced; }
    bool isFramePaced() const { return m_framePaced; }

    // Where the windows' pumps go (runtime::pumpEvents): this application, or one put in
    // front of it (tests, which then pump through this one); nullptr restores this one.
    EventPump &eventPump() { return *m_eventPump; }
    void setEventPump(EventPump *pump) { m_eventPump = pump ? pump : this; }

private:
    void installTranslations();
    void installSignalHandlers();
    void runCleanups();
    static void runCleanupsAtExit();
    void waitForNextFrame();

    int m_handlerDepth = 0;
    std::function<void()> m_afterHandler;
    std::map<int, std::function<void()>> m_cleanups;
    int m_nextCleanupKey = 1;
    std::unique_ptr<MessageBoxes> m_defaultMessageBoxes;
    MessageBoxes *m_messageBoxes = nullptr;
    bool m_framePaced = false;
    QElapsedTimer m_frameClock;
    QTimer m_frameTimer;
    qint64 m_lastFrameNs = -1;
    EventPump *m_eventPump = this;
};

// Chooses the X11 platform unless the user named one in QT_QPA_PLATFORM: the windows place
// and move themselves, which Wayland does not let a client do, so on a Wayland desktop the
// program runs through XWayland. Call before the Application is made.
void preferX11Platform();

// Whether the windows have a display to go on: an X server that DISPLAY names and that
// answers, or a Wayland compositor that WAYLAND_DISPLAY names (a platform the user names in
// QT_QPA_PLATFORM is taken as it is). Without one it says so on the error output, in Chinese
// and naming the variable to set, rather than letting the toolkit abort. Call before
// preferX11Platform.
bool hasDisplay();

} // namespace runtime
