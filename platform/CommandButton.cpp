#include "CommandButton.h"

#include "Application.h"

namespace platform {

CommandButton::CommandButton(Form *window, TwipsRect rect, const QString &caption)
    : QPushButton(caption, window)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick)
            runHandler(onClick);
    });
}

} // namespace platform
