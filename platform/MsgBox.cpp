#include "MsgBox.h"

#include "Application.h"

#include "MessageDialog.h"

namespace platform {

void MsgBox(const QString &prompt, int style, const QString &title)
{
    if (Application *app = Application::current()) {
        app->messageBoxes().show(prompt, style, title);
        return;
    }
    MessageDialog(prompt, style, title).exec();
}

} // namespace platform
