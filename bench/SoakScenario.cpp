// soak (topics): resident set before and after 10,000 clicks on the guide window's topic
// hotspots (the six text topics in turn, pressed look and text pane included).

#include "Scenarios.h"

#include "Measure.h"

#include "Application.h"
#include "Form1.h"
#include "Label.h"
#include "WindowRegistry.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace bench {

int runSoakTopics(int argc, char **argv)
{
    platform::Application application(argc, argv);
    app::WindowRegistry registry;
    registry.define(app::WindowClass::Form1,
                    [](app::WindowRegistry &r) { return std::make_unique<guide::Form1>(r); });
    registry.Show(app::WindowClass::Form1);
    auto &guide = static_cast<guide::Form1 &>(registry.instance(app::WindowClass::Form1));
    QWindow *window = guide.window().windowHandle();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;

    constexpr int kTopics = 6; // money, endings, walkthrough, side stories, bugs, cheat keys
    auto click = [&](int index) {
        const platform::Label *hotspot = guide.Label1.at(size_t(index));
        const QPoint at = hotspot->mapTo(&guide.window(), hotspot->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    // One round first: every topic's text and the glyphs it needs are laid out once.
    for (int i = 0; i < kTopics; ++i)
        click(i);
    const long before = statusKb("VmRSS");
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 10000;
    for (int i = 0; i < clicks; ++i)
        click(i % kTopics);
    const long after = statusKb("VmRSS");
    std::printf("rss_before_kb %ld\nrss_after_kb %ld\nclicks %d\n", before, after, clicks);
    return 0;
}

} // namespace bench
