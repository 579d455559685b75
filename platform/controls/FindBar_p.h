#pragma once

#include <QTextDocument>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace controls {

// A small find bar that lies along the bottom edge of a text pane, inside its frame. Typing
// finds as you type; Enter or F3 goes to the next match, with Shift to the one before; the
// search wraps at either end. The match is selected in the pane and scrolled into view. Escape
// closes the bar and gives the focus back to the pane. The pane's text is never changed.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QPlainTextEdit *pane);

    // Shows the bar (or, when it is open, takes the focus back to it) with its text selected.
    void open();
    // Hides the bar and gives the focus back to the pane; the match stays selected.
    void close();
    bool isOpen() const { return !isHidden(); }
    // The next match after the pane's selection (the one before it, backward), wrapping.
    // False when the text does not occur, or nothing was looked for yet.
    bool findNext(bool backward);

    QString searchText() const;
    // What the bar says of the matches: "3/12", or that there is none.
    QString status() const;

    // The bar's height, which the pane keeps free below its text while the bar is open.
    int barHeight() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typed();
    bool find(int from, bool backward);
    void showStatus();

    QPlainTextEdit *m_pane;
    QLineEdit *m_edit;
    QLabel *m_status;
};

} // namespace controls
