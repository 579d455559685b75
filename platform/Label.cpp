#include "Label.h"

#include "Application.h"
#include "Colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

Label::Label(Form *window, TwipsRect rect, std::int16_t index)
    : QWidget(window), m_window(window), m_rect(rect), m_index(index)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    // Transparent: the window's surface shows through wherever nothing is drawn.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void Label::setCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void Label::setForeColor(std::int32_t color)
{
    m_foreColor = toQColor(color);
    update();
}

void Label::paintEvent(QPaintEvent *)
{
    if (m_caption.isEmpty())
        return;
    QPainter p(this);
    p.setPen(m_foreColor);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_caption);
}

void Label::dispatch(const std::function<void(const MouseArgs &)> &handler, QMouseEvent *event,
                     bool pressOrRelease)
{
    event->accept();
    if (!handler)
        return;
    const MouseArgs args = mouseArgs(event, m_window, event->position(), pressOrRelease);
    runHandler([&] { handler(args); });
}

void Label::mousePressEvent(QMouseEvent *event) { dispatch(onMouseDown, event, true); }
void Label::mouseMoveEvent(QMouseEvent *event) { dispatch(onMouseMove, event, false); }

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    dispatch(onMouseUp, event, true);
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && inside && onClick)
        runHandler(onClick);
}

} // namespace platform
