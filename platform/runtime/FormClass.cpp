#include "FormClass.h"

#include "MessageBoxes.h"
#include "RuntimeError.h"
#include "Timer.h"

#include <QApplication>

#include <utility>

namespace runtime {

FormClass::~FormClass()
{
    delete m_window.data();
}

Form &FormClass::window() const
{
    if (m_window.isNull())
        throw RuntimeError(QStringLiteral("窗体未加载"));
    return *m_window;
}

void FormClass::show()
{
    if (m_window.isNull())
        m_window = load();
    // Showing leaves a minimised window minimised; with no task-bar entry it would be lost.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void FormClass::unload()
{
    if (m_window.isNull())
        return;
    Form *window = m_window.data();
    m_window.clear();
    window->markUnloaded();
    for (const auto &clear : std::exchange(m_held, {}))
        clear();
    // Nothing of an unloaded window runs again, even before its widgets are gone.
    for (Timer *timer : window->findChildren<Timer *>())
        timer->setEnabled(false);
    const bool hadFocus = window->isActiveWindow();
    window->hide();
    window->deleteLater();
    // The window manager passes the focus on to no window without a task-bar entry.
    if (hadFocus)
        for (QWidget *other : QApplication::topLevelWidgets())
            if (other != window && qobject_cast<Form *>(other) && other->isVisible()) {
                other->activateWindow();
                break;
            }
}

void FormClass::showMessage(const QString &prompt, int style, const QString &title)
{
    runtime::showMessage(prompt, style, title, m_window.data());
}

} // namespace runtime
