#pragma once

#include "Form.h"
#include "Twips.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdint>

namespace platform {

// A multi-line, word-wrapping text pane with a vertical scroll bar only. Its text uses
// CR LF line breaks, as the program's texts do.
class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    MultiLineTextBox(Form *window, TwipsRect rect);

    QString Text() const;
    // Replaces the text and shows it from its beginning.
    void setText(const QString &text);
    void setBackColor(std::int32_t color);
    void setForeColor(std::int32_t color);

    // Hiding the pane that has the keyboard focus passes the focus on, or drops it when no
    // other control can take it, so that typing never goes into a pane nobody sees.
    void setVisible(bool visible) override;

protected:
    // Tab and Shift+Tab only ever move the focus: with no other control to take it, the
    // focus stays and no tab character goes into the text.
    bool focusNextPrevChild(bool next) override;
};

// A one-line text box.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    TextBox(Form *window, TwipsRect rect);

    QString Text() const { return text(); }
    void setText(const QString &value) { QLineEdit::setText(value); }
};

} // namespace platform
