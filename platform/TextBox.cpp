#include "TextBox.h"

#include "Colors.h"

#include <QPointer>
#include <QScrollBar>

namespace platform {

MultiLineTextBox::MultiLineTextBox(Form *window, TwipsRect rect) : QPlainTextEdit(window)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on, as in every other box of the program.
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
}

QString MultiLineTextBox::Text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void MultiLineTextBox::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(plain);
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

namespace {

// Moves the window's focus off a hidden control. Qt keeps the focus on a hidden widget when
// no other widget can take it at the moment of hiding.
void refocus(QWidget *window)
{
    QWidget *focused = window->focusWidget();
    if (!focused || focused->isVisible())
        return;
    for (QWidget *next = window->nextInFocusChain(); next != window; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    focused->clearFocus();
}

} // namespace

void MultiLineTextBox::setVisible(bool visible)
{
    const QWidget *focused = window()->focusWidget();
    const bool hadFocus = !visible && hasFocus();
    QPlainTextEdit::setVisible(visible);
    if (visible && focused && focused != this && !focused->isVisible()) {
        // One focus event, for the pane the user now sees: Qt left the focus on the hidden
        // one, and clearing it would announce that one instead.
        setFocus(Qt::OtherFocusReason);
    } else if (hadFocus && hasFocus()) {
        QMetaObject::invokeMethod(
            window(), [window = QPointer<QWidget>(window())] { if (window) refocus(window); },
            Qt::QueuedConnection);
    }
}

bool MultiLineTextBox::focusNextPrevChild(bool next)
{
    QPlainTextEdit::focusNextPrevChild(next);
    return true;
}

void MultiLineTextBox::setBackColor(std::int32_t color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, toQColor(color));
    setPalette(p);
}

void MultiLineTextBox::setForeColor(std::int32_t color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, toQColor(color));
    setPalette(p);
}

TextBox::TextBox(Form *window, TwipsRect rect) : QLineEdit(window)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace platform
