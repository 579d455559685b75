#pragma once

#include <QString>

class QWidget;

namespace runtime {

// Message-box style values: an OK button with a stop, a warning or an information icon.
inline constexpr int MessageStop = 16;
inline constexpr int MessageWarning = 48;
inline constexpr int MessageInformation = 64;

// Where modal message boxes go; tests put a recorder in place of the real dialogs.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box with an OK button and the icon that the style value names
    // (16 stop, 48 warning, 64 information); returns when the user has closed it. The box
    // belongs to the owner's window, when there is one: it is placed over it, and the
    // keyboard focus goes back to it when the box closes.
    virtual void show(const QString &prompt, int style, const QString &title, QWidget *owner) = 0;
};

// Shows a modal message box over the owner's window and waits until the user closes it;
// the keyboard focus then goes back to that window. It goes to the running application when
// that holds message boxes (see Application::setMessageBoxes), else to the real dialog.
void showMessage(const QString &prompt, int style, const QString &title, QWidget *owner);

} // namespace runtime
