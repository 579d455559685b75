#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace runtime {

// A modal message: an icon, the text and an OK button. The text wraps between words and,
// where one word is wider than the box (a long path has no spaces), inside it; text taller
// than the screen scrolls. So the box always fits on the screen, whatever it says.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    // `style`: the message-box style value (16 stop, 32 question, 48 warning, 64 information).
    MessageDialog(const QString &prompt, int style, const QString &title, QWidget *parent = nullptr);

    QString text() const;
    bool isInformation() const { return m_information; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToScreen();

    QPlainTextEdit *m_text;
    bool m_information;
};

} // namespace runtime
