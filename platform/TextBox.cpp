#include "TextBox.h"

#include "Colors.h"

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

void MultiLineTextBox::setVisible(bool visible)
{
    const bool hadFocus = !visible && hasFocus();
    QPlainTextEdit::setVisible(visible);
    // Qt keeps the focus on a hidden widget when no other widget can take it.
    if (hadFocus && hasFocus())
        clearFocus();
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
