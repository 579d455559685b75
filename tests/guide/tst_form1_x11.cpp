// The real program on its own X server with a window manager: the guide window's size, that
// it has no frame and no task-bar entry, the pressed look on the screen, a drag by the
// background, the theme music reaching the desktop's MP3 handler, the minimise warning with a
// close button only, finding in the pane from the keyboard, the focus frame of the painted
// buttons from the keyboard alone, drops from another program refused on the pane, and the
// close hotspot ending the program. The desktop is private: its only MP3 handler is a script that keeps a copy of
// the file it is given.

#include "PrivateDesktop.h"
#include "Waits.h"
#include "X11Session.h"
#include "XdndSource.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

constexpr QSize kGuideSize(570, 378);
constexpr QRect kPane(296, 112, 209, 177);
constexpr QRect kSidesHotspot(24, 192, 89, 25);
constexpr QPoint kMusicHotspot(80, 276);
constexpr QRect kMusicButton(24, 264, 113, 25);
constexpr QRect kPlayerButton(32, 296, 185, 25);
// The topic buttons and their surroundings.
constexpr QRect kTopicColumn(0, 100, 240, 230);
constexpr QPoint kCloseHotspot(552, 12);
constexpr QPoint kMinimiseHotspot(532, 16);
// The walkthrough pane without its scroll bar and edge.
constexpr QRect kPaneText(300, 116, 186, 169);
constexpr QPoint kBackground(300, 60); // beside the title logo, over no control
constexpr qint64 kThemeMusicBytes = 2237336;

QImage face(const char *path)
{
    return QImage(QString::fromUtf8(path)).convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(), kGuideSize));
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return count;
}

} // namespace

class TestForm1X11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowHasNoFrameAndNoTaskbarEntry();
    void startsWithoutTheLibrariesOfLaterActions();
    void pressedLookOnScreen();
    void dragByTheBackground();
    void noDragWhileAnotherButtonIsHeld_data();
    void noDragWhileAnotherButtonIsHeld();
    void themeMusicReachesTheDesktopPlayer();
    void minimiseWarningHasACloseButtonOnly();
    void findingInThePaneFromTheKeyboard();
    void focusFrameOnlyFromTheKeyboard();
    void panesRefuseDropsFromOtherPrograms_data();
    void panesRefuseDropsFromOtherPrograms();
    void closeHotspotEndsTheProgram();

private:
    QByteArray tool(const QString &program, const QStringList &arguments) { return m_x->run(program, arguments); }
    QRect geometry() { return m_x->geometry(m_window); }
    QImage screen(const QRect &area) { return m_x->screen().copy(area); }
    void xdotool(const QStringList &arguments) { m_x->run(QStringLiteral("xdotool"), arguments); }
    QByteArray mappedFiles()
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_program.processId()));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }
    QPoint onScreen(QPoint inWindow) { return geometry().topLeft() + inWindow; }
    void pointerTo(QPoint inWindow) { m_x->moveTo(onScreen(inWindow)); }

    QTemporaryDir m_home;
    std::unique_ptr<X11Session> m_x;
    QProcess m_program;
    QString m_window;
};

void TestForm1X11::initTestCase()
{
    QVERIFY(m_home.isValid());
    const QDir home(m_home.path());

    // An X server on a free display, with openbox holding the root window before the program
    // maps its windows.
    m_x = std::make_unique<X11Session>(true);
    QVERIFY2(m_x->isRunning(), "Xvfb did not start");
    QVERIFY(m_x->hasWindowManager());

    // The private desktop: one MP3 handler, which copies what it is given to received.mp3.
    PrivateDesktop desktop;
    QVERIFY(desktop.create(home.path(),
                           "cp -- \"$1\" '" + home.filePath("received.part").toUtf8() + "' && mv -- '"
                               + home.filePath("received.part").toUtf8() + "' '"
                               + home.filePath("received.mp3").toUtf8() + "'"));

    QProcessEnvironment env = m_x->environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    desktop.applyTo(env);
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QString::fromUtf8(WUXIA_PROGRAM), {});
    QVERIFY(m_program.waitForStarted(5000));

    // The intro has the same title; the guide window is the one of the guide's size.
    m_window = m_x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 30000);
    QVERIFY2(!m_window.isEmpty(), "the guide window did not appear");
    // Painted: the screen shows the skin where no control lies.
    const QRect title(0, 0, 296, 100);
    QVERIFY2(waits::until([&] { return differingPixels(screen(geometry()).copy(title), face(WUXIA_GUIDE_SKIN).copy(title)) == 0; }),
             "the guide window was not painted");
}

