// wuxia-bench <scenario> [...]: runs one in-process scenario and prints its figures as
// "name value" lines. bench/run.py starts it once per run and builds the table.

#include "Scenarios.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const char *scenario = argc > 1 ? argv[1] : "";
    if (std::strcmp(scenario, "sweep") == 0) {
        // Drawing without a display: the figure is the program's own work.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return bench::runSweep(argc, argv);
    }
    if (std::strcmp(scenario, "theme") == 0)
        return bench::runTheme(argc, argv); // on the X server named by DISPLAY
    if (std::strcmp(scenario, "soak-topics") == 0)
        return bench::runSoakTopics(argc, argv); // on the X server named by DISPLAY
    if (std::strcmp(scenario, "list") == 0) {
        std::printf("sweep theme soak-topics\n");
        return 0;
    }
    std::fprintf(stderr, "usage: wuxia-bench sweep|theme|soak-topics [clicks]|list\n");
    return 2;
}
