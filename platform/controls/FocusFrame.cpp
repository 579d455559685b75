/*
 * Draws a highlight-coloured frame over a control while it holds the focus. An event filter on the
 * control calls follow on focus changes and resizes; follow sizes the frame to the control, masks
 * it down to its edge, shows it only with focus, and raises it over the control's other children.
 */
#include "FocusFrame_p.h"

#include <QEvent>
#include <QPainter>

namespace controls {

FocusFrame::FocusFrame(QWidget *control) : QWidget(control), m_control(control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    follow();
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Covers the control, in front of its scroll bars and its view, drawn only along the edge.
void FocusFrame::follow()
{
    const QRect area = m_control->rect();
    setGeometry(area);
    // For a 100×30 control the inner 96×26 is cut away, leaving a ring Width pixels wide, so
    // paintEvent's full fill shows only there.
    setMask(QRegion(area).subtracted(QRegion(area.adjusted(Width, Width, -Width, -Width))));
    setVisible(m_control->hasFocus());
    raise();
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight));
}

} // namespace controls
