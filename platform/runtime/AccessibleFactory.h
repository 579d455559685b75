#pragma once

#include <QAccessible>

namespace runtime {

// Makes screen readers and UI automation see every widget of class Widget through the
// accessible interface Accessible (constructed from the widget). Called by the widgets; the
// first call for a class installs it, later ones do nothing.
template <typename Widget, typename Accessible>
void useAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
            auto *widget = qobject_cast<Widget *>(object);
            return widget ? new Accessible(widget) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace runtime
