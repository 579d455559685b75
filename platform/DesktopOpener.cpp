#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

// xdg-open's status when it found no program for the file's type.
constexpr int XdgOpenNoMethod = 3;

} // namespace

void SystemDesktopOpener::open(const QString &path, FailureHandler onFailure)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            onFailure(Failure::HandOverFailed, QStringLiteral("QDesktopServices::openUrl"));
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
        onFailure(Failure::HandOverFailed, process->errorString());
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