void TestForm1X11::cleanupTestCase()
{
    X11Session::stopProcess(m_program);
    m_x.reset();
}

void TestForm1X11::windowHasNoFrameAndNoTaskbarEntry()
{
    QCOMPARE(geometry().size(), kGuideSize);
    const QString extents = QString::fromLatin1(tool(QStringLiteral("xprop"), {"-id", m_window, "_NET_FRAME_EXTENTS"}));
    QVERIFY2(extents.contains(QStringLiteral("= 0, 0, 0, 0")), qPrintable(extents));
    const QString state = QString::fromLatin1(tool(QStringLiteral("xprop"), {"-id", m_window, "_NET_WM_STATE"}));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
    // What is on the screen is the skin, without its last row.
    QCOMPARE(differingPixels(screen(geometry()).copy(0, 0, 296, 378),
                             face(WUXIA_GUIDE_SKIN).copy(0, 0, 296, 378)),
             0);
}

// The program maps the sound server's client and GIO only when it first plays or hands a
// file to the desktop: at start they would delay the first window.
void TestForm1X11::startsWithoutTheLibrariesOfLaterActions()
{
    const QByteArray maps = mappedFiles();
    QVERIFY(maps.contains("libQt6Widgets.so"));
    QVERIFY2(!maps.contains("libpulse"), "the sound server's client is loaded at start");
    QVERIFY2(!maps.contains("libgio-2.0"), "GIO is loaded at start");
}

void TestForm1X11::pressedLookOnScreen()
{
    const QImage normal = face(WUXIA_GUIDE_SKIN);
    const QImage pressed = face(WUXIA_GUIDE_SKIN_PRESSED);
    QVERIFY(differingPixels(normal.copy(kSidesHotspot), pressed.copy(kSidesHotspot)) > 100);

    pointerTo(kSidesHotspot.center());
    xdotool({"mousedown", "1"});
    const QRect window = geometry();
    QImage held;
    QCOMPARE(waits::settledValue([&] {
                 held = screen(window);
                 return differingPixels(held.copy(kSidesHotspot), pressed.copy(kSidesHotspot));
             }, 0),
             0);
    // The button's few pixels beyond the hotspot stay normal.
    const QRect around(0, 100, 240, 230);
    QImage expected = normal.copy();
    for (int y = kSidesHotspot.top(); y <= kSidesHotspot.bottom(); ++y)
        for (int x = kSidesHotspot.left(); x <= kSidesHotspot.right(); ++x)
            expected.setPixel(x, y, pressed.pixel(x, y));
    QCOMPARE(differingPixels(held.copy(around), expected.copy(around)), 0);

    // Released away from the hotspot: the normal look returns, and nothing is clicked.
    pointerTo(QPoint(250, 350));
    xdotool({"mouseup", "1"});
    QCOMPARE(waits::settledValue([&] { return differingPixels(screen(window).copy(around), normal.copy(around)); }, 0), 0);
    QCOMPARE(geometry(), window);
}

void TestForm1X11::dragByTheBackground()
{
    const QRect before = geometry();
    pointerTo(kBackground);
    xdotool({"mousedown", "1"});
    QPoint p = before.topLeft() + kBackground;
    for (int step = 1; step <= 8; ++step) {
        p += QPoint(10, 7);
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QThread::msleep(30);
    }
    QThread::msleep(100);
    xdotool({"mouseup", "1"});
    QCOMPARE(waits::settledValue([&] { return geometry(); }, before.translated(80, 56)), before.translated(80, 56));
}

void TestForm1X11::noDragWhileAnotherButtonIsHeld_data()
{
    QTest::addColumn<QString>("other");
    QTest::newRow("right") << QStringLiteral("3");
    QTest::newRow("middle") << QStringLiteral("2");
}

