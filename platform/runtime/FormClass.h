#pragma once

#include "Form.h"

#include <QPointer>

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

    // Loads the window if needed, shows it and makes it the active window.
    void show();
    // Destroys the window and its controls. May be called from the window's own handler,
    // which then runs on to its end: the widgets go away once that handler has returned.
    // When the window had the keyboard focus, another loaded window takes it.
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

private:
    QPointer<Form> m_window;
};

} // namespace runtime
