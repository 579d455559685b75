/*
 * Turns an errno value into a reason, with its own wording for a missing path, a part that is no
 * folder and a lack of permission, and the system's text for any other; the message is a warning
 * titled and owned by the control's window.
 */
#include "FolderErrors_p.h"

#include "runtime/MessageBoxes.h"
#include "text/SystemErrors.h"

#include <QWidget>

#include <cerrno>

namespace controls {

void reportUnreadableFolder(QWidget *control, const QString &folder, int error)
{
    QWidget *window = control ? control->window() : nullptr;
    const QString title = window ? window->windowTitle() : QString();
    const QString cause = error == ENOENT    ? QStringLiteral("它不存在，可能已被移除或改名")
                        : error == ENOTDIR   ? QStringLiteral("它不是文件夹，或路径中有一段不是文件夹")
                        : error == EACCES || error == EPERM ? QStringLiteral("没有打开它的权限")
                                             : text::systemErrorText(error);
    runtime::showMessage(QStringLiteral("无法读取文件夹“%1”：%2。\n列表仍停在上一个能读取的文件夹。").arg(folder, cause),
           runtime::MessageWarning, title, window);
}

} // namespace controls