void TestForm1X11::noDragWhileAnotherButtonIsHeld()
{
    QFETCH(QString, other);
    const QRect before = geometry();
    const QPoint p = before.topLeft() + kBackground;
    const auto at = [&](QPoint d) { return QStringList{QString::number(p.x() + d.x()), QString::number(p.y() + d.y())}; };
    // Both presses and the moves in one burst, as a quick hand gives them: the first move
    // then reaches the window before Qt has taken in the second press.
    for (int round = 0; round < 3; ++round) {
        xdotool(QStringList{"mousemove"} + at({0, 0}) + QStringList{"mousedown", "1", "mousedown", other, "mousemove"}
                + at({40, 30}) + QStringList{"mousemove"} + at({80, 60}));
        // Nothing is to happen, so there is nothing to wait for: time for a wrong drag to show.
        QThread::msleep(300);
        xdotool({"mouseup", other, "mouseup", "1"});
        QThread::msleep(200);
        QCOMPARE(geometry(), before);
    }
}

void TestForm1X11::themeMusicReachesTheDesktopPlayer()
{
    const QDir home(m_home.path());
    const QString expectedPath = home.filePath(QStringLiteral("expected.mp3"));
    QProcess inspect;
    inspect.start(QString::fromUtf8(WUXIA_PKGINSPECT),
                  {"extract", QString::fromUtf8(WUXIA_THEME_PACKAGE), expectedPath});
    QVERIFY(inspect.waitForFinished(30000));
    QCOMPARE(inspect.exitCode(), 0);
    QFile expectedFile(expectedPath);
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedFile.readAll();
    QCOMPARE(expected.size(), kThemeMusicBytes);

    const QRect pane = kPane.translated(geometry().topLeft());
    const QImage paneBefore = screen(pane);
    pointerTo(kMusicHotspot);
    xdotool({"click", "1"});

    const QString received = home.filePath(QStringLiteral("received.mp3"));
    waits::until([&] { return QFile::exists(received); });
    QFile receivedFile(received);
    QVERIFY2(receivedFile.open(QIODevice::ReadOnly), "the MP3 handler received nothing");
    const QByteArray bytes = receivedFile.readAll();
    QCOMPARE(bytes.size(), kThemeMusicBytes);
    QVERIFY(bytes == expected);

    // The pane shows what it showed (the caret blinks, so wait for its phase to come back).
    QCOMPARE(waits::settledValue([&] { return differingPixels(screen(pane), paneBefore); }, 0), 0);
    QCOMPARE(m_program.state(), QProcess::Running);
    // The handler was found through GIO, loaded for it, not by the fallback to xdg-open.
    QVERIFY(mappedFiles().contains("libgio-2.0"));
}

