#pragma once

// A private X server (see XvfbServer) with the X tools an end-to-end test drives it by:
// xdotool, xwininfo, xprop and import, each run with this server as its display; and the
// window manager's close request, sent the way task bars and pagers send it (needs libxcb).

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

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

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

    // Starts the program on this display (xcb) in the folder `home`, with no sound server (its
    // player finds none to play on) and the `extra` variables; its output goes to the test's.
    // False when it did not start.
    bool startProgram(QProcess &program, const QString &executable, const QString &home,
                      const QProcessEnvironment &extra = {}) const
    {
        QProcessEnvironment env = environment();
        env.insert(extra);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + QDir(home).filePath(QStringLiteral("none")));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(executable, {});
        return program.waitForStarted(5000);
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

    // The place and size of what the window manager put around the window (its frame, the
    // window's ancestor just below the root); the window's own when it has none.
    QRect frameGeometry(const QString &windowId) const
    {
        const QRegularExpression root(QStringLiteral("Root window id: (0x[0-9a-f]+)"));
        const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
        QString id = windowId;
        for (int depth = 0; depth < 8; ++depth) {
            const QString tree = QString::fromUtf8(run(QStringLiteral("xwininfo"), {"-tree", "-id", id}));
            const QString up = parent.match(tree).captured(1);
            if (up.isEmpty() || up == root.match(tree).captured(1))
                break;
            id = up;
        }
        return geometry(id);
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

    // Asks the window manager to close the window (_NET_CLOSE_WINDOW to the root window, as a
    // task bar's close does). False when the request could not be sent.
    bool requestClose(const QString &windowId) const
    {
        xcb_connection_t *connection = xcb_connect(display().toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        static const char name[] = "_NET_CLOSE_WINDOW";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(windowId.toULong());
        message.type = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2; // sent on behalf of a pager or task bar
        free(atom);
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        // A round trip before leaving: the server drops what a client that has hung up left
        // unprocessed.
        xcb_get_input_focus_reply_t *synced =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const bool sent = synced != nullptr && message.type != XCB_ATOM_NONE;
        free(synced);
        xcb_disconnect(connection);
        return sent;
    }

    // Whether the window is on the screen now.
    bool isViewable(const QString &windowId) const
    {
        return run(QStringLiteral("xwininfo"), {"-id", windowId}).contains("IsViewable");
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
