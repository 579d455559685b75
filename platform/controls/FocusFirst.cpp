#include "FocusFirst_p.h"

#include <QAccessible>
#include <QEvent>
#include <QLineEdit>

namespace controls {

namespace {

class FocusFirst : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt reports the focus itself once the box has handled its focus event; the box is
        // already the focus widget when the event comes.
        if (event->type() == QEvent::FocusIn) {
            QAccessibleEvent focus(watched, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        return false;
    }
};

} // namespace

void sayFocusFirst(QLineEdit *box)
{
    box->installEventFilter(new FocusFirst(box));
}

} // namespace controls
