// soak (topics): resident set before and after 10,000 clicks on the guide window's topic
// hotspots (the six text topics in turn, pressed look and text pane included).

#include "Scenarios.h"

#include "Measure.h"
#include "Windows.h"

#include "runtime/Application.h"
#include "guide/Form1.h"
#include "controls/Label.h"
#include "registry/WindowRegistry.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace bench {

int runSoakTopics(int argc, char **argv)
{
    runtime::Application application(argc, argv);
    Windows windows;
    if (!windows.showGuide())
        return 1;
    guide::Form1 &guide = windows.guide();

    constexpr int kTopics = 6; // money, endings, walkthrough, side stories, bugs, cheat keys
    auto click = [&](int index) {
        clickHotspot(*guide.Label1.at(size_t(index)));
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
