#include "Label.h"

#include "runtime/AccessibleFactory.h"
#include "runtime/Application.h"
#include "runtime/Colors.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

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

void Label::paintEvent(QPaintEvent *)
{
    if (isHotspot())
        return;
    QPainter p(this);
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

} // namespace controls
