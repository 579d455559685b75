#pragma once

// A private X server (see XvfbServer) with the X tools an end-to-end test drives it by:
// xdotool, xwininfo, xprop and import, each run with this server as its display.

#include "XvfbServer.h"

#include <QByteArray>
#include <QDebug>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

class X11Session : public XvfbServer
{
public:
    using XvfbServer::XvfbServer;

    // Runs an X tool on this display and gives what it wrote to its standard output.
    QByteArray run(const QString &tool, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(tool, arguments);
        if (!process.waitForFinished(15000))
            qWarning() << tool << arguments << "did not finish";
        return process.readAllStandardOutput();
    }

    // The window's place on the screen and its size, as xwininfo reports them.
    QRect geometry(const QString &windowId) const
    {
        const QString info = QString::fromUtf8(run(QStringLiteral("xwininfo"), {"-id", windowId}));
        const auto field = [&](const char *name) {
            const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                     field("Height"));
    }

    // A visible window whose name matches the pattern and whose size is `size`, other than
    // those in `except`; looked for every 200 ms until `timeoutMs` passes (0: looked for once)
    // or `owner`, when given, is no longer running. Empty when none turned up.
    QString findWindow(const QString &name, QSize size, int timeoutMs,
                       const QStringList &except = {}, const QProcess *owner = nullptr) const
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const QStringList ids = QString::fromLatin1(run(QStringLiteral("xdotool"),
                                                            {"search", "--onlyvisible", "--name", name}))
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &id : ids)
                if (!except.contains(id) && geometry(id).size() == size)
                    return id;
            if (clock.elapsed() >= timeoutMs || (owner && owner->state() != QProcess::Running))
                return QString();
            QTest::qWait(200);
        }
    }

    // The whole screen as it is now.
    QImage screen() const
    {
        const QByteArray png = run(QStringLiteral("import"), {"-window", "root", "png:-"});
        return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    }

    // Moves the pointer to a point on the screen.
    void moveTo(QPoint point) const
    {
        run(QStringLiteral("xdotool"), {"mousemove", QString::number(point.x()), QString::number(point.y())});
    }

    // Moves the pointer to a point on the screen and clicks the left button there.
    void clickAt(QPoint point) const
    {
        run(QStringLiteral("xdotool"),
            {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
    }
};
