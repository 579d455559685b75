#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace desktop {

// Hands a file to the program the desktop associates with its type. open() returns at once;
// a failure, found at once or when the desktop answers later, arrives through the handler.
class DesktopOpener
{
public:
    enum class Failure {
        NoProgram,      // the desktop knows no program for this kind of file
        HandOverFailed, // the desktop could not be asked, or its program could not start
    };
    using FailureHandler = std::function<void(Failure failure, const QString &detail)>;

    virtual ~DesktopOpener() = default;
    virtual void open(const QString &path, FailureHandler onFailure) = 0;
};

// The desktop's own mechanism: the default program that the desktop's MIME associations name
// for the file's type, started directly with the path as its single argument (no shell);
// where they name none, xdg-open (which also knows desktop-specific openers), and
// QDesktopServices where there is no xdg-open.
//
// xdg-open runs in a session of its own and is never stopped: not when the opener goes, not
// when the program ends. It often waits for the program it started, so its answer may come
// minutes later; the handler gets it if the program still runs then.
class SystemDesktopOpener final : public DesktopOpener
{
public:
    void open(const QString &path, FailureHandler onFailure) override;

private:
    void openWithXdgOpen(const QString &path, FailureHandler onFailure);
};

} // namespace desktop
