// The program as its entry puts it together, with one window class or one window's component
// replaced by a double that fails, driven by clicks on the real windows' controls. Used by
// tst_fatalreport: it runs one scenario per process, because the fatal report ends the process.
//
//   fatal_driver SCENARIO REPORTFILE [RESOURCES.rcc]
//
// Resources given as a third argument are registered ahead of the program's own, so a file of
// theirs takes the place of the built-in asset of the same name.
//
// Scenarios:
//   intro   the intro's reveal ends and shows a guide window whose class cannot be built
//   show    the guide window is shown (with damaged assets from RESOURCES.rcc)
//   guide   theme music, then the player button, whose window class cannot be built
//   player  theme music, the player button, then play on a media component that fails
//   close   theme music, then the guide window's close hotspot (a normal end)
//   wait    theme music, then nothing: runs until a signal ends it
//
// Every message box goes to REPORTFILE (title, prompt, a line "--"), and so does the path of
// the theme music's private copy ("extracted PATH").

#include "app/Program.h"
#include "runtime/Application.h"
#include "media/Dispatch.h"
#include "guide/Form1.h"
#include "controls/Label.h"
#include "desktop/DesktopOpener.h"
#include "desktop/OleContainer.h"
#include "runtime/RuntimeError.h"

#include <QFile>
#include <QResource>
#include <QTest>
#include <QTimer>

#include <cstdio>

// Qt looks a resource path up in the order the resources were registered, and the built-in
// assets register themselves at start: they step back behind the given ones.
static bool putAheadOfBuiltInAssets(const QString &resources)
{
    Q_CLEANUP_RESOURCE(AssetFiles);
    const bool registered = QResource::registerResource(resources);
    Q_INIT_RESOURCE(AssetFiles);
    return registered;
}

namespace {

class FileMessageBoxes : public runtime::MessageBoxes
{
public:
    explicit FileMessageBoxes(const QString &path) : m_path(path) {}
    void show(const QString &prompt, int style, const QString &title, QWidget *) override
    {
        append(QStringLiteral("box %1\n%2\n%3\n--\n").arg(style).arg(title, prompt));
    }
    void append(const QString &text)
    {
        QFile file(m_path);
        if (file.open(QIODevice::Append))
            file.write(text.toUtf8());
    }

private:
    QString m_path;
};

class FailingComponent : public media::Dispatch
{
public:
    using Dispatch::Dispatch;
    void put(int memberId, const media::Variant &) override
    {
        throw runtime::RuntimeError(QStringLiteral("媒体控件拒绝了成员 %1 的赋值").arg(memberId));
    }
    media::Variant call(int, const QList<media::Variant> &) override { return {}; }
};

// Hands a file to the desktop as the program does, and notes which file it was.
class NotingOpener : public desktop::DesktopOpener
{
public:
    explicit NotingOpener(std::function<void(const QString &)> note) : m_note(std::move(note)) {}
    void open(const QString &path, FailureHandler onFailure) override
    {
        m_note(path);
        m_desktop.open(path, std::move(onFailure));
    }

private:
    std::function<void(const QString &)> m_note;
    desktop::SystemDesktopOpener m_desktop;
};

void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2)); }

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fatal_driver SCENARIO REPORTFILE\n");
        return 2;
    }
    const QString scenario = QString::fromLocal8Bit(argv[1]);
    if (argc > 3 && !putAheadOfBuiltInAssets(QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "fatal_driver: cannot register %s\n", argv[3]);
        return 2;
    }
    runtime::Application application(argc, argv);
    FileMessageBoxes boxes(QString::fromLocal8Bit(argv[2]));
    application.setMessageBoxes(&boxes);

    app::Services services = app::realServices();
    if (scenario == QLatin1String("player"))
        services.mediaPlayer = [](const QByteArray &, QWidget *window,
                                  const player::mp3test::DesktopControls &) -> media::Dispatch * {
            return new FailingComponent(window);
        };
    app::Program program(std::move(services));
    registry::WindowRegistry &registry = program.registry();
    auto cannotBuild = [](const QString &why) {
        return [why](registry::WindowRegistry &) -> std::unique_ptr<runtime::FormClass> {
            throw runtime::RuntimeError(why);
        };
    };
    if (scenario == QLatin1String("intro"))
        registry.define(registry::WindowClass::Form1, cannotBuild(QStringLiteral("无法建立引导窗口")));
    if (scenario == QLatin1String("guide"))
        registry.define(registry::WindowClass::mp3test, cannotBuild(QStringLiteral("无法建立播放器窗口")));
    program.endWhenNoWindowIsLoaded(application);

    QTimer::singleShot(0, &application, [&] {
        if (scenario == QLatin1String("intro")) {
            program.start(application);
            return;
        }
        program.start(application, registry::WindowClass::Form1);
        if (scenario == QLatin1String("show"))
            return;
        guide::Form1 &guide = program.guide();
        guide.OLE1->setDesktopOpener(std::make_unique<NotingOpener>(
            [&](const QString &path) { boxes.append(QStringLiteral("extracted %1\n").arg(path)); }));
        click(guide.Label1[6]);
        if (scenario == QLatin1String("close")) {
            click(guide.Label2);
        } else if (scenario == QLatin1String("wait")) {
            return;
        } else {
            click(guide.Label1[7]);
            click(program.player().Label2[0]);
        }
    });
    return application.exec();
}
