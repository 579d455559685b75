// Times, from outside, when a program's windows reach the screen: subscribes to the root
// window's structure events on the X server named by DISPLAY, starts the program, and prints
// each top-level mapping and unmapping with its time since just before the program was
// started. With no window manager, a MapNotify on the root is the moment the server made
// the window viewable. After the wanted number of mappings and a settling pause it prints
// the program's resident-set figures from /proc; with --idle-ms, the processor time that it
// then uses while left alone for that long; then it ends the program with SIGTERM. Each
// mapping and unmapping carries the processor time that the program (all its threads) had used
// by then.
//
//   bench-mapwatch [--maps N] [--settle-ms MS] [--idle-ms MS] [--timeout-ms MS]
//                  -- program [args...]
//
// Output, one event a line (times in milliseconds):
//   map <ms> <window> <width> <height> <cpu ms>
//   unmap <ms> <window> <cpu ms>
//   memory <VmHWM kB> <VmRSS kB>
//   idle <cpu ms> <wall ms>
//   timeout

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The processor time that a process has used, all its threads together; -1 if unknown.
double processCpuMs(pid_t pid)
{
    clockid_t clock;
    timespec ts;
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1;
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

long statusField(pid_t pid, const char *name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t length = strlen(name);
    while (std::getline(status, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    return -1;
}

void endChild(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int usage()
{
    std::fprintf(stderr, "usage: bench-mapwatch [--maps N] [--settle-ms MS] [--idle-ms MS]"
                         " [--timeout-ms MS] -- program [args...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int wantedMaps = 1;
    int settleMs = 0;
    int idleMs = 0;
    int timeoutMs = 30000;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (first + 1 >= argc)
            return usage();
        if (arg == "--maps")
            wantedMaps = std::atoi(argv[++first]);
        else if (arg == "--settle-ms")
            settleMs = std::atoi(argv[++first]);
        else if (arg == "--idle-ms")
            idleMs = std::atoi(argv[++first]);
        else if (arg == "--timeout-ms")
            timeoutMs = std::atoi(argv[++first]);
        else
            return usage();
    }
    if (first >= argc)
        return usage();

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench-mapwatch: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the subscription is in force before the program starts.
    if (xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, root,
                                                             XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "bench-mapwatch: cannot watch the root window\n");
        free(error);
        return 1;
    }

    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[first], argv + first);
        std::perror("bench-mapwatch: exec");
        _exit(127);
    }
    if (pid < 0) {
        std::perror("bench-mapwatch: fork");
        return 1;
    }

    int maps = 0;
    double settleUntil = -1;
    pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        const double now = nowMs();
        if (settleUntil >= 0 && now >= settleUntil)
            break;
        if (now - start > timeoutMs) {
            std::printf("timeout\n");
            endChild(pid);
            return 1;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "bench-mapwatch: the program ended early\n");
            return 1;
        }
        const double until = settleUntil >= 0 ? settleUntil : start + timeoutMs;
        poll(&fd, 1, std::max(1, int(until - now)));
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const double at = nowMs() - start;
            const bool synthetic = event->response_type & 0x80;
            switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (synthetic || map->event != root)
                    break;
                int width = 0, height = 0;
                if (xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(
                        connection, xcb_get_geometry(connection, map->window), nullptr)) {
                    width = geometry->width;
                    height = geometry->height;
                    free(geometry);
                }
                std::printf("map %.3f 0x%x %d %d %.3f\n", at, map->window, width, height,
                            processCpuMs(pid));
                if (++maps == wantedMaps)
                    settleUntil = nowMs() + settleMs;
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto *unmap = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
                if (!synthetic && unmap->event == root)
                    std::printf("unmap %.3f 0x%x %.3f\n", at, unmap->window, processCpuMs(pid));
                break;
            }
            default:
                break;
            }
            free(event);
        }
        std::fflush(stdout);
    }
    std::printf("memory %ld %ld\n", statusField(pid, "VmHWM"), statusField(pid, "VmRSS"));
    if (idleMs > 0) {
        const double cpuBefore = processCpuMs(pid), wallBefore = nowMs();
        usleep(useconds_t(idleMs) * 1000);
        std::printf("idle %.3f %.3f\n", processCpuMs(pid) - cpuBefore, nowMs() - wallBefore);
    }
    endChild(pid);
    xcb_disconnect(connection);
    return 0;
}
