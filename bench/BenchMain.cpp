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
    // The player's scenarios, on the X server named by DISPLAY and the sound server named by
    // PULSE_SERVER (run.py starts both).
    if (std::strcmp(scenario, "memory-play") == 0)
        return bench::runMemoryPlay(argc, argv);
    if (std::strcmp(scenario, "folder") == 0)
        return bench::runFolder(argc, argv);
    if (std::strcmp(scenario, "play") == 0)
        return bench::runPlay(argc, argv);
    if (std::strcmp(scenario, "soak-player") == 0)
        return bench::runSoakPlayer(argc, argv);
    if (std::strcmp(scenario, "list") == 0) {
        std::printf("sweep theme soak-topics memory-play folder play soak-player\n");
        return 0;
    }
    std::fprintf(stderr, "usage: wuxia-bench sweep | theme | soak-topics [clicks] | list\n"
                         "       | memory-play <mp3> | folder <dir> <count> [wait] | play <mp3>\n"
                         "       | soak-player <mp3> [cycles]\n");
    return 2;
}
