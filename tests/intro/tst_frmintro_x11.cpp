// The intro sweep on a real X server: after every pump the column drawn before it is on the
// screen (read back from the server), and the sweep is paced by the display's refresh while
// the program sleeps between frames.

#include "TestApplication.h"
#include "WatchedPump.h"
#include "XvfbServer.h"

#include "assets/AssetCatalog.h"
#include "runtime/Pictures.h"
#include "runtime/Timer.h"
#include "registry/WindowRegistry.h"
#include "intro/frmIntro.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QScreen>

namespace {

class BareWindow : public runtime::FormClass
{
protected:
    runtime::Form *load() override { return new runtime::Form(150, 150); }
};

XvfbServer *g_server = nullptr;

} // namespace

class TestFrmIntroX11 : public QObject
{
    Q_OBJECT
private slots:
    void everyColumnReachesTheScreen();
};

void TestFrmIntroX11::everyColumnReachesTheScreen()
{
    auto *app = runtime::Application::current();
    QVERIFY(app->isFramePaced());
    registry::WindowRegistry registry;
    registry.define(registry::WindowClass::frmIntro, [](registry::WindowRegistry &r) {
        return std::make_unique<intro::frmIntro>(r);
    });
    registry.define(registry::WindowClass::Form1,
                    [](registry::WindowRegistry &) { return std::make_unique<BareWindow>(); });
    registry.show(registry::WindowClass::frmIntro);
    auto *intro = static_cast<intro::frmIntro *>(&registry.instance(registry::WindowClass::frmIntro));
    intro->Timer1->setEnabled(false);
    runtime::Form *window = &intro->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Centred on the 1024 x 768 screen.
    QCOMPARE(window->geometry(), QRect((1024 - 151) / 2 + 1, (768 - 103) / 2 + 1, 151, 103)
                                     .translated(-1, -1));

    const QImage picture = runtime::decodePicture(assets::bytes(assets::Asset::IntroPicture));
    int columnsMissing = 0;
    WatchedPump pump;
    pump.setWatcher([&] {
        const int lastDrawn = pump.pumps() - 2; // column drawn before this pump
        if (lastDrawn < 0 || lastDrawn > 147)
            return;
        const QImage onScreen =
            QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
        for (int y = 0; y < 100; ++y) {
            if ((onScreen.pixel(lastDrawn, y) & 0xFFFFFF) != (picture.pixel(lastDrawn, y) & 0xFFFFFF)) {
                ++columnsMissing;
                break;
            }
        }
    });
    // Each time the event loop wakes up counts; a wait that polls wakes it thousands of
    // times a frame.
    int loopWakes = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const auto counting = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                           [&] { ++loopWakes; });
    QElapsedTimer clock;
    clock.start();
    intro->Timer1_Timer();
    const qint64 elapsedMs = clock.elapsed();
    QObject::disconnect(counting);

    QCOMPARE(pump.pumps(), 149);
    QCOMPARE(columnsMissing, 0);
    // One column a frame: 149 frames at the screen's refresh rate, not the ~30 ms of
    // unpaced drawing.
    const qreal rate = QGuiApplication::primaryScreen()->refreshRate();
    QVERIFY2(elapsedMs >= qint64(0.8 * 148 * 1000 / rate),
             qPrintable(QStringLiteral("sweep took %1 ms").arg(elapsedMs)));
    // Between columns the program sleeps: a handful of wakes a column (the frame timer, the
    // display's answers and expose events), never a busy loop.
    QVERIFY2(loopWakes < 20 * 149,
             qPrintable(QStringLiteral("the event loop woke %1 times in 149 frames").arg(loopWakes)));
    QVERIFY(registry.isLoaded(registry::WindowClass::Form1));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    if (!server.isRunning()) {
        qWarning("Xvfb could not start");
        return 1;
    }
    g_server = &server;
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        runtime::Application app(argc, argv);
        TestFrmIntroX11 tc;
        result = QTest::qExec(&tc, argc, argv);
    }
    return result;
}

#include "tst_frmintro_x11.moc"