void TestForm1X11::minimiseWarningHasACloseButtonOnly()
{
    pointerTo(kMinimiseHotspot);
    xdotool({"click", "1"});
    QString box;
    waits::until([&] {
        box = QString::fromUtf8(tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^注意$"})).trimmed();
        return !box.isEmpty();
    });
    QVERIFY2(!box.isEmpty(), "the warning did not appear");
    // What the window manager offers for the box, as it announces it.
    QString actions;
    waits::until([&] {
        actions = QString::fromLatin1(tool(QStringLiteral("xprop"), {"-id", box, "_NET_WM_ALLOWED_ACTIONS"}));
        return actions.contains(QStringLiteral("CLOSE"));
    });
    // The box has the focus: Enter closes it.
    xdotool({"key", "Return"});
    QVERIFY(waits::until([&] { return !m_x->isViewable(box); }));
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QStringLiteral("MINIMIZE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QStringLiteral("MAXIMIZE")), qPrintable(actions));
    QCOMPARE(m_program.state(), QProcess::Running);
}

// Highlighted pixels in the pane: the match the find bar selected.
int highlighted(const QImage &pane)
{
    int count = 0;
    for (int y = 0; y < pane.height(); ++y)
        for (int x = 0; x < pane.width(); ++x) {
            const QColor c(pane.pixel(x, y));
            count += c.blue() > 150 && c.red() < 100 && c.hslSaturation() > 100;
        }
    return count;
}

void TestForm1X11::findingInThePaneFromTheKeyboard()
{
    QThread::msleep(300);
    const QRect pane = kPaneText.translated(geometry().topLeft());
    pointerTo(kPaneText.center());
    xdotool({"click", "1"});
    QCOMPARE(highlighted(screen(pane)), 0);
    // A word that first occurs below the first screenful of the walkthrough.
    xdotool({"key", "ctrl+f"});
    QThread::msleep(200);
    xdotool({"type", "--delay", "80", "沧澜江"});
    int found = 0;
    waits::until([&] { return (found = highlighted(screen(pane))) >= 50; });
    QVERIFY2(found >= 50, qPrintable(QStringLiteral("%1 highlighted pixels").arg(found)));
    // Escape closes the bar; the match stays selected in the pane.
    xdotool({"key", "Escape"});
    QThread::msleep(300);
    QVERIFY(highlighted(screen(pane)) >= 50);
}

// The pixels along the inside edge of a rectangle, `width` deep, and those within.
QList<QPoint> edge(const QRect &r, int width)
{
    QList<QPoint> points;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!r.adjusted(width, width, -width, -width).contains(x, y))
                points.append(QPoint(x, y));
    return points;
}

// The focus frame is the keyboard's alone: a button that the mouse pressed shows the skin as
// it always did, one that Tab or an arrow reached has a frame in the highlight colour (the
// colour of the pane's selection) along its edge and the skin within, and the frame goes
// with the focus.
void TestForm1X11::focusFrameOnlyFromTheKeyboard()
{
    const QImage normal = face(WUXIA_GUIDE_SKIN);
    const auto topicColumn = [&] { return screen(geometry()).copy(kTopicColumn); };
    const auto framed = [&](const QRect &button) {
        const QImage shot = screen(geometry());
        for (const QPoint &p : edge(button, 2))
            if (highlighted(shot.copy(QRect(p, QSize(1, 1)))) != 1)
                return false;
        const QRect inside = button.adjusted(2, 2, -2, -2);
        return differingPixels(shot.copy(inside), normal.copy(inside)) == 0;
    };

    pointerTo(kSidesHotspot.center());
    xdotool({"click", "1"});
    // The click changes nothing here to wait for: time for a wrong frame to show.
    QThread::msleep(300);
    QCOMPARE(differingPixels(topicColumn(), normal.copy(kTopicColumn)), 0);

    xdotool({"key", "shift+Tab"});
    QTRY_VERIFY_WITH_TIMEOUT(framed(kPlayerButton), 5000);
    xdotool({"key", "Up"});
    QTRY_VERIFY_WITH_TIMEOUT(framed(kMusicButton), 5000);
    QCOMPARE(differingPixels(screen(geometry()).copy(kPlayerButton), normal.copy(kPlayerButton)), 0);

    // Tab on to the pane: no frame is left.
    xdotool({"key", "Tab", "Tab"});
    QTRY_COMPARE_WITH_TIMEOUT(differingPixels(topicColumn(), normal.copy(kTopicColumn)), 0, 5000);
}

void TestForm1X11::panesRefuseDropsFromOtherPrograms_data()
{
    // As a file manager offers a file: its URI, and its path as text.
    QTest::addColumn<QList<XdndSource::Offer>>("offers");
    QTest::newRow("a file") << QList<XdndSource::Offer>{{"text/uri-list", "file:///tmp/%E6%AD%8C.mp3\r\n"},
                                                        {"text/plain", "/tmp/歌.mp3"}};
    QTest::newRow("text") << QList<XdndSource::Offer>{{"text/plain", "拖进来的字"}};
}

// A file manager's or another program's drop is refused where the pointer is, and the pane's
// text stays as it was.
void TestForm1X11::panesRefuseDropsFromOtherPrograms()
{
    QFETCH(QList<XdndSource::Offer>, offers);
    XdndSource source(m_x->display());
    QVERIFY(source.isConnected());
    // The focus on a button: no caret blinks in the pane.
    xdotool({"key", "shift+Tab"});
    QThread::msleep(300);
    const QRect pane = kPaneText.translated(geometry().topLeft());
    const QImage before = screen(pane);
    const XdndSource::Answer answer = source.drag(m_window.toUInt(), pane.center(), offers, true);
    QVERIFY2(answer.answered, "the guide did not answer the drag");
    QVERIFY(!answer.accepts);
    QTest::qWait(300);
    // Typed text would change hundreds of pixels; a caret, were there one, a few.
    const int changed = differingPixels(screen(pane), before);
    QVERIFY2(changed < 40, qPrintable(QString::number(changed)));
}

void TestForm1X11::closeHotspotEndsTheProgram()
{
    pointerTo(kCloseHotspot);
    xdotool({"click", "1"});
    QVERIFY(m_program.waitForFinished(10000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestForm1X11)
#include "tst_form1_x11.moc"
