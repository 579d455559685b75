/*
 * Adjusts windows under X11 through the application's own xcb connection, asking the window
 * manager for window types and states, reading the held pointer buttons and waiting for the server
 * to catch up. Each public function first fetches that connection and does nothing, or reports no
 * buttons, without one. Atom lookups and property reads are blocking round trips, while property
 * changes are flushed at once so the server has them before the window is mapped.
 */
#include "X11Window_p.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace runtime {

namespace {

// Null when there is no application object or it is not running on X11.
xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // Passing 0 for only_if_exists makes the server create the atom if it is missing, so a name
    // always gets one.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    // A failed reply gives XCB_ATOM_NONE instead of an atom.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The name the running window manager gives itself; empty without one.
QByteArray windowManagerName(xcb_connection_t *connection)
{
    // Only the first screen's root is consulted.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto property = [connection](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr);
        QByteArray value;
        // A reply whose type differs from the one asked for counts as absent; at most 256 32-bit
        // units are read.
        if (reply && reply->type == type)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        free(reply);
        return value;
    };
    const QByteArray check = property(root, internAtom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    // The root must name exactly one window as the manager's check window; anything else means no
    // manager that says who it is.
    if (check.size() != sizeof(xcb_window_t))
        return QByteArray();
    xcb_window_t wm;
    memcpy(&wm, check.constData(), sizeof wm);
    // The name is read from the check window itself, as UTF8_STRING.
    return property(wm, internAtom(connection, "_NET_WM_NAME"), internAtom(connection, "UTF8_STRING"));
}

} // namespace

void setCloseButtonOnly(QWidget *dialog)
{
    // Qt already asks for a close button only through the Motif hints, which openbox does not
    // follow for its buttons: it leaves out minimise and maximise only for windows of the menu
    // and toolbar types. Other window managers keep seeing a dialog.
    xcb_connection_t *connection = x11Connection();
    // Any other manager, or none, leaves the window's type untouched.
    if (!connection || windowManagerName(connection) != "Openbox")
        return;
    const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    // Replaces the whole window type list with one toolbar atom.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(dialog->winId()),
                        internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    xcb_flush(connection);
}

void setSkipTaskbar(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t atoms[] = {internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Appending keeps whatever states the window already has and adds both atoms.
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
    // X buttons 1, 2 and 3 are left, middle and right.
    Qt::MouseButtons buttons;
    if (reply->mask & XCB_BUTTON_MASK_1) buttons |= Qt::LeftButton;
    if (reply->mask & XCB_BUTTON_MASK_2) buttons |= Qt::MiddleButton;
    if (reply->mask & XCB_BUTTON_MASK_3) buttons |= Qt::RightButton;
    free(reply);
    return buttons;
}

void syncDisplay()
{
    // Waiting for the reply to any request means every earlier request has been processed; the
    // reply itself is freed unread.
    if (xcb_connection_t *connection = x11Connection())
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace runtime
