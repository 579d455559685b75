#pragma once

// A drag source of the test's own on an X server, speaking the XDND protocol (version 5) as
// a file manager does: it offers text/uri-list (or other types) over a target window, hands
// over the data when the target asks for it, and reads the target's answers.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPoint>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

class XdndSource
{
public:
    struct Offer {
        QByteArray type; // a MIME type such as text/uri-list
        QByteArray data;
    };
    // What the target said to a position, and, after a drop, that it was done.
    struct Answer {
        bool answered = false;
        bool accepts = false;
        QByteArray action; // the action the target would take, empty for none
        bool finished = false;
        bool finishedAccepted = false;
    };

    explicit XdndSource(const QString &display)
    {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_connection);
    }

    ~XdndSource()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool isConnected() const { return m_connection && !xcb_connection_has_error(m_connection); }

    // The XDND version the window says it takes (its XdndAware property), 0 for none.
    int awareVersion(xcb_window_t target)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, target, atom("XdndAware"), XCB_ATOM_ATOM, 0, 1), nullptr);
        int version = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            version = int(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return version;
    }

    // Drags the offers over the target to the point (root coordinates), proposing the action
    // (an XDND action atom's name), and waits for its answer; then drops when `drop` and the
    // target accepts, and otherwise leaves.
    Answer drag(xcb_window_t target, QPoint point, const QList<Offer> &offers, bool drop,
                const QByteArray &action = "XdndActionCopy")
    {
        m_offers = offers;
        Answer answer;
        const xcb_timestamp_t time = serverTime();
        xcb_set_selection_owner(m_connection, m_window, atom("XdndSelection"), time);
        std::array<uint32_t, 5> enter = {m_window, 5u << 24, 0, 0, 0};
        if (offers.size() > 3)
            enter[1] |= 1u; // the types are in XdndTypeList
        std::vector<uint32_t> types;
        for (const Offer &offer : offers)
            types.push_back(atom(offer.type));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                            uint32_t(types.size()), types.data());
        for (size_t i = 0; i < types.size() && i < 3; ++i)
            enter[2 + i] = types[i];
        send(target, "XdndEnter", enter);
        send(target, "XdndPosition",
             {m_window, 0, uint32_t(point.x()) << 16 | uint32_t(point.y()), time, atom(action)});
        serve([&](const xcb_client_message_event_t &message) {
            if (message.type != atom("XdndStatus"))
                return false;
            answer.answered = true;
            answer.accepts = message.data.data32[1] & 1;
            answer.action = name(message.data.data32[4]);
            return true;
        });
        if (!drop || !answer.accepts) {
            send(target, "XdndLeave", {m_window, 0, 0, 0, 0});
            xcb_flush(m_connection);
            return answer;
        }
        send(target, "XdndDrop", {m_window, 0, time, 0, 0});
        serve([&](const xcb_client_message_event_t &message) {
            if (message.type != atom("XdndFinished"))
                return false;
            answer.finished = true;
            answer.finishedAccepted = message.data.data32[1] & 1;
            return true;
        });
        return answer;
    }

private:
    xcb_atom_t atom(const QByteArray &name)
    {
        if (const auto it = m_atoms.find(name); it != m_atoms.end())
            return it->second;
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        m_atoms[name] = value;
        return value;
    }

    QByteArray name(xcb_atom_t value)
    {
        if (value == XCB_ATOM_NONE)
            return {};
        xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, value), nullptr);
        QByteArray text;
        if (reply)
            text = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
        return text;
    }

    void send(xcb_window_t target, const QByteArray &type, const std::array<uint32_t, 5> &data)
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target;
        event.type = atom(type);
        std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
        xcb_send_event(m_connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

    // A time stamp of the server's: that of a property change of our own window.
    xcb_timestamp_t serverTime()
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(m_connection);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        poll([&](xcb_generic_event_t *event) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                return false;
            time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            return true;
        });
        return time;
    }

    // Hands the data to the target whenever it asks, until `done` takes a message of the
    // target's.
    template <typename Done>
    void serve(const Done &done)
    {
        poll([&](xcb_generic_event_t *event) {
            switch (event->response_type & 0x7F) {
            case XCB_SELECTION_REQUEST:
                answerRequest(*reinterpret_cast<xcb_selection_request_event_t *>(event));
                return false;
            case XCB_CLIENT_MESSAGE:
                return done(*reinterpret_cast<xcb_client_message_event_t *>(event));
            }
            return false;
        });
    }

    // Hands each event to `handle` until it says it is done, or ten seconds pass.
    template <typename Handle>
    void poll(const Handle &handle)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                QThread::msleep(5);
                continue;
            }
            const bool done = handle(event);
            std::free(event);
            if (done)
                return;
        }
    }

    void answerRequest(const xcb_selection_request_event_t &request)
    {
        const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        xcb_selection_notify_event_t notify;
        std::memset(&notify, 0, sizeof notify);
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_ATOM_NONE;
        for (const Offer &offer : m_offers) {
            if (atom(offer.type) == request.target) {
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                    uint32_t(offer.data.size()), offer.data.constData());
                notify.property = property;
            }
        }
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    std::map<QByteArray, xcb_atom_t> m_atoms;
    QList<Offer> m_offers;
};
