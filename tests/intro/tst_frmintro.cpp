#include "LayoutCheck.h"
#include "TestApplication.h"
#include "WatchedPump.h"

#include "app/Program.h"
#include "assets/AssetCatalog.h"
#include "controls/PictureBox.h"
#include "intro/frmIntro.h"
#include "runtime/Conversions.h"
#include "runtime/Pictures.h"
#include "runtime/RuntimeError.h"
#include "runtime/Timer.h"

#include <QPainter>
#include <QPointer>

namespace {

// Stands in for the guide window: counts how often it is shown.
class CountingWindow : public runtime::FormClass
{
public:
    explicit CountingWindow(int &loads) : m_loads(loads) {}

protected:
    runtime::Form *load() override
    {
        ++m_loads;
        return new runtime::Form(150, 150);
    }

private:
    int &m_loads;
};

// The program started as it starts, its guide window stood in for. The intro hands over to
// the guide alone, so it reaches no service: none is given.
struct IntroFixture {
    int guideLoads = 0;
    app::Program program{app::Services{}};
    registry::WindowRegistry &registry = program.registry();
    WatchedPump pump;
    intro::frmIntro *intro = nullptr;
    QPointer<runtime::Form> introWindow;

    IntroFixture()
    {
        registry.define(registry::WindowClass::Form1, [this](registry::WindowRegistry &) {
            return std::make_unique<CountingWindow>(guideLoads);
        });
        program.start(*runtime::Application::current());
        intro = &program.intro();
        introWindow = &intro->window();
        intro->Timer1->setEnabled(false); // the test delivers the ticks itself
    }
};

// What the window shows: its painted pixels.
QImage shown(QWidget *window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The reveal as the intro's design draws it, into a picture of our own: from the focal point
// (565, 301) a ray to every row 0..101 of each column 0..148 in the colour of the holder's
// pixel there (the picture over black in a 148 x 101 area; white beyond it), then a black ray
// over the column's last one; then, row by row 0..101, a black ray to column 148.
class ExpectedSweep
{
public:
    ExpectedSweep() : m_surface(151, 103, QImage::Format_RGB32), m_holder(148, 101, QImage::Format_RGB32)
    {
        m_surface.fill(Qt::black);
        m_holder.fill(Qt::black);
        QPainter(&m_holder).drawImage(0, 0, runtime::decodePicture(assets::bytes(assets::Asset::IntroPicture)));
    }

    void drawColumn(int column)
    {
        for (int row = 0; row <= 101; ++row)
            ray(column, row, m_holder.rect().contains(column, row) ? QColor(m_holder.pixel(column, row)) : QColor(Qt::white));
        ray(column, 101, Qt::black);
    }
    void drawClosingPass()
    {
        for (int row = 0; row <= 101; ++row)
            ray(148, row, Qt::black);
    }
    const QImage &surface() const { return m_surface; }

private:
    void ray(int x, int y, QColor color)
    {
        QPainter p(&m_surface);
        p.setPen(QPen(color, 0, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(QPointF(565, 301), QPointF(x, y));
    }

    QImage m_surface;
    QImage m_holder;
};

} // namespace

class TestFrmIntro : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void builtAsItsLayoutSays();
    void sweepDrawsOneColumnBetweenPumps();
    void finalPixels();
    void tickDuringSweepStartsNoSecondSweep();
    void handOverKeepsProgramRunning();
    void conversions_data();
    void conversions();
    void colorFromText_data();
    void colorFromText();
};

void TestFrmIntro::layout()
{
    IntroFixture f;
    QCOMPARE(f.introWindow->size(), QSize(151, 103));
    QVERIFY(f.introWindow->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.introWindow->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(f.introWindow->backColor(), 0);
    QVERIFY(!f.intro->Picture1->isVisible());
    QCOMPARE(f.intro->Picture1->geometry(), QRect(0, 0, 152, 105));
    QCOMPARE(f.intro->Timer1->interval(), 10);
    // Before the reveal the window is black all over.
    const QImage before = shown(f.introWindow);
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            QCOMPARE(before.pixel(x, y) & 0xFFFFFF, 0u);
}

void TestFrmIntro::builtAsItsLayoutSays()
{
    IntroFixture f;
    layoutcheck::compare(*f.introWindow, intro::frmIntro::layout());
}

// Every pump comes before a column: at the pump for column k the window shows the rays of
// columns 0..k-1 and nothing more; after the last pump come the last column and the closing
// pass. The holder's pixels are read for the rays' colours, so a ray in a wrong colour shows.
// A column's last ray (row 101, below the drawing area) is painted over by its erase ray; the
// sweep's state in the window tells that it was drawn: the rows ran to 101 and the last one
// read lay outside the area.
void TestFrmIntro::sweepDrawsOneColumnBetweenPumps()
{
    IntroFixture f;
    ExpectedSweep expected;
    int mismatches = 0;
    QStringList wrongState;
    f.pump.setWatcher([&] {
        const int column = f.pump.pumps() - 1;
        if (column > 0)
            expected.drawColumn(column - 1);
        if (shown(f.introWindow) != expected.surface())
            ++mismatches;
        if (f.intro->SweepIndex != column
            || (column > 0 && (f.intro->SweepRow != 102 || f.intro->PixelColorText != QLatin1String("-1"))))
            wrongState << QStringLiteral("column %1: index %2, row %3, colour %4")
                              .arg(column).arg(f.intro->SweepIndex).arg(f.intro->SweepRow)
                              .arg(f.intro->PixelColorText);
    });
    const QPointer<controls::PictureBox> source = f.intro->Picture1;
    f.intro->Timer1_Timer();
    QCOMPARE(f.pump.pumps(), 149); // one per column 0..148
    QCOMPARE(mismatches, 0);
    QCOMPARE(wrongState, QStringList());
    expected.drawColumn(148);
    expected.drawClosingPass();
    QCOMPARE(shown(f.introWindow), expected.surface());
    // Unloaded at the end: the controls are gone from the instance.
    QCOMPARE(f.intro->Picture1, nullptr);
    QCOMPARE(f.intro->Timer1, nullptr);
    // The state stays in the window: the closing pass left its index one past row 101.
    QCOMPARE(f.intro->SweepIndex, std::int16_t(102));
    QCOMPARE(f.intro->PixelColorText, QStringLiteral("-1")); // column 148, row 101
}

void TestFrmIntro::finalPixels()
{
    IntroFixture f;
    f.intro->Timer1_Timer();
    QVERIFY(f.introWindow); // unloading hands the widget to the event loop, not yet deleted
    const QImage shown = ::shown(f.introWindow);
    const QImage picture = runtime::decodePicture(assets::bytes(assets::Asset::IntroPicture));
    QCOMPARE(picture.size(), QSize(150, 100));
    int mismatches = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool inPicture = x < 148 && y < 100;
            const QRgb expected = inPicture ? picture.pixel(x, y) : qRgb(0, 0, 0);
            if ((shown.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF))
                ++mismatches;
        }
    }
    QCOMPARE(mismatches, 0);
}

void TestFrmIntro::tickDuringSweepStartsNoSecondSweep()
{
    IntroFixture f;
    f.pump.setWatcher([&] {
        if (f.pump.pumps() == 10)
            f.intro->Timer1_Timer(); // a tick delivered inside a pump
    });
    f.intro->Timer1_Timer();
    QCOMPARE(f.pump.pumps(), 149); // a second sweep would pump 149 times more
    QCOMPARE(f.guideLoads, 1);
}

void TestFrmIntro::handOverKeepsProgramRunning()
{
    IntroFixture f;
    bool endedWithNoWindow = false;
    auto *app = runtime::Application::current();
    app->setAfterHandler([&] { endedWithNoWindow = !f.registry.hasLoadedWindow(); });
    app->runHandler([&] { f.intro->Timer1_Timer(); });
    app->setAfterHandler({});
    QVERIFY(!endedWithNoWindow);
    QVERIFY(!f.registry.isLoaded(registry::WindowClass::frmIntro));
    QVERIFY(f.registry.isLoaded(registry::WindowClass::Form1));
    QCOMPARE(f.guideLoads, 1);
}

void TestFrmIntro::conversions_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("overflows");
    QTest::newRow("2.5 to even") << 2.5 << 2 << false;
    QTest::newRow("3.5 to even") << 3.5 << 4 << false;
    QTest::newRow("-2.5 to even") << -2.5 << -2 << false;
    QTest::newRow("148 exact") << 148.0 << 148 << false;
    QTest::newRow("32767") << 32767.0 << 32767 << false;
    QTest::newRow("32767.5 overflows") << 32767.5 << 0 << true;
    QTest::newRow("-32769 overflows") << -32769.0 << 0 << true;
}

