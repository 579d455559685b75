// Where a window's mouse events say the pointer is. The display server reckons an event's
// position in the window from where the window manager has put the window so far, which lags
// behind a move the program has just asked for; the window's own handlers get the pointer
// relative to where the window was moved to, so a drag never counts a step twice. A control's
// events stay relative to the control.

#include "TestApplication.h"

#include "controls/Label.h"
#include "runtime/Form.h"

#include <QMouseEvent>

class TestFormMouse : public QObject
{
    Q_OBJECT

private slots:
    void windowEventsAreReckonedFromTheMovedWindow_data();
    void windowEventsAreReckonedFromTheMovedWindow();
    void controlEventsStayRelativeToTheControl();
};

namespace {

// An event as the display server sends it while it still has the window at `staleWindow`.
QMouseEvent pointerEvent(QEvent::Type type, QPoint onScreen, QPoint staleWindow, Qt::MouseButtons held)
{
    const QPointF local = onScreen - staleWindow;
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, local, local, QPointF(onScreen), changed, held, Qt::NoModifier);
}

} // namespace

void TestFormMouse::windowEventsAreReckonedFromTheMovedWindow_data()
{
    QTest::addColumn<QPoint>("movedTo");     // where the program moved the window
    QTest::addColumn<QPoint>("staleWindow"); // where the display server still has it
    QTest::addColumn<QPoint>("pointer");     // on the screen
    QTest::newRow("settled") << QPoint(100, 100) << QPoint(100, 100) << QPoint(400, 160);
    QTest::newRow("a step behind") << QPoint(120, 120) << QPoint(100, 100) << QPoint(440, 200);
    QTest::newRow("behind, off the screen's left") << QPoint(-40, 10) << QPoint(5, 30) << QPoint(3, 50);
}

void TestFormMouse::windowEventsAreReckonedFromTheMovedWindow()
{
    QFETCH(QPoint, movedTo);
    QFETCH(QPoint, staleWindow);
    QFETCH(QPoint, pointer);
    runtime::Form window(6000, 4500);
    window.move(movedTo);
    QList<QPair<QEvent::Type, runtime::MouseArgs>> seen;
    window.onMouseDown = [&](const runtime::MouseArgs &a) { seen.append({QEvent::MouseButtonPress, a}); };
    window.onMouseMove = [&](const runtime::MouseArgs &a) { seen.append({QEvent::MouseMove, a}); };
    window.onMouseUp = [&](const runtime::MouseArgs &a) { seen.append({QEvent::MouseButtonRelease, a}); };

    for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                              std::pair{QEvent::MouseMove, Qt::MouseButtons(Qt::LeftButton)},
                              std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons()}}) {
        QMouseEvent event = pointerEvent(type, pointer, staleWindow, held);
        QApplication::sendEvent(&window, &event);
    }
    QCOMPARE(seen.size(), 3);
    for (const auto &[type, args] : seen) {
        Q_UNUSED(type);
        QCOMPARE(args.X, float((pointer.x() - movedTo.x()) * 15));
        QCOMPARE(args.Y, float((pointer.y() - movedTo.y()) * 15));
        QCOMPARE(args.Button, std::int16_t(runtime::LeftButton)); // held on a move, changed otherwise
    }
}

void TestFormMouse::controlEventsStayRelativeToTheControl()
{
    runtime::Form window(6000, 4500);
    window.move(120, 120);
    controls::Label label(&window, {1500, 750, 1500, 750});
    runtime::MouseArgs seen;
    label.onMouseDown = [&](const runtime::MouseArgs &a) { seen = a; };
    // The control's position in its window does not lag, whatever the window's does.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(7, 9), QPointF(7, 9), QPointF(300, 300),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &event);
    QCOMPARE(seen.X, 105.f);
    QCOMPARE(seen.Y, 135.f);
}

WUXIA_TEST_MAIN(TestFormMouse)
#include "tst_formmouse.moc"
