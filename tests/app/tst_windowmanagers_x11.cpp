// The real program under the window manager that WUXIA_WINDOW_MANAGER names (openbox when
// unset); CTest runs it once under each desktop's manager. Whatever the manager, the windows
// must behave alike: the intro centred and deaf to close requests, no frames and no task-bar
// entries, a quick drag that follows the pointer to the pixel, the player at 71, 77, message
// boxes over the window that raised them and the focus back on it after, Alt+F4 closing the
// player and then the program.

#include "ProgramWindows.h"
#include "Waits.h"
#include "X11Session.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

using namespace programwindows;

constexpr QRect kPlayer(QPoint(71, 77), kPlayerSize);
constexpr QPoint kGuideBackground(300, 60);  // beside the title logo, over no control
constexpr QPoint kPlayerBackground(250, 8);  // the title strip
constexpr QPoint kMinimiseHotspot(532, 16);

} // namespace

class TestWindowManagersX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void introIsCentredAndDeafToCloseRequests();
    void guideHasNoFrameAndNoTaskbarEntry();
    void quickDragOfTheGuideFollowsThePointer();
    void guideMessageBoxSitsOverItAndGivesTheFocusBack();
    void playerOpensAt71And77WithNoFrame();
    void playerMessageBoxSitsOverItAndGivesTheFocusBack();
    void quickDragOfThePlayerFollowsThePointer();
    void altF4ClosesThePlayerThenTheProgram();

private:
    QString property(const QString &window, const char *name) const
    {
        return QString::fromUtf8(m_x->run(QStringLiteral("xprop"), {"-id", window, QString::fromLatin1(name)}));
    }
    QString focused() const
    {
        return QString::fromLatin1(m_x->run(QStringLiteral("xdotool"), {"getwindowfocus", "-f"})).trimmed();
    }
    void xdotool(const QStringList &arguments) const { m_x->run(QStringLiteral("xdotool"), arguments); }
    void verifyBare(const QString &window);
    void verifyQuickDrags(const QString &window, QPoint background);
    void verifyMessageBox(const QString &owner, const QString &title, const QStringList &raiseKeys,
                          QPoint raiseClick);
    QRect settledGeometry(const QString &window) const;

    QString m_manager;
    QTemporaryDir m_home;
    std::unique_ptr<X11Session> m_x;
    QProcess m_program;
    QString m_guide;
    QString m_player;
};

void TestWindowManagersX11::initTestCase()
{
    m_manager = qEnvironmentVariable("WUXIA_WINDOW_MANAGER", QStringLiteral("openbox"));
    qInfo("window manager: %s", qPrintable(m_manager));
    QVERIFY(m_home.isValid());
    m_x = std::make_unique<X11Session>(m_manager);
    QVERIFY2(m_x->isRunning(), "Xvfb did not start");
    QVERIFY2(m_x->hasWindowManager(), qPrintable(m_manager + " did not take over the screen"));
    // No sound server: play in the player answers with a message box.
    QVERIFY(m_x->startProgram(m_program, QString::fromUtf8(WUXIA_PROGRAM), m_home.path()));
}

void TestWindowManagersX11::cleanupTestCase()
{
    X11Session::stopProcess(m_program);
    m_x.reset();
}

// No decoration around the window (its frame, if any, is the window's own place and size; the
// frame extents, where announced, are nothing), and no task-bar entry for it.
void TestWindowManagersX11::verifyBare(const QString &window)
{
    QCOMPARE(m_x->frameGeometry(window), m_x->geometry(window));
    const QString extents = property(window, "_NET_FRAME_EXTENTS");
    QVERIFY2(!extents.contains(QLatin1Char('=')) || extents.contains(QStringLiteral("= 0, 0, 0, 0")),
             qPrintable(extents));
    const QString state = property(window, "_NET_WM_STATE");
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
}

