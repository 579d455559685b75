#include "MessageBoxes.h"

#include "Application.h"
#include "MessageDialog_p.h"

namespace runtime {

void showMessage(const QString &prompt, int style, const QString &title, QWidget *owner)
{
    if (Application *app = Application::current()) {
        app->messageBoxes().show(prompt, style, title, owner);
        return;
    }
    MessageDialog(prompt, style, title, owner).exec();
}

} // namespace runtime
