#pragma once

#include "runtime/Form.h"
#include "runtime/MouseArgs.h"
#include "runtime/Twips.h"

#include <QLabel>

#include <cstdint>
#include <functional>

namespace controls {

// A label: a caption in a colour, or, with no caption and a transparent background, an
// invisible hotspot over a painted button. A press captures the pointer: the following moves
// and the release come to the label wherever the pointer is, and a left-button release
// inside it is followed by a click.
//
// Screen readers and UI automation see a hotspot as a button whose name is the caption
// painted under it (give it with setAccessibleName, never setCaption, which would draw it)
// and whose press action runs the click; a label with a caption is static text, and names
// the control given with setBuddy.
//
// A hotspot made reachable by the keyboard is a stop of the Tab key (a mouse press leaves the
// focus where it is): Space and Return run its click, the arrow keys move the focus to the
// nearest such hotspot of the window in their direction, and while it holds the keyboard
// focus a frame in the highlight colour lies along its edge, over the painted button.
class Label : public QLabel
{
    Q_OBJECT
public:
    Label(runtime::Form *window, runtime::TwipsRect rect, std::int16_t index = -1);

    std::int16_t index() const { return m_index; }
    // Where the label sits in its window, in twips, as its layout gives it.
    runtime::TwipsRect twipsRect() const { return m_rect; }

    void setCaption(const QString &caption);
    QString caption() const { return text(); }
    bool isHotspot() const { return text().isEmpty(); }
    void setForeColor(std::int32_t color);
    // Pointer shown while the mouse is over the label.
    void setPointer(const QCursor &pointer) { setCursor(pointer); }
    void setKeyboardReachable();

    static constexpr int FocusFrameWidth = 2;

    runtime::MouseHandler onMouseDown;
    runtime::MouseHandler onMouseMove;
    runtime::MouseHandler onMouseUp;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Label *neighbour(int key) const;

    runtime::Form *m_window;
    runtime::TwipsRect m_rect;
    std::int16_t m_index;
    QColor m_foreColor = Qt::black;
};

} // namespace controls
