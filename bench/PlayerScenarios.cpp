// The scenarios that need the music player window. run.py makes the folders and the MP3 and
// starts a private PulseAudio server (PULSE_SERVER) whose only sink is a null sink named
// "bench"; the windows go to the X server named by DISPLAY.
//
//   memory-play <mp3>             the guide opens the player, which plays; then VmHWM
//   folder <dir> <count> [wait]   Dir1_Change to a full file list, against a bare readdir
//                                 pass over the same folder; with "wait", first how long a
//                                 key pressed as the folder opens waits for its handling
//   play <mp3>                    click on the play hotspot to the first sound at the sink
//   soak-player <mp3> <cycles> [open-close]
//                                 resident set around open-play-close cycles (or, with
//                                 "open-close", the same without playing)

#include "Scenarios.h"

#include "Measure.h"
#include "Windows.h"

#include "Application.h"
#include "DirListBox.h"
#include "FileListBox.h"
#include "Form.h"
#include "Form1.h"
#include "Label.h"
#include "MediaPlayer.h"
#include "TextBox.h"
#include "WindowRegistry.h"
#include "mp3test.h"

#include <QDir>
#include <QKeyEvent>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    platform::Application application(argc, argv);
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
    QTest::qWait(2000); // two seconds of sound
    std::printf("vmhwm_kb %ld\nvmrss_kb %ld\n", statusKb("VmHWM"), statusKb("VmRSS"));
    return windows.messages.count == 0 ? 0 : 1;
}

int runFolder(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QString folder = QDir::cleanPath(QString::fromLocal8Bit(argv[2]));
    const int expected = std::atoi(argv[3]);
    const bool inputWait = argc > 4 && std::strcmp(argv[4], "wait") == 0;
    platform::Application application(argc, argv);
    Windows windows;
    if (!windows.showPlayer())
        return fail("the player window was not shown");
    auto &player = windows.player();
    QTest::qWait(100);
    rawListing(folder); // the folder's entries are in the kernel's caches from here on

    if (inputWait) {
        // The user opens the folder in the folder list (queued, as a double-click is) and
        // presses a key in the file list right then; the key waits for both listings.
        double handled = -1;
        struct KeyWatch : QObject {
            double *at;
            explicit KeyWatch(double *a) : at(a) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress && *at < 0)
                    *at = wallMs();
                return false;
            }
        } watch(&handled);
        player.File1->installEventFilter(&watch);
        double opened = 0;
        const double pressed = wallMs();
        QMetaObject::invokeMethod(
                player.Dir1,
                [&] {
                    const double start = wallMs();
                    platform::runHandler([&] { player.Dir1->setPath(folder); });
                    opened = wallMs() - start;
                },
                Qt::QueuedConnection);
        QCoreApplication::postEvent(player.File1,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        const double deadline = wallMs() + 10000;
        while (handled < 0 && wallMs() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        player.File1->removeEventFilter(&watch);
        if (handled < 0 || player.File1->ListCount() != expected)
            return fail("the key was not handled, or the list is not full");
        std::printf("input_wait_ms %.3f\nopen_folder_ms %.3f\n", handled - pressed, opened);
    } else if (!player.Dir1->showPath(folder)) {
        return fail("the folder list cannot open the folder");
    }

    // The file list's part: the change event of the folder list, with the delayed layout of
    // the list that follows it; against a bare readdir pass over the same folder.
    const double rawStart = wallMs();
    const long entries = rawListing(folder);
    const double raw = wallMs() - rawStart;
    const double start = wallMs();
    player.Dir1_Change();
    QCoreApplication::processEvents();
    const double listed = wallMs() - start;
    if (player.File1->ListCount() != expected)
        return fail("the file list does not hold every file");
    std::printf("folder_ms %.3f\nraw_ms %.3f\nentries %ld\nlisted %d\n", listed, raw, entries,
                player.File1->ListCount());
    return 0;
}

int runPlay(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString mp3 = QString::fromLocal8Bit(argv[2]);
    platform::Application application(argc, argv);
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
        const double deadline = wallMs() + 5000;
        qint64 sound = -1;
        while ((sound = recorder.firstSound(from)) < 0 && wallMs() < deadline)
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
    platform::Application application(argc, argv);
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
