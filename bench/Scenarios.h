#pragma once

// The in-process scenarios of wuxia-bench; each prints "name value" lines for run.py.

namespace bench {

int runSweep(int argc, char **argv);
int runTheme(int argc, char **argv);
int runSoakTopics(int argc, char **argv);
int runMemoryPlay(int argc, char **argv);
int runFolder(int argc, char **argv);
int runPlay(int argc, char **argv);
int runSoakPlayer(int argc, char **argv);

} // namespace bench
