#pragma once

#include "Form.h"
#include "RuntimeError.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace runtime {

// One window class's single instance. The instance outlives its window: loading builds the
// window and its controls afresh from the class's layout, unloading destroys them, and
// whatever the instance itself keeps (members of the derived class) stays.
class FormClass
{
public:
    virtual ~FormClass();
    FormClass(const FormClass &) = delete;
    FormClass &operator=(const FormClass &) = delete;

    bool isLoaded() const { return !m_window.isNull(); }
    // The loaded window; a RuntimeError when the instance is not loaded.
    Form &window() const;

    // Loads the window if needed, shows it (a minimised one restored) and makes it the active
    // window.
    void show();
    // Destroys the window and its controls, and clears the members that held them. May be
    // called from the window's own handler, which then runs on to its end: the widgets go
    // away once that handler has returned, and none of their handlers runs meanwhile. When
    // the window had the keyboard focus, another loaded window takes it.
    void unload();

    // Shows a modal message box over this window and waits until the user closes it; the
    // focus then comes back to this window.
    void showMessage(const QString &prompt, int style, const QString &title);

protected:
    FormClass() = default;
    // Builds the window and all its controls from the layout; the controls are children of
    // the returned window. A window manager's close request runs the window's onCloseRequest
    // and is ignored when the layout sets none.
    virtual Form *load() = 0;

    // Puts a control (or any part) of the window being loaded into a member of the class;
    // unloading clears the member again, so that it never points at something gone.
    template <typename Part>
    void hold(Part *&member, Part *part)
    {
        member = part;
        m_held.push_back([&member] { member = nullptr; });
    }
    // The same for the window's control of that name (its object name), which must be there.
    template <typename Control>
    void hold(Control *&member, Form *window, const QString &name)
    {
        auto *control = window->findChild<Control *>(name, Qt::FindDirectChildrenOnly);
        if (!control)
            throw RuntimeError(QStringLiteral("窗体没有控件 %1").arg(name));
        hold(member, control);
    }

private:
    QPointer<Form> m_window;
    std::vector<std::function<void()>> m_held;
};

} // namespace runtime
