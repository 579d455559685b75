#include "Form.h"

#include "Colors.h"
#include "FormAccessible_p.h"
#include "RuntimeError.h"
#include "X11Window_p.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>

#include <cmath>

namespace runtime {

namespace {

std::int16_t buttonMask(Qt::MouseButtons buttons)
{
    std::int16_t mask = 0;
    if (buttons & Qt::LeftButton) mask |= LeftButton;
    if (buttons & Qt::RightButton) mask |= RightButton;
    if (buttons & Qt::MiddleButton) mask |= MiddleButton;
    return mask;
}

std::int16_t shiftMask(Qt::KeyboardModifiers modifiers)
{
    std::int16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= 1;
    if (modifiers & Qt::ControlModifier) mask |= 2;
    if (modifiers & Qt::AltModifier) mask |= 4;
    return mask;
}

// Qt's view of the held buttons lags behind: a press that comes with a change of position is
// handed over after a move made with the buttons held before it. While Qt knows of a held
// button, the X server's state adds the ones still on their way; with none held, a move stays
// a plain move (the press it precedes has not set the press point yet).
Qt::MouseButtons heldButtons(const QMouseEvent *event, const Form *window)
{
    const Qt::MouseButtons known = event->buttons();
    return known == Qt::NoButton ? known : known | heldPointerButtons(window);
}

MouseArgs mouseArgs(const QMouseEvent *event, const Form *window, bool pressOrRelease, QPointF position)
{
    MouseArgs args;
    // A press or release names the button that changed; a move, all buttons held.
    args.Button = buttonMask(pressOrRelease ? Qt::MouseButtons(event->button()) : heldButtons(event, window));
    args.Shift = shiftMask(event->modifiers());
    args.X = window->fromPixels(float(position.x()));
    args.Y = window->fromPixels(float(position.y()));
    return args;
}

void deliverMouseAt(const MouseHandler &handler, QMouseEvent *event, const Form *window,
                    bool pressOrRelease, QPointF position)
{
    event->accept();
    if (!handler)
        return;
    const MouseArgs args = mouseArgs(event, window, pressOrRelease, position);
    runHandler(window, [&] { handler(args); });
}

// The pointer relative to where the window has been moved to. The event's own position is
// reckoned by the X server from where the window manager has put the window so far: during a
// quick drag that lags behind the moves already asked for, and a handler that moves the
// window by it would count a step again. The pointer's place on the screen does not lag.
QPointF positionInMovedWindow(const QMouseEvent *event, const Form *window)
{
    return event->globalPosition() - QPointF(window->pos());
}

} // namespace

void deliverMouse(const MouseHandler &handler, QMouseEvent *event, const Form *window,
                  bool pressOrRelease)
{
    deliverMouseAt(handler, event, window, pressOrRelease, event->position());
}

Form::Form(int clientWidthTwips, int clientHeightTwips)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_backColor(SystemButtonFace)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(pixels(clientWidthTwips), pixels(clientHeightTwips));
    m_surface = QImage(size(), QImage::Format_RGB32);
    m_surface.fill(toQColor(m_backColor));
    installFormAccessible();
}

Form::~Form() = default;

void Form::setReadingOrder(const QList<QWidget *> &controls)
{
    m_readingOrder.clear();
    for (QWidget *control : controls)
        m_readingOrder.append(control);
}

QList<QWidget *> Form::readingOrder() const
{
    QList<QWidget *> controls;
    for (const QPointer<QWidget> &control : m_readingOrder)
        if (control)
            controls.append(control);
    return controls;
}

void Form::setBackColor(std::int32_t color)
{
    endDrawing();
    m_backColor = color;
    m_surface.fill(toQColor(color));
    update();
}

void Form::setPicture(const QImage &picture)
{
    QPainter &p = painter();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, picture);
    m_dirty = m_surface.rect();
    endDrawing();
}

void Form::setStartPosition(StartPosition position, int leftTwips, int topTwips)
{
    m_startPosition = position;
    m_startPixels = QPoint(pixels(leftTwips), pixels(topTwips));
}

