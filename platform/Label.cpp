/*
 * Draws a transparent, word-wrapped caption and passes mouse presses, moves and releases to the
 * matching handlers; a left release inside the label also runs onClick. A factory, installed once
 * per process, gives each Label an accessible interface. It reports the label as a button with a
 * press action when isHotspot() holds, and as static text otherwise. That press queues onClick
 * rather than running it inside the accessibility call.
 */
#include "Label.h"

#include "Application.h"
#include "Colors.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

namespace {

class LabelAccessible : public QAccessibleWidget
{
public:
    explicit LabelAccessible(Label *label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override
    {
        return label()->isHotspot() ? QAccessible::Button : QAccessible::StaticText;
    }

    QStringList actionNames() const override
    {
        if (label()->isHotspot())
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // Any other action, or any action on a label that is not a hotspot, goes to the plain
        // widget behaviour.
        if (!label()->isHotspot() || actionName != pressAction())
            return QAccessibleWidget::doAction(actionName);
        // The press answers at once and the click runs right after, on the window's thread:
        // a click that opens a modal message box must not hold the client's call open.
        QMetaObject::invokeMethod(
            label(),
            [label = label()] {
                // A copy: the click may unload the window, and the label with it.
                const std::function<void()> click = label->onClick;
                if (click)
                    runHandler(click);
            },
            Qt::QueuedConnection);
    }

private:
    Label *label() const { return static_cast<Label *>(widget()); }
};

QAccessibleInterface *labelAccessibleFactory(const QString &, QObject *object)
{
    // Only Label objects get this interface; returning null lets Qt choose its usual interface for
    // other objects.
    if (auto *label = qobject_cast<Label *>(object))
        return new LabelAccessible(label);
    return nullptr;
}

} // namespace

Label::Label(Form *window, TwipsRect rect, std::int16_t index)
    : QWidget(window), m_window(window), m_rect(rect), m_index(index)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    // Transparent: the window's surface shows through wherever nothing is drawn.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // The static initializer runs only on the first construction, so the factory is installed once
    // however many labels are made.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(labelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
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
    // The event is accepted even when there is no handler, so it does not propagate to the window
    // beneath.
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
    // A release dragged outside the label, for example pressed inside and released past its right
    // edge, runs MouseUp but no click.
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && inside && onClick)
        runHandler(onClick);
}

} // namespace platform
