#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

// GLib's headers use `signals` as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace platform {

namespace {

// xdg-open's status when it found no program for the file's type.
constexpr int XdgOpenNoMethod = 3;

enum class Launch { Started, NoDefault, Failed };

// The freedesktop MIME associations through GIO: the same lookup xdg-open makes in the end,
// without its shell scripts and helper programs, so the handler starts at once.
Launch launchDefaultProgram(const QString &path, QString *detail)
{
    const QByteArray native = QFile::encodeName(path);
    gboolean uncertain = FALSE;
    gchar *type = g_content_type_guess(native.constData(), nullptr, 0, &uncertain);
    GAppInfo *program = type ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
    g_free(type);
    if (!program)
        return Launch::NoDefault;
    GFile *file = g_file_new_for_path(native.constData());
    GList *files = g_list_append(nullptr, file);
    GError *error = nullptr;
    const bool started = g_app_info_launch(program, files, nullptr, &error);
    if (!started) {
        // GLib's own text is English in most locales; the user is told what failed instead.
        *detail = QStringLiteral("默认的播放程序没有启动");
        g_clear_error(&error);
    }
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(program);
    return started ? Launch::Started : Launch::Failed;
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
    // cannot tell that no program takes the file; watching xdg-open ourselves gives its status.
    auto *process = new QProcess(&m_processes);
    process->setProgram(xdgOpen);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, onFailure](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        onFailure(Failure::HandOverFailed, QStringLiteral("xdg-open 无法启动"));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         if (status == QProcess::NormalExit && exitCode == XdgOpenNoMethod)
                             onFailure(Failure::NoProgram, QStringLiteral("xdg-open %1").arg(exitCode));
                         else
                             onFailure(Failure::HandOverFailed, QStringLiteral("xdg-open %1").arg(exitCode));
                     });
    process->start();
}

} // namespace platform
