/*
 * A push button placed by twips geometry that runs onClick through runtime::runHandler. While the
 * button is hidden, a window-level shortcut keeps its caption's access key working, and showEvent
 * and hideEvent switch that shortcut off and on.
 */
#include "CommandButton.h"

#include "runtime/HandlerGate.h"

#include <QShortcut>

namespace controls {

CommandButton::CommandButton(runtime::Form *window, runtime::TwipsRect rect, const QString &caption)
    : QPushButton(caption, window)
{
    setGeometry(runtime::pixelRect(rect));
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick)
            runtime::runHandler(this, onClick);
    });
    // A caption without an ampersand marker gives an empty sequence, and then no shortcut is made.
    const QKeySequence accessKey = QKeySequence::mnemonic(caption);
    if (!accessKey.isEmpty()) {
        // The shortcut starts enabled, so it acts until the button is first shown.
        m_hiddenAccessKey = new QShortcut(accessKey, window);
        connect(m_hiddenAccessKey, &QShortcut::activated, this, &QAbstractButton::click);
    }
}

void CommandButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    if (m_hiddenAccessKey)
        m_hiddenAccessKey->setEnabled(false);
}

void CommandButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    if (m_hiddenAccessKey)
        m_hiddenAccessKey->setEnabled(true);
}

} // namespace controls
