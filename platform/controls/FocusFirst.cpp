#include "FocusFirst_p.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace controls {

namespace {

bool selectsItsText(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason;
}

// The box takes a keyboard focus as a plain one, which moves neither its caret nor its
// selection, and selects its text as the keyboard focus does once Qt has reported the focus
// (right after the focus event, before any further input is handled).
class FocusFirst : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn
            || !selectsItsText(static_cast<QFocusEvent *>(event)->reason()))
            return false;
        auto *box = static_cast<QLineEdit *>(watched);
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(box, &plain);
        QTimer::singleShot(0, box, [box] {
            if (box->hasFocus() && !box->hasSelectedText())
                box->selectAll();
        });
        return true;
    }
};

} // namespace

void sayFocusFirst(QLineEdit *box)
{
    box->installEventFilter(new FocusFirst(box));
}

} // namespace controls
