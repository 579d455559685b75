// The scenarios that need the music player window. run.py makes the folders and the MP3 and
// starts a private PulseAudio server (PULSE_SERVER) whose only sink is a null sink named
// "bench"; the windows go to the X server named by DISPLAY.
//
//   memory-play <mp3>             the guide opens the player, which plays; then VmHWM and
//                                 the processor time of two seconds of playing
//   folder <dir> <count> [wait]   Dir1_Change to a full file list, against a bare readdir
//                                 pass over the same folder, in wall and processor time;
//                                 then a double-click on the folder in the folder list to
//                                 the laid-out file list; with "wait", first the folder
//                                 opened from the folder list while keys are pressed in the
//                                 file list: the longest wait of a key for its handling
//   play <mp3>                    click on the play hotspot to the first sound at the sink
//   soak-player <mp3> <cycles> [open-close]
//                                 resident set around open-play-close cycles (or, with
//                                 "open-close", the same without playing)

#include "Scenarios.h"

#include "Measure.h"
#include "Windows.h"

#include "runtime/Application.h"
#include "controls/DirListBox.h"
#include "controls/FileListBox.h"
#include "runtime/Form.h"
#include "guide/Form1.h"
#include "controls/Label.h"
#include "media/MediaPlayer.h"
#include "controls/MultiLineTextBox.h"
#include "controls/TextBox.h"
#include "registry/WindowRegistry.h"
#include "player/mp3test.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

