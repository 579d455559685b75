#pragma once

#include "runtime/Form.h"
#include "runtime/MouseArgs.h"
#include "runtime/Twips.h"

#include <QLabel>

#include <cstdint>
#include <functional>

namespace platform {

// A label: a caption in a colour, or, with no caption and a transparent background, an
// invisible hotspot over a painted button. A press captures the pointer: the following moves
// and the release come to the label wherever the pointer is, and a left-button release
// inside it is followed by a click.
//
// Screen readers and UI automation see a hotspot as a button whose name is the caption
// painted under it (give it with setAccessibleName, never setCaption, which would draw it)
// and whose press action runs the click; a label with a caption is static text, and names
// the control given with setBuddy.
class Label : public QLabel
{
    Q_OBJECT
public:
    Label(Form *window, TwipsRect rect, std::int16_t index = -1);

    std::int16_t Index() const { return m_index; }
    int Left() const { return m_rect.Left; }
    int Top() const { return m_rect.Top; }
    int Width() const { return m_rect.Width; }
    int Height() const { return m_rect.Height; }

    void setCaption(const QString &caption);
    QString caption() const { return text(); }
    bool isHotspot() const { return text().isEmpty(); }
    void setForeColor(std::int32_t color);
    // Pointer shown while the mouse is over the label.
    void setPointer(const QCursor &pointer) { setCursor(pointer); }

    std::function<void(const MouseArgs &)> onMouseDown;
    std::function<void(const MouseArgs &)> onMouseMove;
    std::function<void(const MouseArgs &)> onMouseUp;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dispatch(const std::function<void(const MouseArgs &)> &handler, QMouseEvent *event,
                  bool pressOrRelease);

    Form *m_window;
    TwipsRect m_rect;
    std::int16_t m_index;
    QColor m_foreColor = Qt::black;
};

} // namespace platform
