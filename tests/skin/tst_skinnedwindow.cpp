// Dragging a skinned window by its background, as the guide window has it: the press point in
// twips, kept under the pointer by the left button alone, never from a hotspot, and rounded
// half to even.

#include "GuideWindow.h"
#include "TestApplication.h"

#include <QTest>

#include <cmath>

using guidewindow::Guide;

class TestSkinnedWindow : public QObject
{
    Q_OBJECT

private slots:
    void dragFollowsTheLeftButtonOnly();
    void moveWithoutPressGoesToThePointer();
    void pressPointRoundsHalfToEven_data();
    void pressPointRoundsHalfToEven();
};

void TestSkinnedWindow::dragFollowsTheLeftButtonOnly()
{
    Guide g;
    runtime::Form &w = g.window();
    w.move(100, 100);
    QWindow *h = g.handle();
    // The pointer lives on the screen; each event carries its place relative to the window
    // where the window is now, as the display server would send it.
    QPoint pointer = w.pos() + QPoint(300, 60);
    const auto local = [&] { return pointer - w.pos(); };

    // Left button: the press point stays under the pointer, Left and Top in twips.
    QTest::mousePress(h, Qt::LeftButton, {}, local());
    QCOMPARE(g.form().pressPoint().X, 4500);
    QCOMPARE(g.form().pressPoint().Y, 900);
    pointer += QPoint(30, 20);
    QTest::mouseMove(h, local());
    QCOMPARE(w.pos(), QPoint(130, 120));
    QCOMPARE(w.left(), 1950.f);
    QCOMPARE(w.top(), 1800.f);
    pointer += QPoint(-40, -25);
    QTest::mouseMove(h, local());
    QCOMPARE(w.pos(), QPoint(90, 95));
    QTest::mouseRelease(h, Qt::LeftButton, {}, local());
    QCOMPARE(w.pos(), QPoint(90, 95));

    // Right button: nothing moves, but the press point is replaced.
    pointer = w.pos() + QPoint(40, 30);
    QTest::mousePress(h, Qt::RightButton, {}, local());
    QCOMPARE(g.form().pressPoint().X, 600);
    QCOMPARE(g.form().pressPoint().Y, 450);
    pointer += QPoint(50, 40);
    QTest::mouseMove(h, local());
    QCOMPARE(w.pos(), QPoint(90, 95));
    QTest::mouseRelease(h, Qt::RightButton, {}, local());
    // A later move with the left button drags from the right button's press point.
    g.form().Form_MouseMove(runtime::LeftButton, 0, 750, 600);
    QCOMPARE(w.pos(), QPoint(100, 105));

    // Left and right held together: the window stays.
    pointer = w.pos() + QPoint(200, 40);
    QTest::mousePress(h, Qt::LeftButton, {}, local());
    QTest::mousePress(h, Qt::RightButton, {}, local());
    pointer += QPoint(60, 50);
    QTest::mouseMove(h, local());
    QCOMPARE(w.pos(), QPoint(100, 105));
    QTest::mouseRelease(h, Qt::RightButton, {}, local());
    QTest::mouseRelease(h, Qt::LeftButton, {}, local());

    // A press on a hotspot never starts a drag.
    pointer = w.pos() + QPoint(60, 120);
    QTest::mousePress(h, Qt::LeftButton, {}, local());
    pointer += QPoint(100, 100);
    QTest::mouseMove(h, local());
    QTest::mouseRelease(h, Qt::LeftButton, {}, local());
    QCOMPARE(w.pos(), QPoint(100, 105));
}

void TestSkinnedWindow::moveWithoutPressGoesToThePointer()
{
    Guide g;
    g.window().move(200, 150);
    QCOMPARE(g.form().pressPoint().X, 0);
    QCOMPARE(g.form().pressPoint().Y, 0);
    g.form().Form_MouseMove(runtime::LeftButton, 0, 450, 300);
    QCOMPARE(g.window().pos(), QPoint(230, 170));
    // No button, right, middle: no move.
    for (int button : {0, 2, 4, 3})
        g.form().Form_MouseMove(button, 0, 900, 900);
    QCOMPARE(g.window().pos(), QPoint(230, 170));
}

void TestSkinnedWindow::pressPointRoundsHalfToEven_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<int>("rounded");
    QTest::newRow("2.5") << 2.5f << 2;
    QTest::newRow("3.5") << 3.5f << 4;
    QTest::newRow("-2.5") << -2.5f << -2;
    QTest::newRow("7.49") << 7.49f << 7;
    QTest::newRow("7.51") << 7.51f << 8;
}

void TestSkinnedWindow::pressPointRoundsHalfToEven()
{
    QFETCH(float, x);
    QFETCH(int, rounded);
    Guide g;
    g.form().Form_MouseDown(runtime::RightButton, 0, x, x + 1.0f);
    QCOMPARE(g.form().pressPoint().X, rounded);
    QCOMPARE(g.form().pressPoint().Y, int(std::nearbyint(x + 1.0f)));
}

WUXIA_TEST_MAIN(TestSkinnedWindow)
#include "tst_skinnedwindow.moc"
