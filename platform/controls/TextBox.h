#pragma once

#include "runtime/Form.h"
#include "runtime/Twips.h"

#include <QLineEdit>

#include <functional>

namespace controls {

// A one-line text box.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    TextBox(runtime::Form *window, runtime::TwipsRect rect);

    // The user pressed Enter in the box.
    std::function<void()> onReturn;
};

} // namespace controls
