#pragma once

#include "Form.h"
#include "Twips.h"

#include <QPushButton>

#include <functional>

namespace platform {

// A push button. The skinned windows keep theirs hidden: their click handlers are the
// window's actions, which the hotspots call directly.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    CommandButton(Form *window, TwipsRect rect, const QString &caption);

    std::function<void()> onClick;
};

} // namespace platform