float Form::toPixels(float value) const
{
    return m_scaleMode == ScaleMode::Twips ? value / TwipsPerPixel : value;
}

float Form::fromPixels(float value) const
{
    return m_scaleMode == ScaleMode::Twips ? value * TwipsPerPixel : value;
}

float Form::left() const { return float(x() * TwipsPerPixel); }
float Form::top() const { return float(y() * TwipsPerPixel); }

namespace {
int twipsToScreenPixels(float value)
{
    if (!std::isfinite(value))
        throw overflowError();
    const double pixelsValue = std::nearbyint(double(value) / TwipsPerPixel);
    if (std::fabs(pixelsValue) > 1e7)
        throw overflowError();
    return int(pixelsValue);
}
} // namespace

void Form::setLeft(float twips) { move(twipsToScreenPixels(twips), y()); }
void Form::setTop(float twips) { move(x(), twipsToScreenPixels(twips)); }

QPainter &Form::painter()
{
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(&m_surface);
    return *m_painter;
}

void Form::endDrawing()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
    if (!m_dirty.isEmpty()) {
        update(m_dirty);
        m_dirty = QRect();
    }
}

void Form::drawPicture(const QImage &picture, float x, float y, float w, float h, float sx,
                        float sy, float sw, float sh)
{
    const QRect target(qRound(toPixels(x)), qRound(toPixels(y)), qRound(toPixels(w)),
                       qRound(toPixels(h)));
    const QRect source(qRound(toPixels(sx)), qRound(toPixels(sy)), qRound(toPixels(sw)),
                       qRound(toPixels(sh)));
    QPainter &p = painter();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Parts of the source rectangle beyond the picture leave the surface as it was.
    const QRect inside = source.intersected(picture.rect());
    if (!inside.isEmpty() && target.size() == source.size())
        p.drawImage(target.topLeft() + (inside.topLeft() - source.topLeft()), picture, inside);
    m_dirty |= target;
    endDrawing();
}

void Form::drawLine(float x1, float y1, float x2, float y2, std::int32_t color)
{
    const QPointF from(toPixels(x1), toPixels(y1));
    const QPointF to(toPixels(x2), toPixels(y2));
    QPainter &p = painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A cosmetic one-pixel pen with a square cap draws both end points.
    p.setPen(QPen(toQColor(color), 0, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(from, to);
    m_dirty |= QRectF(from, to).normalized().toAlignedRect().adjusted(-1, -1, 1, 1);
    // The painter stays open between lines; it is closed when the window paints.
    update(m_dirty.intersected(rect()));
}

void Form::place()
{
    if (m_placed)
        return;
    m_placed = true;
    switch (m_startPosition) {
    case StartPosition::Manual:
        move(m_startPixels);
        break;
    case StartPosition::CenterScreen:
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
        break;
    case StartPosition::SystemDefault:
        break; // the window manager places it
    }
}

void Form::showEvent(QShowEvent *event)
{
    place();
    // Skinned windows have no task-bar button; the state must be set before each mapping.
    setSkipTaskbar(this);
    QWidget::showEvent(event);
}

void Form::paintEvent(QPaintEvent *event)
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
        m_dirty = QRect();
    }
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : event->region())
        p.drawImage(r.topLeft(), m_surface, r);
}

void Form::mousePressEvent(QMouseEvent *event)
{
    deliverMouseAt(onMouseDown, event, this, true, positionInMovedWindow(event, this));
}

void Form::mouseMoveEvent(QMouseEvent *event)
{
    deliverMouseAt(onMouseMove, event, this, false, positionInMovedWindow(event, this));
}

void Form::mouseReleaseEvent(QMouseEvent *event)
{
    deliverMouseAt(onMouseUp, event, this, true, positionInMovedWindow(event, this));
}

void Form::closeEvent(QCloseEvent *event)
{
    // The registry decides what closing means; the widget itself is destroyed by it.
    event->ignore();
    if (onCloseRequest)
        runHandler(this, onCloseRequest);
}

} // namespace runtime
