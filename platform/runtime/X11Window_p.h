#pragma once

#include <Qt>

class QWidget;

namespace runtime {

// Asks the window manager to leave the window out of the task bar and pager. Must run each
// time before the window is mapped (the state is dropped when the window is hidden).
void setSkipTaskbar(QWidget *window);

// Gives a dialog a close button only, also under a window manager that keeps minimise and
// maximise buttons on dialogs whatever the window says. Must run before the window is mapped.
void setCloseButtonOnly(QWidget *dialog);

// The mouse buttons the X server holds down right now (none elsewhere).
Qt::MouseButtons heldPointerButtons(const QWidget *window);

// Returns once the X server has processed every request sent so far (no-op elsewhere).
void syncDisplay();

} // namespace runtime