namespace {


int fail(const char *what)
{
    std::fprintf(stderr, "wuxia-bench: %s\n", what);
    return 1;
}

constexpr int kPlayHotspot = 0;
constexpr int kBackHotspot = 1;
constexpr int kStopHotspot = 2;
constexpr int kPlayerButton = 7; // the guide's hotspot that opens the player

// Waits, pumping events, until the player's component has the file playing (its position
// moves); false after the timeout.
bool awaitPosition(player::mp3test &player, int timeoutMs)
{
    auto *component = player.window().findChild<media::MediaPlayer *>();
    const double deadline = wallMs() + timeoutMs;
    while (wallMs() < deadline) {
        if (component && component->position() > 0)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

// Records the null sink's monitor with parec (mono, 16 bits, 44.1 kHz, 5 ms fragments). A
// thread reads the pipe and notes when each piece arrived, so the time at which a sample
// reached the sink can be worked out after the fact.
class MonitorRecorder
{
public:
    static constexpr int kRate = 44100;

    bool start()
    {
        // A stream of zeros keeps the sink running: an idle null sink renders nothing, and
        // its monitor then gives no clock to read the first sound against.
        const char *zeros[] = {"pacat", "--playback", "--raw", "--format=s16le", "--rate=44100",
                               "--channels=1", "--latency-msec=5", "/dev/zero", nullptr};
        const char *record[] = {"parec", "-d", "bench.monitor", "--raw", "--format=s16le",
                                "--rate=44100", "--channels=1", "--latency-msec=5", nullptr};
        int fds[2];
        if (!spawn(zeros, -1, &m_keepAlive) || ::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const bool started = spawn(record, fds[1], &m_pid);
        ::close(fds[1]);
        if (!started) {
            ::close(fds[0]);
            return false;
        }
        m_fd = fds[0];
        m_reader = std::thread([this] { read(); });
        return true;
    }

    ~MonitorRecorder()
    {
        for (pid_t pid : {m_pid, m_keepAlive}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    qint64 frames() const
    {
        std::lock_guard lock(m_mutex);
        return qint64(m_bytes.size() / 2);
    }

    // The first frame at or after `from` whose sample is louder than the threshold; -1 when
    // there is none yet.
    qint64 firstSound(qint64 from, int threshold = 64) const
    {
        std::lock_guard lock(m_mutex);
        for (qint64 i = from; i < qint64(m_bytes.size() / 2); ++i) {
            const int s = qint16(quint16(quint8(m_bytes[size_t(2 * i)]))
                                 | quint16(quint8(m_bytes[size_t(2 * i + 1)])) << 8);
            if (std::abs(s) > threshold)
                return i;
        }
        return -1;
    }

    // When the frame reached the sink: the monitor produces frames at the sample rate, so
    // frame i is due at origin + i / rate. Every piece arrives at or after its last frame
    // was due; the piece that arrived soonest bounds the origin. The estimate is late by at
    // most that piece's own delay, and never earlier than the truth.
    double frameTime(qint64 frame) const
    {
        std::lock_guard lock(m_mutex);
        double origin = 1e300;
        for (const Piece &piece : m_pieces)
            origin = std::min(origin, piece.arrived - double(piece.endFrame) * 1e3 / kRate);
        return origin + double(frame) * 1e3 / kRate;
    }

    // When the piece that carried the frame arrived here: an upper bound for frameTime.
    double arrivalOf(qint64 frame) const
    {
        std::lock_guard lock(m_mutex);
        for (const Piece &piece : m_pieces)
            if (piece.endFrame > frame)
                return piece.arrived;
        return -1;
    }

private:
    struct Piece {
        double arrived;
        qint64 endFrame;
    };

    // Starts a program with its standard output on `out` (-1: left as it is).
    static bool spawn(const char *const *args, int out, pid_t *pid)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out >= 0)
            posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        const int failed = posix_spawnp(pid, args[0], &actions, nullptr,
                                        const_cast<char **>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0;
    }

    void read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            const double now = wallMs();
            std::lock_guard lock(m_mutex);
            m_bytes.insert(m_bytes.end(), buffer, buffer + n);
            m_pieces.push_back({now, qint64(m_bytes.size() / 2)});
        }
    }

    pid_t m_pid = -1;
    pid_t m_keepAlive = -1;
    int m_fd = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::vector<char> m_bytes;
    std::vector<Piece> m_pieces;
};

// Pumps events, sleeping while none come, until `done` holds; false after the timeout. The
// folder and file lists get their listings from worker threads as posted events.
bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QTimer wake; // so that the timeout is seen while no event comes
    wake.start(20);
    const double deadline = wallMs() + timeoutMs;
    while (!done()) {
        if (wallMs() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for a while as the program's own loop would, asleep while nothing
// happens.
void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A key press that carries the moment it was posted.
class StampedKey : public QKeyEvent
{
public:
    StampedKey() : QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier), posted(wallMs()) {}
    const double posted;
};

// Presses keys in a widget: one at start(), then one every few milliseconds from a thread of
// its own, so that the presses keep coming on time while the GUI thread is busy. Each press's
// wait from posting to handling is noted; the presses go no further than the note.
class KeyPresses : public QObject
{
public:
    explicit KeyPresses(QWidget *target) : m_target(target) { target->installEventFilter(this); }
    ~KeyPresses() override
    {
        stop();
        m_target->removeEventFilter(this);
    }

    void start(int periodMs)
    {
        QCoreApplication::postEvent(m_target, new StampedKey);
        m_poster = std::thread([this, periodMs] {
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
                QCoreApplication::postEvent(m_target, new StampedKey);
            }
        });
    }

    void stop()
    {
        m_stop = true;
        if (m_poster.joinable())
            m_poster.join();
        QCoreApplication::sendPostedEvents(m_target, QEvent::KeyPress);
    }

    int handled = 0;
    double first = -1;
    double longest = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto *key = event->type() == QEvent::KeyPress ? dynamic_cast<StampedKey *>(event)
                                                             : nullptr;
        if (!key)
            return false;
        const double wait = wallMs() - key->posted;
        if (handled++ == 0)
            first = wait;
        longest = std::max(longest, wait);
        return true;
    }

private:
    QWidget *m_target;
    std::thread m_poster;
    std::atomic<bool> m_stop = false;
};

// The platform's own listing of a folder: one readdir pass that reads every name.
long rawListing(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return -1;
    long entries = 0;
    size_t characters = 0;
    while (const dirent *entry = ::readdir(dir)) {
        characters += std::strlen(entry->d_name);
        ++entries;
    }
    ::closedir(dir);
    return characters > 0 ? entries : 0;
}

} // namespace

int runMemoryPlay(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString mp3 = QString::fromLocal8Bit(argv[2]);
    runtime::Application application(argc, argv);
    Windows windows;
    if (!windows.showGuide())
        return fail("the guide window was not shown");
    clickHotspot(*windows.guide().Label1.at(kPlayerButton));
    auto &player = windows.player();
    if (!player.isLoaded() || !QTest::qWaitForWindowExposed(player.window().windowHandle()))
        return fail("the guide did not open the player");
    player.Text1->setText(mp3);
    QTest::qWait(500);
    // The window's own share, before anything plays.
    std::printf("open_vmhwm_kb %ld\n", statusKb("VmHWM"));
    clickHotspot(*player.Label2[kPlayHotspot]);
    if (!awaitPosition(player, 5000))
        return fail("the player did not start playing");
    // Two seconds of sound, the window left alone as a listener leaves it.
    const double cpuBefore = cpuMs(), wallBefore = wallMs();
    runLoopFor(2000);
    const double playingCpu = 100.0 * (cpuMs() - cpuBefore) / (wallMs() - wallBefore);
    std::printf("vmhwm_kb %ld\nvmrss_kb %ld\nplaying_cpu_percent %.3f\n", statusKb("VmHWM"),
                statusKb("VmRSS"), playingCpu);
    return windows.messages.count == 0 ? 0 : 1;
}

int runFolder(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QString folder = QDir::cleanPath(QString::fromLocal8Bit(argv[2]));
    const int expected = std::atoi(argv[3]);
    const bool inputWait = argc > 4 && std::strcmp(argv[4], "wait") == 0;
    runtime::Application application(argc, argv);
    Windows windows;
    if (!windows.showPlayer())
        return fail("the player window was not shown");
    auto &player = windows.player();
    QTest::qWait(100);
    rawListing(folder); // the folder's entries are in the kernel's caches from here on

    if (inputWait) {
        // The user opens the folder in the folder list (queued, as a double-click is) and
        // presses keys in the file list from then until it holds every file.
        KeyPresses keys(player.File1);
        const double asked = wallMs();
        QMetaObject::invokeMethod(
                player.Dir1,
                [&] { runtime::runHandler([&] { player.Dir1->setPath(folder); }); },
                Qt::QueuedConnection);
        keys.start(5);
        if (!pumpUntil([&] { return player.File1->path() == folder
                                    && player.File1->count() == expected; }, 10000))
            return fail("the file list did not fill after the folder opened");
        QCoreApplication::processEvents(); // the list's delayed layout
        const double opened = wallMs() - asked;
        keys.stop();
        if (keys.handled == 0)
            return fail("no key was handled");
        std::printf("input_wait_ms %.3f\nfirst_key_wait_ms %.3f\nkeys %d\nopen_folder_ms %.3f\n",
                    keys.longest, keys.first, keys.handled, opened);
    } else {
        player.Dir1->showPath(folder);
        if (!pumpUntil([&] { return player.Dir1->path() == folder; }, 10000))
            return fail("the folder list cannot open the folder");
    }

    // The file list's part: the folder list's change event until the file list holds every
    // file and has laid itself out; against a bare readdir pass over the same folder. No pass
    // of the folder list's is being handed out here, so the file list reads the folder itself.
    const double rawStart = wallMs(), rawCpuStart = cpuMs();
    const long entries = rawListing(folder);
    const double raw = wallMs() - rawStart, rawCpu = cpuMs() - rawCpuStart;
    const double start = wallMs(), cpuStart = cpuMs();
    player.Dir1_Change();
    if (!pumpUntil([&] { return player.File1->count() == expected; }, 10000))
        return fail("the file list does not hold every file");
    QCoreApplication::processEvents(); // the list's delayed layout
    const double listed = wallMs() - start, listedCpu = cpuMs() - cpuStart;
    if (player.File1->path() != folder)
        return fail("the file list is not at the folder");
    std::printf("folder_ms %.3f\nraw_ms %.3f\nfolder_cpu_ms %.3f\nraw_cpu_ms %.3f\n"
                "entries %ld\nlisted %d\n",
                listed, raw, listedCpu, rawCpu, entries, player.File1->count());

    // The user's way in: a double-click on the folder's row in the folder list, shown at
    // its parent (as is the file list), to the file list that holds every file, laid out.
    const QString parent = QFileInfo(folder).path();
    player.Dir1->showPath(parent);
    player.File1->setPath(parent);
    if (!pumpUntil([&] { return player.Dir1->path() == parent && player.File1->path() == parent; },
                   10000))
        return fail("the lists cannot show the parent folder");
    const auto rows = player.Dir1->findItems(QFileInfo(folder).fileName(),
                                             Qt::MatchExactly | Qt::MatchRecursive);
    if (rows.isEmpty())
        return fail("the folder list does not show the folder");
    player.Dir1->scrollToItem(rows.first());
    QCoreApplication::processEvents();
    // Through the window, as the pointer gives it: the toolkit makes the second press a
    // double-click.
    QWidget *window = player.Dir1->window();
    const QPoint at = player.Dir1->viewport()->mapTo(
            window, player.Dir1->visualItemRect(rows.first()).center());
    const double clicked = wallMs();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    if (!pumpUntil([&] { return player.File1->path() == folder
                                && player.File1->count() == expected; }, 10000))
        return fail("the double-click did not list the folder");
    QCoreApplication::processEvents(); // the list's delayed layout
    std::printf("double_click_ms %.3f\n", wallMs() - clicked);
    return 0;
}

int runPlay(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString mp3 = QString::fromLocal8Bit(argv[2]);
    runtime::Application application(argc, argv);
    MonitorRecorder recorder;
    if (!recorder.start())
        return fail("parec or pacat cannot start");
    Windows windows;
    if (!windows.showPlayer())
        return fail("the player window was not shown");
    auto &player = windows.player();
    player.Text1->setText(mp3);
    // The recording runs, and is silent, for half a second before the click.
    const double deadline = wallMs() + 10000;
    while (recorder.frames() < MonitorRecorder::kRate / 2 && wallMs() < deadline)
        QTest::qWait(50);
    if (recorder.frames() < MonitorRecorder::kRate / 2)
        return fail("the sink's monitor gives no recording");
    if (recorder.firstSound(0) >= 0)
        return fail("the sink was not silent before the click");

    // Returns {estimated ms, upper bound ms} from the click to the first sound after `from`.
    auto clickToSound = [&](qint64 from, double *handlerMs) -> std::pair<double, double> {
        const double clicked = wallMs();
        clickHotspot(*player.Label2[kPlayHotspot]);
        *handlerMs = wallMs() - clicked;
        const double soundDeadline = wallMs() + 5000;
        qint64 sound = -1;
        while ((sound = recorder.firstSound(from)) < 0 && wallMs() < soundDeadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (sound < 0)
            return {-1, -1};
        return {recorder.frameTime(sound) - clicked, recorder.arrivalOf(sound) - clicked};
    };

    double handler = 0;
    const auto [first, firstBound] = clickToSound(0, &handler);
    if (first < 0)
        return fail("no sound after the click");
    QTest::qWait(500);
    clickHotspot(*player.Label2[kStopHotspot]);
    QTest::qWait(700);
    const qint64 quietFrom = recorder.frames();
    QTest::qWait(300);
    if (recorder.firstSound(quietFrom) >= 0)
        return fail("stop did not silence the sink");
    double handlerAgain = 0;
    const auto [again, againBound] = clickToSound(quietFrom, &handlerAgain);
    if (again < 0)
        return fail("no sound after the second click");
    std::printf("play_ms %.3f\nplay_bound_ms %.3f\nplay_handler_ms %.3f\n"
                "play_again_ms %.3f\nplay_again_bound_ms %.3f\n",
                first, firstBound, handler, again, againBound);
    return windows.messages.count == 0 ? 0 : 1;
}

int runSoakPlayer(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString mp3 = QString::fromLocal8Bit(argv[2]);
    const int cycles = argc > 3 ? std::atoi(argv[3]) : 1000;
    // "open-close": the same cycles without playing, to tell the window's share from the
    // player's.
    const bool play = !(argc > 4 && std::strcmp(argv[4], "open-close") == 0);
    runtime::Application application(argc, argv);
    Windows windows;
    if (!windows.showGuide())
        return fail("the guide window was not shown");
    auto &guide = windows.guide();
    auto &player = windows.player();

    // Open from the guide, play until the sound server has some of it, close with the back
    // hotspot; the closed window's widgets are deleted before the next cycle.
    auto cycle = [&] {
        clickHotspot(*guide.Label1.at(kPlayerButton));
        if (!player.isLoaded() || !QTest::qWaitForWindowExposed(player.window().windowHandle()))
            return false;
        player.Text1->setText(mp3);
        if (play) {
            clickHotspot(*player.Label2[kPlayHotspot]);
            if (!awaitPosition(player, 5000))
                return false;
        }
        clickHotspot(*player.Label2[kBackHotspot]);
        if (player.isLoaded())
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return true;
    };
    for (int i = 0; i < 20; ++i) // caches, the font's glyphs and the decoder
        if (!cycle())
            return fail("a warm-up cycle failed");
    const long before = statusKb("VmRSS");
    // The heap's bytes in use tell growth that stays allocated from pages kept by the
    // allocator.
    std::printf("rss_before_kb %ld\nheap_before_kb %zu\n", before, mallinfo2().uordblks / 1024);
    const double start = wallMs();
    for (int i = 1; i <= cycles; ++i) {
        if (!cycle())
            return fail("a cycle failed");
        if (i % 250 == 0 || i == cycles)
            std::printf("rss_at_%d_kb %ld\n", i, statusKb("VmRSS"));
    }
    std::printf("rss_after_kb %ld\nheap_after_kb %zu\ncycles %d\ncycle_ms %.3f\n",
                statusKb("VmRSS"), mallinfo2().uordblks / 1024, cycles, (wallMs() - start) / cycles);
    return windows.messages.count == 0 ? 0 : 1;
}

} // namespace bench
