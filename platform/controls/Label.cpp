#include "Label.h"

#include "runtime/AccessibleFactory.h"
#include "runtime/Colors.h"
#include "runtime/HandlerGate.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace controls {

namespace {

class LabelAccessible : public QAccessibleWidget
{
public:
    explicit LabelAccessible(Label *label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override
    {
        return label()->isHotspot() ? QAccessible::Button : QAccessible::StaticText;
    }

    // A caption names the control it labels.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override
    {
        auto found = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) && label()->buddy())
            found.append({QAccessible::queryAccessibleInterface(label()->buddy()), QAccessible::Labelled});
        return found;
    }

    QStringList actionNames() const override
    {
        if (label()->isHotspot())
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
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
                    runtime::runHandler(label, click);
            },
            Qt::QueuedConnection);
    }

private:
    Label *label() const { return static_cast<Label *>(widget()); }
};

} // namespace

Label::Label(runtime::Form *window, runtime::TwipsRect rect, std::int16_t index)
    : QLabel(window), m_window(window), m_rect(rect), m_index(index)
{
    setTextFormat(Qt::PlainText);
    setGeometry(runtime::pixelRect(rect));
    // Transparent: the window's surface shows through wherever nothing is drawn.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    runtime::useAccessible<Label, LabelAccessible>();
}

void Label::setCaption(const QString &caption)
{
    // QLabel's text also names its buddy for screen readers.
    setText(caption);
    setAccessibleName(caption);
}

void Label::setForeColor(std::int32_t color)
{
    m_foreColor = runtime::toQColor(color);
    update();
}

void Label::setKeyboardReachable()
{
    setFocusPolicy(Qt::TabFocus);
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (isHotspot()) {
        if (hasFocus()) {
            const int w = FocusFrameWidth;
            const QColor highlight = palette().color(QPalette::Highlight);
            const QRect r = rect();
            p.fillRect(r.x(), r.y(), r.width(), w, highlight);
            p.fillRect(r.x(), r.bottom() - w + 1, r.width(), w, highlight);
            p.fillRect(r.x(), r.y() + w, w, r.height() - 2 * w, highlight);
            p.fillRect(r.right() - w + 1, r.y() + w, w, r.height() - 2 * w, highlight);
        }
        return;
    }
    p.setPen(m_foreColor);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

void Label::mousePressEvent(QMouseEvent *event)
{
    runtime::deliverMouse(onMouseDown, event, m_window, true);
}

void Label::mouseMoveEvent(QMouseEvent *event)
{
    runtime::deliverMouse(onMouseMove, event, m_window, false);
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    runtime::deliverMouse(onMouseUp, event, m_window, true);
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && inside && onClick)
        runtime::runHandler(this, onClick);
}

void Label::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!isHotspot() || focusPolicy() == Qt::NoFocus || !plain)
        return QLabel::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A key held down presses once.
        if (!event->isAutoRepeat() && onClick)
            runtime::runHandler(this, std::function<void()>(onClick));
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Label *next = neighbour(event->key()))
            next->setFocus(Qt::TabFocusReason);
        return;
    default:
        return QLabel::keyPressEvent(event);
    }
}

// The nearest keyboard-reachable hotspot in the key's direction, whose centre lies beyond
// this one's. The gap between the two across the direction (none where they overlap) counts
// double, so a button in line wins over a nearer one off to the side; from the top of a column
// Up still reaches the title bar.
Label *Label::neighbour(int key) const
{
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const int sign = (key == Qt::Key_Left || key == Qt::Key_Up) ? -1 : 1;
    const QRect from = geometry();
    Label *best = nullptr;
    int bestCost = 0;
    for (Label *other : m_window->findChildren<Label *>(Qt::FindDirectChildrenOnly)) {
        if (other == this || !other->isHotspot() || other->focusPolicy() == Qt::NoFocus
            || !other->isVisible())
            continue;
        const QRect to = other->geometry();
        const QPoint d = to.center() - from.center();
        const int along = sign * (horizontal ? d.x() : d.y());
        const int gap = horizontal
            ? std::max({0, to.top() - from.bottom(), from.top() - to.bottom()})
            : std::max({0, to.left() - from.right(), from.left() - to.right()});
        if (along <= 0)
            continue;
        const int cost = along + 2 * gap;
        if (!best || cost < bestCost) {
            best = other;
            bestCost = cost;
        }
    }
    return best;
}

void Label::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    update();
}

void Label::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    update();
}

} // namespace controls
