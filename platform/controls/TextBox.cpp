/*
 * A one-line box placed from a twips rectangle that runs the onReturn callback through runHandler
 * when Enter is pressed.
 */
#include "TextBox.h"

#include "FocusFirst_p.h"

#include "runtime/HandlerGate.h"

namespace controls {

TextBox::TextBox(runtime::Form *window, runtime::TwipsRect rect) : QLineEdit(window)
{
    setGeometry(runtime::pixelRect(rect));
    setFocusPolicy(Qt::StrongFocus);
    sayFocusFirst(this);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // With no callback set, Enter does nothing further.
        if (onReturn)
            runtime::runHandler(this, onReturn);
    });
}

} // namespace controls
