#pragma once

#include <QString>

class QWidget;

namespace platform {

// Message-box style values: OK button with a stop or an information icon.
inline constexpr int MsgBoxStop = 16;
inline constexpr int MsgBoxWarning = 48;
inline constexpr int MsgBoxInformation = 64;

// Shows a modal message box over the owner's window and waits until the user closes it;
// the keyboard focus then goes back to that window.
void MsgBox(const QString &prompt, int style, const QString &title, QWidget *owner);

} // namespace platform
