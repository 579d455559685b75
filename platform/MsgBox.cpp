#include "MsgBox.h"

#include "Application.h"

#include <QMessageBox>

namespace platform {

void MsgBox(const QString &prompt, int style, const QString &title)
{
    if (Application *app = Application::current()) {
        app->messageBoxes().show(prompt, style, title);
        return;
    }
    QMessageBox::information(nullptr, title, prompt);
}

} // namespace platform
