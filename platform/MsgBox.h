#pragma once

#include <QString>

namespace platform {

// Message-box style values: OK button with a stop or an information icon.
inline constexpr int MsgBoxStop = 16;
inline constexpr int MsgBoxWarning = 48;
inline constexpr int MsgBoxInformation = 64;

// Shows a modal message box and waits until the user closes it.
void MsgBox(const QString &prompt, int style, const QString &title);

} // namespace platform
