// The desktop's MP3 handler during the theme scenario: records when it was started and with
// which file (a line "<CLOCK_MONOTONIC ms> <file>" appended to $BENCH_RECORDER_OUT), then ends.

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char **argv)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char *out = std::getenv("BENCH_RECORDER_OUT");
    if (!out)
        return 1;
    FILE *file = std::fopen(out, "a");
    if (!file)
        return 1;
    std::fprintf(file, "%.3f %s\n", double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6,
                 argc > 1 ? argv[1] : "");
    std::fclose(file);
    return 0;
}