void TestFrmIntro::conversions()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QFETCH(bool, overflows);
    if (overflows) {
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, runtime::toInt16(value));
    } else {
        QCOMPARE(int(runtime::toInt16(value)), expected);
    }
    // Colours travel as decimal text; negative values keep their sign.
    QCOMPARE(runtime::textToColor(runtime::colorToText(-1)), -1);
    QCOMPARE(runtime::colorToText(0), QStringLiteral("0"));
}

void TestFrmIntro::colorFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("fails");
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("negative") << "-1" << -1 << false;
    QTest::newRow("minus zero") << "-0" << 0 << false;
    QTest::newRow("white") << "16777215" << 16777215 << false;
    QTest::newRow("spaces around") << " 255 " << 255 << false;
    QTest::newRow("leading zeros") << "007" << 7 << false;
    QTest::newRow("plus sign") << "+7" << 7 << false;
    QTest::newRow("fraction to even") << "2.5" << 2 << false;
    QTest::newRow("exponent") << "1e3" << 1000 << false;
    QTest::newRow("int32 min") << "-2147483648" << int(INT32_MIN) << false;
    QTest::newRow("past int32") << "2147483648" << 0 << true;
    QTest::newRow("twenty digits") << "99999999999999999999" << 0 << true;
    QTest::newRow("empty") << "" << 0 << true;
    QTest::newRow("lone minus") << "-" << 0 << true;
    QTest::newRow("trailing letter") << "12a" << 0 << true;
}

// The reveal converts every ray's colour back from text; plain integers take a short path
// that must agree with the general number rules.
void TestFrmIntro::colorFromText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(bool, fails);
    if (fails)
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, runtime::textToColor(text));
    else
        QCOMPARE(runtime::textToColor(text), expected);
}

WUXIA_TEST_MAIN(TestFrmIntro)
#include "tst_frmintro.moc"
