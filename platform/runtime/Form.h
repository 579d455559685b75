#pragma once

#include "HandlerGate.h"
#include "MouseArgs.h"
#include "Twips.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace runtime {

// A handler of mouse events, given the event's arguments.
using MouseHandler = std::function<void(const MouseArgs &)>;

enum class ScaleMode { Twips, Pixels };
enum class StartPosition { SystemDefault, CenterScreen, Manual };

// A borderless top-level window with no task-bar entry and a fixed client size, whose
// surface keeps what is drawn on it (the background picture, copied pictures, lines).
// Geometry and mouse positions are in twips unless the scale mode is switched to pixels.
class Form : public QWidget, public HandlerWindow
{
    Q_OBJECT
public:
    Form(int clientWidthTwips, int clientHeightTwips);
    ~Form() override;

    void setCaption(const QString &caption) { setWindowTitle(caption); }
    void setIcon(const QIcon &icon) { setWindowIcon(icon); }
    // What screen readers call the window and say of it. The window keeps them itself:
    // QWidget's own setters wake the desktop's accessibility bridge at once, a millisecond
    // or two before the first window could show, when nothing can read it yet.
    void setAccessibleName(const QString &name) { m_accessibleName = name; }
    QString accessibleName() const { return m_accessibleName; }
    void setAccessibleDescription(const QString &text) { m_accessibleDescription = text; }
    QString accessibleDescription() const { return m_accessibleDescription; }
    void setBackColor(std::int32_t color);
    std::int32_t backColor() const { return m_backColor; }
    // The background picture, drawn unscaled at the client origin; what lies beyond the
    // client area is cut off.
    void setPicture(const QImage &picture);
    void setStartPosition(StartPosition position, int leftTwips = 0, int topTwips = 0);

    void setScaleMode(ScaleMode mode) { m_scaleMode = mode; }

    // Window position on the screen, in twips.
    float left() const;
    float top() const;
    void setLeft(float twips);
    void setTop(float twips);

    // Copies the rectangle (sx, sy, sw, sh) of a picture onto the surface at (x, y, w, h),
    // source copy, all in the current scale unit; the picture is used at its natural size.
    void drawPicture(const QImage &picture, float x, float y, float w, float h, float sx,
                      float sy, float sw, float sh);
    // A one-pixel solid line in the given colour, both end points included.
    void drawLine(float x1, float y1, float x2, float y2, std::int32_t color);

    // The order in which screen readers read the window's controls, where it differs from
    // the stacking order; controls not listed follow in stacking order.
    void setReadingOrder(const QList<QWidget *> &controls);
    QList<QWidget *> readingOrder() const;


    MouseHandler onMouseDown;
    MouseHandler onMouseMove;
    MouseHandler onMouseUp;
    // The window manager or desktop asked the window to close.
    std::function<void()> onCloseRequest;

    // Whether the window's class has unloaded it; its handlers and those of its controls no
    // longer run (see runHandler), although its widgets may still be about.
    bool isUnloaded() const override { return m_unloaded; }
    void markUnloaded() { m_unloaded = true; }

    // Unit conversions for this window's current scale mode.
    float toPixels(float value) const;
    float fromPixels(float value) const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPainter &painter();
    void endDrawing();
    void place();

    QImage m_surface;
    std::unique_ptr<QPainter> m_painter;
    QRect m_dirty;
    std::int32_t m_backColor;
    ScaleMode m_scaleMode = ScaleMode::Twips;
    StartPosition m_startPosition = StartPosition::SystemDefault;
    QPoint m_startPixels;
    bool m_placed = false;
    bool m_unloaded = false;
    QList<QPointer<QWidget>> m_readingOrder;
    QString m_accessibleName;
    QString m_accessibleDescription;
};

// Takes a mouse event that a control of `window` received, and runs the handler (if any) with
// the event's arguments: in the window's unit, relative to the control. `pressOrRelease` tells
// a press or release from a move. (The window's own events are placed from the pointer's
// position on the screen; see Form.cpp.)
void deliverMouse(const MouseHandler &handler, QMouseEvent *event, const Form *window,
                  bool pressOrRelease);

} // namespace runtime
