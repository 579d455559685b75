#pragma once

#include <QString>

class QWidget;

namespace controls {

// Tells the user that a folder could not be read and why (`error` is an errno value), in a
// modal message in the window's name, owned by that window.
void reportUnreadableFolder(QWidget *control, const QString &folder, int error);

} // namespace controls
