// The long runs: soak_runs [player|topics|all]. Each run stops at its count, or, as a hang
// guard, after SOAK_SECONDS (default 600) with a failure; a watchdog ends the process with
// status 3 when the user-interface thread makes no step for a minute (a deadlock that no
// check on that thread could report). Prints what it did and how long it took;
// LeakSanitizer reports any leak when the process ends.
//
// player: 1,000 times the guide window's player button, a file chosen in the file list, play
//         on the real media component into a private sound server until the server has some
//         of it, then back. After every cycle the
//         program has exactly the widgets it had before the first.
// topics: 10,000 clicks on the six text topics of the guide window, each showing its text.

#include "app/Program.h"
#include "runtime/Application.h"
#include "controls/FileListBox.h"
#include "guide/Form1.h"
#include "controls/Label.h"
#include "media/MediaPlayer.h"
#include "compoundfile/PackagedFile.h"
#include "PrivateSoundServer.h"
#include "TestApplication.h"
#include "controls/MultiLineTextBox.h"
#include "controls/TextBox.h"

#include "assets/AssetCatalog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int PlayerCycles = 1000;
constexpr int TopicClicks = 10000;

// Steps made on the user-interface thread, and what the last one was.
std::atomic<long> g_steps{0};
std::atomic<const char *> g_stepName{"start-up"};

void step(const char *name)
{
    g_stepName = name;
    ++g_steps;
}

void startWatchdog()
{
    std::thread([] {
        long seen = -1;
        int still = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long now = g_steps.load();
            still = now == seen ? still + 1 : 0;
            seen = now;
            if (still >= 60) {
                std::fprintf(stderr, "soak: HANG: no step for 60 s after %ld steps, in \"%s\"\n", now,
                             g_stepName.load());
                std::_Exit(3);
            }
        }
    }).detach();
}

void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2)); }

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete), QCoreApplication::processEvents();
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Soak {
    runtime::Application &app;
    app::Program &program;
    MessageBoxRecorder &boxes;
    qint64 limitMs;

    guide::Form1 &guide() { return program.guide(); }

    bool player()
    {
        QTemporaryDir music;
        const compoundfile::PackagedFile theme =
            compoundfile::openPackagedFile(assets::bytes(assets::Asset::ThemeMusicPackage));
        QFile song(QDir(music.path()).filePath(QStringLiteral("主题曲.mp3")));
        if (!song.open(QIODevice::WriteOnly) || song.write(theme.contents) != theme.contents.size())
            return false;
        song.close();
        QDir::setCurrent(music.path());

        QElapsedTimer clock;
        clock.start();
        const long rssBefore = residentKiB();
        qsizetype widgets = -1;
        for (int cycle = 1; cycle <= PlayerCycles; ++cycle) {
            if (clock.elapsed() > limitMs) {
                std::fprintf(stderr, "player: only %d cycles in %lld ms\n", cycle - 1, clock.elapsed());
                return false;
            }
            step("open the player");
            click(guide().Label1[7]);
            player::mp3test &w = program.player();
            // The file list reads the folder off the GUI thread.
            if (!w.isLoaded() || !QTest::qWaitFor([&] { return w.File1->count() == 1; }))
                return false;
            w.File1->setSelectedRow(0);
            step("play");
            click(w.Label2[0]);
            auto *component = static_cast<media::MediaPlayer *>(w.ActiveMovie1);
            if (component->source() != song.fileName())
                return false;
            step("let it play");
            // Until the sound server has been handed some of it, so every cycle really plays.
            QElapsedTimer playing;
            playing.start();
            while (component->position() == 0 && boxes.shown.isEmpty() && playing.elapsed() < 10000)
                QTest::qWait(1);
            if (!boxes.shown.isEmpty() || component->position() == 0) {
                std::fprintf(stderr, "player: cycle %d did not play: %s\n", cycle,
                             qPrintable(boxes.shown.value(0).prompt));
                return false;
            }
            step("back");
            click(w.Label2[1]);
            settle();
            if (program.registry().isLoaded(registry::WindowClass::mp3test))
                return false;
            if (cycle % 250 == 0)
                std::printf("player: after %d cycles, resident %ld KiB\n", cycle, residentKiB());
            if (widgets < 0)
                widgets = QApplication::allWidgets().size();
            else if (QApplication::allWidgets().size() != widgets) {
                std::fprintf(stderr, "player: cycle %d left %lld widgets, %lld before\n", cycle,
                             qint64(QApplication::allWidgets().size()), qint64(widgets));
                return false;
            }
        }
        std::printf("player: %d open-play-close cycles in %lld ms, resident %ld -> %ld KiB\n", PlayerCycles,
                    clock.elapsed(), rssBefore, residentKiB());
        return true;
    }

    bool topics()
    {
        const int topics[] = {0, 1, 3, 4, 5, 2};
        QElapsedTimer clock;
        clock.start();
        const long rssBefore = residentKiB();
        for (int n = 0; n < TopicClicks; ++n) {
            if (clock.elapsed() > limitMs) {
                std::fprintf(stderr, "topics: only %d clicks in %lld ms\n", n, clock.elapsed());
                return false;
            }
            step("topic click");
            const int index = topics[n % 6];
            click(guide().Label1[index]);
            const bool walkthrough = index == 2;
            if (guide().Text1->isVisible() != walkthrough || guide().Text2->isVisible() == walkthrough)
                return false;
            if (n % 100 == 0)
                settle();
        }
        std::printf("topics: %d clicks in %lld ms, resident %ld -> %ld KiB\n", TopicClicks, clock.elapsed(),
                    rssBefore, residentKiB());
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : QByteArray("all");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    startWatchdog();
    runtime::Application app(argc, argv);
    MessageBoxRecorder boxes;
    app.setMessageBoxes(&boxes);
    int status = 0;
    {
        app::Program program;
        program.start(app, registry::WindowClass::Form1);
        bool ok = true;
        const qint64 limitMs = qEnvironmentVariableIntValue("SOAK_SECONDS") > 0
            ? qint64(qEnvironmentVariableIntValue("SOAK_SECONDS")) * 1000 : 600000;
        Soak soak{app, program, boxes, limitMs};
        if (which == "topics" || which == "all")
            ok = soak.topics() && ok;
        if (which == "player" || which == "all") {
            // The player plays into a sound server of the run's own.
            PrivateSoundServer sound;
            const QString why = sound.start();
            if (!why.isEmpty())
                std::fprintf(stderr, "player: no sound server: %s\n", qPrintable(why));
            sound.useInThisProcess();
            ok = why.isEmpty() && soak.player() && ok;
        }
        for (const RecordedMessageBox &box : boxes.shown)
            std::fprintf(stderr, "message: %s\n", qPrintable(box.prompt));
        if (!boxes.shown.isEmpty())
            ok = false;
        status = ok ? 0 : 1;
        program.registry().unload(registry::WindowClass::Form1);
        settle();
    }
    std::printf(status == 0 ? "soak: passed\n" : "soak: FAILED\n");
    return status;
}
