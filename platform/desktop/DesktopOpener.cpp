#include "DesktopOpener.h"

#include "runtime/LateLibrary.h"
#include "text/SystemErrors.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// GLib's headers use `signals` as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace desktop {

namespace {

// xdg-open's status when it found no program for the file's type.
constexpr int XdgOpenNoMethod = 3;

enum class Launch { Started, NoDefault, Failed };

// GIO, loaded at the first hand-over rather than at start: with what it needs in turn it is
// seven libraries. GLib's own functions are found through it as well.
struct Gio {
    decltype(&g_content_type_guess) contentTypeGuess = nullptr;
    decltype(&g_app_info_get_default_for_type) defaultForType = nullptr;
    decltype(&g_app_info_launch) launch = nullptr;
    decltype(&g_file_new_for_path) fileForPath = nullptr;
    decltype(&g_list_append) listAppend = nullptr;
    decltype(&g_list_free) listFree = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_free) free = nullptr;

    static bool resolve(runtime::LateLibrary &library, Gio &f)
    {
        return library.resolve("g_content_type_guess", f.contentTypeGuess)
               && library.resolve("g_app_info_get_default_for_type", f.defaultForType)
               && library.resolve("g_app_info_launch", f.launch)
               && library.resolve("g_file_new_for_path", f.fileForPath)
               && library.resolve("g_list_append", f.listAppend)
               && library.resolve("g_list_free", f.listFree)
               && library.resolve("g_object_unref", f.objectUnref)
               && library.resolve("g_error_free", f.errorFree) && library.resolve("g_free", f.free);
    }
};

// The freedesktop MIME associations through GIO: the same lookup xdg-open makes in the end,
// without its shell scripts and helper programs, so the handler starts at once.
Launch launchDefaultProgram(const QString &path, QString *detail)
{
    // Without GIO no default program is known, and xdg-open looks for one.
    const Gio *gio = runtime::lateFunctions<Gio>("gio-2.0", 0);
    if (!gio)
        return Launch::NoDefault;
    const QByteArray native = QFile::encodeName(path);
    gboolean uncertain = FALSE;
    gchar *type = gio->contentTypeGuess(native.constData(), nullptr, 0, &uncertain);
    GAppInfo *program = type ? gio->defaultForType(type, FALSE) : nullptr;
    gio->free(type);
    if (!program)
        return Launch::NoDefault;
    GFile *file = gio->fileForPath(native.constData());
    GList *files = gio->listAppend(nullptr, file);
    GError *error = nullptr;
    const bool started = gio->launch(program, files, nullptr, &error);
    if (!started) {
        // GLib's own text is English in most locales; the user is told what failed instead.
        *detail = QStringLiteral("默认的播放程序没有启动");
        if (error)
            gio->errorFree(error);
    }
    gio->listFree(files);
    gio->objectUnref(file);
    gio->objectUnref(program);
    return started ? Launch::Started : Launch::Failed;
}

// Reaps one child and hands its exit status (-1 when it did not exit normally) to a callback.
// It lives with the application, not with whoever started the child: the child is never
// stopped, and when the program ends first the child simply carries on.
class ExitWatch : public QObject
{
public:
    ExitWatch(pid_t pid, int pidfd, std::function<void(int)> onExit)
        : QObject(QCoreApplication::instance()), m_pid(pid), m_pidfd(pidfd), m_onExit(std::move(onExit))
    {
        auto *notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &ExitWatch::reap);
    }
    ~ExitWatch() override { ::close(m_pidfd); }

private:
    void reap()
    {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == 0)
            return;
        const auto onExit = std::move(m_onExit);
        deleteLater();
        if (onExit)
            onExit(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }

    pid_t m_pid;
    int m_pidfd;
    std::function<void(int)> m_onExit;
};

extern "C" char **environ;

// Starts `program path` (no shell) in a session of its own, with nothing to read and its
// output and complaints discarded (the program it starts gets the same), and watches
// for its end.
bool startWatched(const QString &program, const QString &path, QString *error, std::function<void(int)> onExit)
{
    const QByteArray nativeProgram = QFile::encodeName(program);
    const QByteArray nativePath = QFile::encodeName(path);
    char *argv[] = {const_cast<char *>(nativeProgram.constData()), const_cast<char *>(nativePath.constData()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        *error = text::systemErrorText(failed);
        return false;
    }
    // glibc 2.36 declares pidfd_open without C linkage in C++; the system call is the same.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // Without a way to watch it, the child is left to itself (and reaped by no one).
        *error = text::systemErrorText(errno);
        return true;
    }
    new ExitWatch(pid, pidfd, std::move(onExit));
    return true;
}

} // namespace

void SystemDesktopOpener::open(const QString &path, FailureHandler onFailure)
{
    QString detail;
    switch (launchDefaultProgram(path, &detail)) {
    case Launch::Started:
        return;
    case Launch::Failed:
        onFailure(Failure::HandOverFailed, detail);
        return;
    case Launch::NoDefault:
        openWithXdgOpen(path, std::move(onFailure));
        return;
    }
}

void SystemDesktopOpener::openWithXdgOpen(const QString &path, FailureHandler onFailure)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            onFailure(Failure::HandOverFailed, QStringLiteral("系统没有打开文件的服务"));
        return;
    }
    // QDesktopServices starts xdg-open detached and reports success whenever it started, so it
    // cannot tell that no program takes the file; a watch of our own gives its status.
    QString error;
    const bool started = startWatched(xdgOpen, path, &error, [onFailure](int status) {
        if (status == 0)
            return;
        if (status == XdgOpenNoMethod)
            onFailure(Failure::NoProgram, QStringLiteral("xdg-open 以状态 %1 结束").arg(status));
        else
            onFailure(Failure::HandOverFailed, QStringLiteral("xdg-open 以状态 %1 结束").arg(status));
    });
    if (!started)
        onFailure(Failure::HandOverFailed, error);
}

} // namespace desktop
