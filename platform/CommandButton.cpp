/*
 * Places a push button from twips, runs onClick through runHandler on each click, and adds a
 * window-level shortcut for the caption's access key that works only while the button is hidden,
 * so hidden action buttons can still be pressed from the keyboard.
 */
#include "CommandButton.h"

#include "Application.h"

#include <QShortcut>

namespace platform {

CommandButton::CommandButton(Form *window, TwipsRect rect, const QString &caption)
    : QPushButton(caption, window)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick)
            runHandler(onClick);
    });
    const QKeySequence accessKey = QKeySequence::mnemonic(caption);
    if (!accessKey.isEmpty()) {
        m_hiddenAccessKey = new QShortcut(accessKey, window);
        // Enabled only while hidden: a shown button answers its own access key, so the two never
        // click together.
        m_hiddenAccessKey->setEnabled(isHidden());
        connect(m_hiddenAccessKey, &QShortcut::activated, this, &QAbstractButton::click);
    }
}

void CommandButton::setVisible(bool visible)
{
    QPushButton::setVisible(visible);
    if (m_hiddenAccessKey)
        m_hiddenAccessKey->setEnabled(isHidden());
}

} // namespace platform
