#include "FormClass.h"

#include "RuntimeError.h"
#include "Timer.h"

namespace platform {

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

void FormClass::Show()
{
    if (m_window.isNull())
        m_window = Load();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void FormClass::Unload()
{
    if (m_window.isNull())
        return;
    Form *window = m_window.data();
    m_window.clear();
    // Nothing of an unloaded window runs again, even before its widgets are gone.
    for (Timer *timer : window->findChildren<Timer *>())
        timer->setEnabled(false);
    window->hide();
    window->deleteLater();
}

} // namespace platform
