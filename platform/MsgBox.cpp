/*
 * Shows a message box through the running application's message-box service, or, without one, as a
 * plain information box.
 */
#include "MsgBox.h"

#include "Application.h"

#include <QMessageBox>

namespace platform {

void MsgBox(const QString &prompt, int style, const QString &title, QWidget *owner)
{
    if (Application *app = Application::current()) {
        app->messageBoxes().show(prompt, style, title, owner);
        return;
    }
    QMessageBox::information(owner, title, prompt);
}

} // namespace platform
