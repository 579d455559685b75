// theme: a click on the theme-music hotspot until the desktop's MP3 handler has started with
// the file. run.py sets up a private desktop whose audio/mpeg handler is bench-recorder; the
// handler's start time comes back through $BENCH_RECORDER_OUT. For comparison, the same
// hand-over is then timed with xdg-open started directly on the extracted file.

#include "Scenarios.h"

#include "Measure.h"
#include "Windows.h"

#include "runtime/Application.h"
#include "guide/Form1.h"
#include "controls/Label.h"
#include "registry/WindowRegistry.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>

namespace bench {

namespace {

// Waits, pumping events, for the recorder's next line; returns {start time, file}.
std::pair<double, QString> awaitRecorder(const QString &out, int linesBefore)
{
    const double deadline = wallMs() + 10000;
    while (wallMs() < deadline) {
        QFile file(out);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            if (lines.size() > linesBefore + 1) {
                const QByteArray line = lines.at(linesBefore);
                const qsizetype space = line.indexOf(' ');
                return {line.left(space).toDouble(), QString::fromLocal8Bit(line.mid(space + 1))};
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return {-1, {}};
}

} // namespace

int runTheme(int argc, char **argv)
{
    runtime::Application application(argc, argv);
    const QString out = qEnvironmentVariable("BENCH_RECORDER_OUT");
    QFile::remove(out);
    Windows windows;
    if (!windows.showGuide())
        return 1;
    guide::Form1 &guide = windows.guide();
    QTest::qWait(200);

    const double click = wallMs();
    clickHotspot(*guide.Label1.at(6));
    const double handlerDone = wallMs();
    const auto [started, file] = awaitRecorder(out, 0);
    if (started < 0)
        return 1;
    std::printf("theme_ms %.3f\ntheme_handler_ms %.3f\n", started - click, handlerDone - click);

    // The desktop's own share: xdg-open alone, on the file the program handed over.
    const double direct = wallMs();
    QProcess::startDetached(QStringLiteral("xdg-open"), {file});
    const auto [again, sameFile] = awaitRecorder(out, 1);
    if (again < 0)
        return 1;
    std::printf("xdg_open_ms %.3f\n", again - direct);
    return 0;
}

} // namespace bench
