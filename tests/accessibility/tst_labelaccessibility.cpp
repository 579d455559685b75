// What screen readers and UI automation find of a label: a hotspot is a button named by the
// caption painted under it, whose press action answers at once and runs the click right
// after as an event handler; a label with a caption is static text; neither takes the
// keyboard focus.

#include "TestApplication.h"

#include "runtime/Form.h"
#include "controls/Label.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

namespace {

QAccessibleActionInterface *actions(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->actionInterface() : nullptr;
}

} // namespace

class TestLabelAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void hotspotIsANamedButton();
    void pressRunsTheClickAsAHandler();
    void pressMayUnloadTheWindow();
    void captionIsStaticText();
};

void TestLabelAccessibility::hotspotIsANamedButton()
{
    runtime::Form form(3000, 3000);
    auto *hotspot = new controls::Label(&form, {150, 150, 1200, 375});
    hotspot->setAccessibleName(QStringLiteral("官方攻略"));
    form.show();

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(hotspot);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("官方攻略"));
    QVERIFY(!iface->state().focusable);
    QVERIFY(!iface->state().invisible);
    QCOMPARE(iface->rect(), QRect(hotspot->mapToGlobal(QPoint(0, 0)), QSize(80, 25)));
    QCOMPARE(iface->parent()->object(), &form);
    QVERIFY(iface->actionInterface());
    QCOMPARE(iface->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});

    // The name is for assistive technology only: nothing is painted over the skin.
    QImage painted(hotspot->size(), QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    hotspot->render(&painted, {}, {}, QWidget::RenderFlags());
    QImage empty(hotspot->size(), QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    QCOMPARE(painted, empty);
}

void TestLabelAccessibility::pressRunsTheClickAsAHandler()
{
    auto *app = runtime::Application::current();
    runtime::Form form(3000, 3000);
    auto *hotspot = new controls::Label(&form, {0, 0, 375, 375});
    QStringList seen;
    hotspot->onMouseDown = [&](const runtime::MouseArgs &) { seen << QStringLiteral("down"); };
    hotspot->onClick = [&] { seen << (app->isInHandler() ? "click in handler" : "click"); };
    app->setAfterHandler([&] { seen << QStringLiteral("after"); });

    actions(hotspot)->doAction(QAccessibleActionInterface::pressAction());
    // The press has answered before the click runs: a click may wait in a modal box.
    QVERIFY(seen.isEmpty());
    QTRY_COMPARE(seen, (QStringList{"click in handler", "after"}));
    app->setAfterHandler({});

    // Other actions, and a hotspot with nothing to do on a click, do nothing.
    seen.clear();
    actions(hotspot)->doAction(QAccessibleActionInterface::setFocusAction());
    auto *idle = new controls::Label(&form, {375, 0, 375, 375});
    actions(idle)->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    QVERIFY(seen.isEmpty());

    // A label gone before its click was due takes the click with it.
    auto *gone = new controls::Label(&form, {750, 0, 375, 375});
    gone->onClick = [&] { seen << QStringLiteral("click of a deleted label"); };
    actions(gone)->doAction(QAccessibleActionInterface::pressAction());
    delete gone;
    QCoreApplication::processEvents();
    QVERIFY(seen.isEmpty());
}

void TestLabelAccessibility::pressMayUnloadTheWindow()
{
    QPointer<runtime::Form> form = new runtime::Form(3000, 3000);
    auto *close = new controls::Label(form, {0, 0, 375, 375});
    QString said = QStringLiteral("before");
    close->onClick = [&said, form] {
        delete form.data();
        said = QStringLiteral("closed");
    };
    actions(close)->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(form.isNull());
    QCOMPARE(said, QStringLiteral("closed"));
}

void TestLabelAccessibility::captionIsStaticText()
{
    runtime::Form form(3000, 3000);
    auto *label = new controls::Label(&form, {0, 0, 1500, 375});
    label->setCaption(QStringLiteral("正在播放"));
    label->onClick = [] { QFAIL("a caption has no press action"); };

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("正在播放"));
    QVERIFY(!iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

WUXIA_TEST_MAIN(TestLabelAccessibility)
#include "tst_labelaccessibility.moc"
