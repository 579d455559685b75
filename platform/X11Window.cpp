/*
 * Talks to the X server directly through the xcb connection that Qt's X11 platform plugin already
 * holds. It can mark a window as kept off the taskbar and pager, read which pointer buttons are
 * held down, and wait for the server to catch up. Each function first asks x11Connection for the
 * connection and quietly does nothing, or returns no buttons, when there is none.
 */
#include "X11Window.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// Returns null when no application object exists yet or when Qt is not running on the X11
// platform, so every caller must check for null.
xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // Passing 0 for only_if_exists makes the server create the atom if it does not exist yet.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed request leaves the reply null, and the atom then comes back as XCB_ATOM_NONE.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

void setSkipTaskbar(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t atoms[] = {internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Append mode adds both atoms to the window's existing _NET_WM_STATE list instead of replacing
    // it. The list holds two items of format 32.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()), state,
                        XCB_ATOM_ATOM, 32, 2, atoms);
    xcb_flush(connection);
}

Qt::MouseButtons heldPointerButtons(const QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return {};
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, xcb_window_t(window->winId())), nullptr);
    if (!reply)
        return {};
    Qt::MouseButtons buttons;
    // Only the first three buttons are mapped; buttons 4 and 5 are left out of the result.
    if (reply->mask & XCB_BUTTON_MASK_1) buttons |= Qt::LeftButton;
    if (reply->mask & XCB_BUTTON_MASK_2) buttons |= Qt::MiddleButton;
    if (reply->mask & XCB_BUTTON_MASK_3) buttons |= Qt::RightButton;
    free(reply);
    return buttons;
}

void syncDisplay()
{
    if (xcb_connection_t *connection = x11Connection())
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace platform