// The window's place once it has stood still for a while (moves may still be on their way).
QRect TestWindowManagersX11::settledGeometry(const QString &window) const
{
    QRect last = m_x->geometry(window);
    int unchanged = 0;
    QElapsedTimer clock;
    clock.start();
    while (unchanged < 6 && clock.elapsed() < 10000) {
        QThread::msleep(50);
        const QRect now = m_x->geometry(window);
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
    return last;
}

// A press on the background, two quick steps of the pointer and the release, in one burst
// as a quick hand gives them: the window ends where the pointer took it, to the pixel.
void TestWindowManagersX11::verifyQuickDrags(const QString &window, QPoint background)
{
    // Steps that keep the window wholly on the screen, where every manager lets it go.
    for (const QPoint step : {QPoint(20, 20), QPoint(-20, -20), QPoint(30, 10)}) {
        const QRect before = settledGeometry(window);
        const QPoint p = before.topLeft() + background;
        const auto at = [](QPoint q) { return QStringList{QString::number(q.x()), QString::number(q.y())}; };
        xdotool(QStringList{"mousemove"} + at(p) + QStringList{"mousedown", "1", "mousemove"} + at(p + step)
                + QStringList{"mousemove"} + at(p + 2 * step) + QStringList{"mouseup", "1"});
        QCOMPARE(settledGeometry(window), before.translated(2 * step));
    }
}

// The box that `raiseKeys` or a click at `raiseClick` in the owner brings up: over its owner,
// with the focus; Enter closes it and the focus goes back to the owner.
void TestWindowManagersX11::verifyMessageBox(const QString &owner, const QString &title,
                                             const QStringList &raiseKeys, QPoint raiseClick)
{
    QVERIFY2(waits::until([&] { return focused() == owner; }), "the owner does not have the focus");
    const QRect ownerRect = m_x->geometry(owner);
    if (raiseKeys.isEmpty())
        m_x->clickAt(ownerRect.topLeft() + raiseClick);
    else
        xdotool(QStringList{"key"} + raiseKeys);
    QString box;
    QVERIFY2(waits::until([&] {
                 const QStringList shown = QString::fromUtf8(m_x->run(QStringLiteral("xdotool"),
                                                                      {"search", "--onlyvisible", "--name", title}))
                                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                 for (const QString &id : shown)
                     if (id != owner)
                         box = id;
                 return !box.isEmpty();
             }),
             "the message box did not appear");
    QVERIFY2(waits::until([&] { return focused() == box; }), "the box did not get the focus");
    const QRect boxRect = m_x->geometry(box);
    QVERIFY2(ownerRect.contains(boxRect.center()),
             qPrintable(QStringLiteral("box %1,%2 %3x%4 not over its owner")
                            .arg(boxRect.x()).arg(boxRect.y()).arg(boxRect.width()).arg(boxRect.height())));
    verifyBare(owner); // still bare after the box
    if (QTest::currentTestFailed())
        return;
    xdotool({"key", "Return"});
    QVERIFY2(waits::until([&] { return !m_x->isViewable(box); }), "Enter did not close the box");
    QVERIFY2(waits::until([&] { return focused() == owner; }), "the focus did not go back to the owner");
    QCOMPARE(m_program.state(), QProcess::Running);
}

void TestWindowManagersX11::introIsCentredAndDeafToCloseRequests()
{
    const QString intro = m_x->findWindow(kGuideTitle, kIntroSize, 30000, {}, &m_program);
    QVERIFY2(!intro.isEmpty(), "the intro did not appear");
    // Centred on the 1024 x 768 screen.
    QCOMPARE(m_x->geometry(intro), QRect(QPoint(436, 332), kIntroSize));
    verifyBare(intro);
    if (QTest::currentTestFailed())
        return;
    // Asked again and again, by a task bar and by Alt+F4, while the rays sweep.
    int askedWhileShown = 0;
    int altF4WhileFocused = 0;
    QElapsedTimer clock;
    clock.start();
    while (m_x->isViewable(intro) && clock.elapsed() < 30000) {
        QVERIFY(m_x->requestClose(intro));
        if (focused() == intro) {
            xdotool({"key", "alt+F4"});
            ++altF4WhileFocused;
        }
        ++askedWhileShown;
        QThread::msleep(20);
    }
    qInfo("asked %d times, %d of them also by Alt+F4", askedWhileShown, altF4WhileFocused);
    QVERIFY(askedWhileShown > 0);
    QVERIFY2(altF4WhileFocused > 0, "the intro never had the focus for Alt+F4");
    m_guide = m_x->findWindow(kGuideTitle, kGuideSize, 30000, {}, &m_program);
    QVERIFY2(!m_guide.isEmpty(), "the guide window did not follow the intro");
    QCOMPARE(m_program.state(), QProcess::Running);
}

void TestWindowManagersX11::guideHasNoFrameAndNoTaskbarEntry()
{
    QVERIFY(!m_guide.isEmpty());
    // Where the manager puts a window that asks for no place differs between managers.
    const QRect placed = m_x->geometry(m_guide);
    qInfo("%s placed the guide at %d,%d; %s", qPrintable(m_manager), placed.x(), placed.y(),
          qPrintable(property(m_guide, "_NET_FRAME_EXTENTS").trimmed()));
    verifyBare(m_guide);
}

void TestWindowManagersX11::quickDragOfTheGuideFollowsThePointer()
{
    QVERIFY(!m_guide.isEmpty());
    verifyQuickDrags(m_guide, kGuideBackground);
}

void TestWindowManagersX11::guideMessageBoxSitsOverItAndGivesTheFocusBack()
{
    QVERIFY(!m_guide.isEmpty());
    verifyMessageBox(m_guide, QStringLiteral("^注意$"), {}, kMinimiseHotspot);
}

void TestWindowManagersX11::playerOpensAt71And77WithNoFrame()
{
    QVERIFY(!m_guide.isEmpty());
    m_x->clickAt(m_x->geometry(m_guide).topLeft() + kPlayerHotspotInGuide);
    m_player = m_x->findWindow(kPlayerTitle, kPlayer.size(), 15000, {}, &m_program);
    QVERIFY2(!m_player.isEmpty(), "the player window did not appear");
    QCOMPARE(m_x->geometry(m_player), kPlayer);
    verifyBare(m_player);
}

void TestWindowManagersX11::playerMessageBoxSitsOverItAndGivesTheFocusBack()
{
    QVERIFY(!m_player.isEmpty());
    verifyMessageBox(m_player, kPlayerTitle, {"alt+p"}, {});
}

void TestWindowManagersX11::quickDragOfThePlayerFollowsThePointer()
{
    QVERIFY(!m_player.isEmpty());
    verifyQuickDrags(m_player, kPlayerBackground);
}

void TestWindowManagersX11::altF4ClosesThePlayerThenTheProgram()
{
    QVERIFY(!m_player.isEmpty());
    QVERIFY2(waits::until([&] { return focused() == m_player; }), "the player does not have the focus");
    xdotool({"key", "alt+F4"});
    QVERIFY2(waits::until([&] { return !m_x->isViewable(m_player); }), "Alt+F4 did not close the player");
    QCOMPARE(m_program.state(), QProcess::Running);
    QVERIFY(m_x->isViewable(m_guide));

    QVERIFY2(waits::until([&] { return focused() == m_guide; }), "the guide did not get the focus back");
    xdotool({"key", "alt+F4"});
    QVERIFY2(m_program.waitForFinished(15000), "Alt+F4 did not end the program");
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWindowManagersX11)
#include "tst_windowmanagers_x11.moc"
