#include "Application.h"

#include "Appearance_p.h"
#include "MessageDialog_p.h"
#include "RuntimeError.h"
#include "X11Window_p.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace runtime {

namespace {

class DialogMessageBoxes : public MessageBoxes
{
public:
    void show(const QString &prompt, int style, const QString &title, QWidget *owner) override
    {
        // A child of the owner's window: transient for it and placed over it. Without an
        // owner the box would be transient for a hidden window of the toolkit's own. Held
        // by a guard, as the owner may be unloaded (and delete the box) while it is open.
        QPointer<QWidget> window = owner ? owner->window() : nullptr;
        QPointer<MessageDialog> box = new MessageDialog(prompt, style, title, window);
        box->exec();
        delete box.data();
        // The window manager passes the focus on to no window without a task-bar entry.
        if (window && window->isVisible())
            window->activateWindow();
    }
};

// Self-pipe: the signal handler only writes a byte; the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// The program's own errors speak Chinese; the standard library's speak English, which goes
// to the error output for whoever looks into it, and the user reads a Chinese phrase.
QString exceptionText(const std::exception &error)
{
    const QString what = QString::fromUtf8(error.what());
    for (const QChar c : what)
        if (c.unicode() >= 0x80)
            return what;
    qWarning("%s", error.what());
    return QStringLiteral("程序内部出错");
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv),
      m_defaultMessageBoxes(std::make_unique<DialogMessageBoxes>())
{
    m_messageBoxes = m_defaultMessageBoxes.get();
    // Windows come and go under the registry's rules, not Qt's last-window rule.
    setQuitOnLastWindowClosed(false);
    applyAppearance(*this);
    installTranslations();
    installSignalHandlers();
    static const bool atExitRegistered = std::atexit(runCleanupsAtExit) == 0;
    Q_UNUSED(atExitRegistered);
    m_framePaced = platformName() == QLatin1String("xcb");
    m_frameClock.start();
    // Its only work is to wake the frame wait; precise, as coarse timers may fire 5 % late.
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setSingleShot(true);
}

Application::~Application()
{
    runCleanups();
}

Application *Application::current()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

void Application::installTranslations()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(this);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}

void Application::installSignalHandlers()
{
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        // A handler that pumps events (the intro's sweep) would run on to its end, and show
        // the next window, before the event loop could end: the program ends here instead.
        if (isInHandler()) {
            runCleanups();
            std::exit(EXIT_SUCCESS);
        }
        // exit(), not quit(): quit() first asks every window to close, and a window that
        // leaves closing to the registry would keep the program running.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A hang-up (the terminal that started the program closed) ends it as a request does.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// The toolkit ends the process itself on some paths (the X server gone: exit(1) from the
// platform plugin); the clean-ups run there too.
void Application::runCleanupsAtExit()
{
    if (Application *app = current())
        app->runCleanups();
}

void Application::runHandler(const std::function<void()> &handler)
{
    ++m_handlerDepth;
    try {
        handler();
    } catch (const RuntimeError &error) {
        fatal(error.message());
    } catch (const std::bad_alloc &) {
        fatal(QStringLiteral("内存不足"));
    } catch (const std::exception &error) {
        fatal(exceptionText(error));
    } catch (...) {
        fatal(QStringLiteral("未知错误"));
    }
    if (--m_handlerDepth == 0 && m_afterHandler)
        m_afterHandler();
}

void Application::fatal(const QString &message)
{
    m_messageBoxes->show(QStringLiteral("运行时错误：\n%1").arg(message), 16,
                         QStringLiteral("武侠伴侣"), nullptr);
    runCleanups();
    std::exit(EXIT_FAILURE);
}

int Application::addCleanup(std::function<void()> cleanup)
{
    const int key = m_nextCleanupKey++;
    m_cleanups.emplace(key, std::move(cleanup));
    return key;
}

void Application::removeCleanup(int key) { m_cleanups.erase(key); }

void Application::runCleanups()
{
    auto cleanups = std::move(m_cleanups);
    m_cleanups.clear();
    for (auto &[key, cleanup] : cleanups)
        cleanup();
}

void Application::show(const QString &prompt, int style, const QString &title, QWidget *owner)
{
    m_messageBoxes->show(prompt, style, title, owner);
}

void Application::setMessageBoxes(MessageBoxes *boxes)
{
    m_messageBoxes = boxes ? boxes : m_defaultMessageBoxes.get();
}

void Application::pumpEvents()
{
    processEvents(QEventLoop::AllEvents);
    if (m_framePaced) {
        syncDisplay();
        waitForNextFrame();
    }
}

void Application::waitForNextFrame()
{
    const QScreen *screen = primaryScreen();
    const qreal rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    const qint64 period = qint64(1e9 / rate);
    qint64 now = m_frameClock.nsecsElapsed();
    // After a long pause there is nothing to catch up: the next frame starts now.
    if (m_lastFrameNs < 0 || now - m_lastFrameNs > 2 * period)
        m_lastFrameNs = now - period;
    const qint64 due = m_lastFrameNs + period;
    // Sleeps in the event loop until the frame is due, handling whatever arrives meanwhile.
    // (processEvents with a time limit never sleeps: it polls until the time is up.)
    while ((now = m_frameClock.nsecsElapsed()) < due) {
        m_frameTimer.start(int((due - now + 999999) / 1000000));
        processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    m_frameTimer.stop();
    m_lastFrameNs = due;
}

void pumpEvents()
{
    if (Application *app = Application::current())
        app->eventPump().pumpEvents();
    else
        QCoreApplication::processEvents();
}

namespace {

bool xServerAnswers()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool waylandCompositorAnswers()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    const QByteArray socketPath = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::copy(socketPath.cbegin(), socketPath.cend(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return answers;
}

} // namespace

bool hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || xServerAnswers() || waylandCompositorAnswers())
        return true;
    const QByteArray display = qgetenv("DISPLAY");
    const QString why = display.isEmpty()
        ? QStringLiteral("没有图形显示：环境变量 DISPLAY 没有设置。")
        : QStringLiteral("连接不上环境变量 DISPLAY 指定的显示“%1”：它没有运行，或者不允许本程序连接。")
              .arg(QString::fromLocal8Bit(display));
    const QString message = QStringLiteral("墨剑沧澜录 江湖指南无法打开窗口。%1\n"
                                           "请在图形桌面中启动本程序，或者把 DISPLAY 设置为可用的显示"
                                           "（例如 DISPLAY=:0）；通过 ssh 登录时请用 ssh -X 转发显示。\n")
                                .arg(why);
    std::fputs(message.toUtf8().constData(), stderr);
    return false;
}

void preferX11Platform()
{
    // Without this, a Wayland session (XDG_SESSION_TYPE=wayland) makes Qt pick its Wayland
    // plugin; Wayland stays as the fallback for a desktop without XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

} // namespace runtime
