#include "FormAccessible_p.h"

#include "AccessibleFactory.h"
#include "Form.h"

#include <QAccessibleWidget>

namespace runtime {

namespace {

// A window is a frame named by its accessible name, which the windows give from the title
// painted on their skin (the window title stays for the desktop). Hidden controls (the
// skinned windows' command buttons and picture holders, the pane not shown) are left out:
// nobody can see or reach them.
class FormAccessible : public QAccessibleWidget
{
public:
    explicit FormAccessible(Form *form) : QAccessibleWidget(form, QAccessible::Window) {}

    QString text(QAccessible::Text t) const override
    {
        const auto *form = static_cast<const Form *>(widget());
        if (t == QAccessible::Name)
            return form->accessibleName();
        if (t == QAccessible::Description)
            return form->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(shownControls().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> controls = shownControls();
        if (index < 0 || index >= controls.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(controls.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(shownControls().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QList<QWidget *> shownControls() const
    {
        const auto *form = static_cast<const Form *>(widget());
        QList<QWidget *> controls;
        const auto add = [&](QWidget *control) {
            if (control && control->parentWidget() == form && !control->isWindow()
                && !control->isHidden() && !controls.contains(control))
                controls.append(control);
        };
        for (QWidget *control : form->readingOrder())
            add(control);
        for (QObject *child : form->children())
            add(qobject_cast<QWidget *>(child));
        return controls;
    }
};

} // namespace

void installFormAccessible() { useAccessible<Form, FormAccessible>(); }

} // namespace runtime
