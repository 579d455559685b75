// The window classes' slots: an instance is made when first needed and kept across unloading
// and loading again, showing a shown window builds nothing, unloading a class never made makes
// nothing, the program's "a window is loaded" follows every class, and a class nobody defined
// is an error.

#include "TestApplication.h"

#include "registry/WindowRegistry.h"
#include "runtime/RuntimeError.h"

#include <QTest>

using registry::WindowClass;
using registry::WindowRegistry;

namespace {

// A plain window class that counts its loads and keeps one value of its own across them.
class CountingWindow : public runtime::FormClass
{
public:
    int loads = 0;
    int kept = 0;

protected:
    runtime::Form *load() override
    {
        ++loads;
        return new runtime::Form(1500, 1500);
    }
};

// A registry with the intro and the guide as counting windows, counting what its factories made.
struct Counted {
    WindowRegistry registry;
    int made = 0;

    Counted()
    {
        for (WindowClass c : {WindowClass::frmIntro, WindowClass::Form1})
            registry.define(c, [this](WindowRegistry &) {
                ++made;
                return std::make_unique<CountingWindow>();
            });
    }
    CountingWindow &window(WindowClass c) { return static_cast<CountingWindow &>(registry.instance(c)); }
};

} // namespace

class TestWindowRegistry : public QObject
{
    Q_OBJECT

private slots:
    void anInstanceOutlivesItsWindow()
    {
        Counted r;
        QVERIFY(!r.registry.hasInstance(WindowClass::Form1));
        r.registry.unload(WindowClass::Form1);
        QVERIFY(!r.registry.hasInstance(WindowClass::Form1));
        QCOMPARE(r.made, 0);

        r.registry.show(WindowClass::Form1);
        r.registry.show(WindowClass::Form1);
        CountingWindow *first = &r.window(WindowClass::Form1);
        QCOMPARE(first->loads, 1);
        QVERIFY(first->window().isVisible());
        first->kept = 42;

        r.registry.unload(WindowClass::Form1);
        QVERIFY(!r.registry.isLoaded(WindowClass::Form1));
        QVERIFY(r.registry.hasInstance(WindowClass::Form1));
        r.registry.show(WindowClass::Form1);
        QCOMPARE(&r.window(WindowClass::Form1), first);
        QCOMPARE(first->loads, 2);
        QCOMPARE(first->kept, 42);
        QCOMPARE(r.made, 1);
    }

    void aLoadedWindowOfAnyClassCounts()
    {
        Counted r;
        QVERIFY(!r.registry.hasLoadedWindow());
        r.registry.show(WindowClass::frmIntro);
        r.registry.show(WindowClass::Form1);
        r.registry.unload(WindowClass::frmIntro);
        QVERIFY(r.registry.hasLoadedWindow());
        QVERIFY(r.registry.isLoaded(WindowClass::Form1));
        r.registry.unload(WindowClass::Form1);
        QVERIFY(!r.registry.hasLoadedWindow());
        // Made, not loaded: the instance alone keeps no window.
        QVERIFY(r.registry.hasInstance(WindowClass::frmIntro));
    }

    void aClassNobodyDefinedIsAnError()
    {
        Counted r;
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, r.registry.show(WindowClass::mp3test));
        QVERIFY(!r.registry.hasInstance(WindowClass::mp3test));
        QVERIFY(!r.registry.hasLoadedWindow());
    }
};

WUXIA_TEST_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"
