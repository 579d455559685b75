#pragma once

#include "runtime/Form.h"
#include "runtime/Twips.h"

#include <QPlainTextEdit>

#include <cstdint>

namespace controls {

class FindBar;

// A multi-line, word-wrapping text pane with a vertical scroll bar only. Its text uses
// CR LF line breaks, as the program's texts do.
//
// For reading long texts: Ctrl+F opens a find bar along the pane's bottom edge (FindBar), F3
// and Shift+F3 go to the next and previous match; Ctrl and the wheel, Ctrl++, Ctrl+- and
// Ctrl+0 change the size of the pane's text, between half and three times the interface
// font's, for as long as the pane lives. The pane keeps its place and size throughout.
class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    MultiLineTextBox(runtime::Form *window, runtime::TwipsRect rect);

    QString text() const;
    // Replaces the text and shows it from its beginning.
    void setText(const QString &text);
    void setBackColor(std::int32_t color);
    void setForeColor(std::int32_t color);

    // The keyboard focus never stays in a pane nobody sees. A pane shown while the window's
    // focus sits on a hidden control (the pane hidden in its place) takes the focus. A pane
    // hidden with the focus and not replaced passes it, once the handler that hid it has
    // returned, to the first shown control of the window's tab order, or drops it.
    void setVisible(bool visible) override;

    // The text's size as a percentage of the interface font's.
    int zoomPercent() const;

protected:
    // Tab and Shift+Tab only ever move the focus: with no other control to take it, the
    // focus stays and no tab character goes into the text.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Text dragged within the program moves or copies as in any editor; whatever comes from
    // another program (a file from a file manager, text from a browser) is refused.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool readingKey(const QKeyEvent *event);
    void zoomBy(int steps);
    void setZoomLevel(int level);
    void placeFindBar();

    FindBar *m_findBar;
    int m_zoomLevel;
    int m_wheelAngle = 0;
    bool m_hiding = false;
};

} // namespace controls
