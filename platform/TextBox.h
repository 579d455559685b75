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

    // The keyboard focus never stays in a pane nobody sees. A pane shown while the window's
    // focus sits on a hidden control (the pane hidden in its place) takes the focus. A pane
    // hidden with the focus and not replaced passes it, once the handler that hid it has
    // returned, to the first shown control of the window's tab order, or drops it.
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
