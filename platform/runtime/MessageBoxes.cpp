/*
 * Sends a message box to the application when it holds message boxes; otherwise runs the real
 * modal dialog.
 */
#include "MessageBoxes.h"

#include "MessageDialog_p.h"

#include <QCoreApplication>

namespace runtime {

void showMessage(const QString &prompt, int style, const QString &title, QWidget *owner)
{
    if (auto *boxes = dynamic_cast<MessageBoxes *>(QCoreApplication::instance())) {
        boxes->show(prompt, style, title, owner);
        return;
    }
    MessageDialog(prompt, style, title, owner).exec();
}

} // namespace runtime
