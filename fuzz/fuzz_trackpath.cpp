// The player window's track browsing on a file system that the input makes up, one line per
// step (UTF-8):
//
//   c PATH    the process's current folder, an absolute path (the last one counts; default /)
//   d NAME    every folder has a subfolder NAME
//   f NAME    every folder has a file NAME (the list shows those matching *.mp3)
//   x PATH    the folder PATH cannot be read
//   o N       open subfolder N of the folder list's current folder
//   p PATH    point the folder list at PATH (relative paths and dot segments included)
//   v N       choose volume N in the drive list
//   s N       click file N in the file list
//   t TEXT    type TEXT into the path box
//   P         play
//
// After every step, once the listings it started have arrived, the three lists agree on the folder, that folder is a clean absolute path,
// and after a selection the path box holds exactly that folder, one separator and the name;
// play hands the path box's text to the media component unchanged.

#include "app/Program.h"
#include "runtime/Application.h"
#include "controls/DirListBox.h"
#include "media/Dispatch.h"
#include "controls/DriveListBox.h"
#include "FakeDirectorySource.h"
#include "controls/FileListBox.h"
#include "controls/TextBox.h"

#include <QDir>
#include <QTest>
#include <QThreadPool>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class SilentMessages : public runtime::MessageBoxes
{
public:
    void show(const QString &, int, const QString &, QWidget *) override {}
};

class RecordingComponent : public media::Dispatch
{
public:
    using Dispatch::Dispatch;
    void put(int memberId, const media::Variant &value) override
    {
        if (memberId == 1026)
            source = value.toString();
    }
    media::Variant call(int, const QList<media::Variant> &) override { return {}; }
    QString source;
};

runtime::Application *g_app = nullptr;
app::Program *g_program = nullptr;
FakeDirectorySource *g_source = nullptr;
RecordingComponent *g_component = nullptr;

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "track browsing broke: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

bool isCleanAbsolute(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1String("//")))
        return false;
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return false;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// Names as a real folder listing gives them: no separator, no NUL, no dot entries.
bool isListableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Lets the listings that a step started arrive, and those that their handlers start in turn.
void settle()
{
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

void checkTogether(const player::mp3test &w)
{
    if (!isCleanAbsolute(w.Dir1->path()))
        fail("folder list path", w.Dir1->path());
    if (w.File1->path() != w.Dir1->path())
        fail("file list apart from folder list", w.File1->path() + QStringLiteral(" | ") + w.Dir1->path());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new runtime::Application(*argc, *argv);
    g_app->setMessageBoxes(new SilentMessages);
    g_program = new app::Program({
        [] {
            auto source = std::make_unique<FakeDirectorySource>();
            g_source = source.get();
            return source;
        },
        [](const QByteArray &, QWidget *window, const player::mp3test::DesktopControls &) -> media::Dispatch * {
            g_component = new RecordingComponent(window);
            return g_component;
        },
    });
    g_program->player();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                                  .split(QLatin1Char('\n'));
    if (lines.size() > 200)
        return -1;

    // The made-up file system: every folder readable unless named, all alike.
    FakeDirectorySource &fs = *g_source;
    fs.setCurrent(QStringLiteral("/"));
    fs.clear();
    QString current = QStringLiteral("/");
    QStringList subfolders, files;
    for (const QString &line : lines) {
        const QString arg = line.mid(2);
        if (line.startsWith(QLatin1String("c ")) && arg.startsWith(QLatin1Char('/')))
            current = arg; // the process's current folder is always absolute
        else if (line.startsWith(QLatin1String("d ")) && isListableName(arg))
            subfolders << arg;
        else if (line.startsWith(QLatin1String("f ")) && isListableName(arg))
            files << arg;
        else if (line.startsWith(QLatin1String("x ")))
            fs.setUnreadable(arg);
    }
    subfolders.removeDuplicates();
    files.removeDuplicates();
    // Any clean absolute folder the steps can reach answers with the same listing.
    auto listingFor = [&](const QString &folder) { fs.addFolder(folder, subfolders, files); };
    fs.setCurrent(current);
    listingFor(QDir::cleanPath(current));
    listingFor(QStringLiteral("/"));

    player::mp3test &w = g_program->player();
    g_program->registry().show(registry::WindowClass::mp3test);
    settle();
    checkTogether(w);

    for (const QString &line : lines) {
        const QString arg = line.mid(2);
        bool numberOk = false;
        const int n = arg.toInt(&numberOk);
        if (line.startsWith(QLatin1String("o ")) && numberOk && n >= 0 && n < subfolders.size()) {
            const QString next = files::joinPath(w.Dir1->path(), subfolders[n]);
            listingFor(next);
            g_app->runHandler([&] { w.Dir1->setPath(next); });
        } else if (line.startsWith(QLatin1String("p "))) {
            listingFor(QDir::cleanPath(QDir(w.Dir1->path()).absoluteFilePath(arg)));
            g_app->runHandler([&] { w.Dir1->setPath(arg); });
        } else if (line.startsWith(QLatin1String("v ")) && numberOk && n >= 0 && n < w.Drive1->count()) {
            g_app->runHandler([&] { w.Drive1->setCurrentIndex(n); });
        } else if (line.startsWith(QLatin1String("s ")) && numberOk && n >= 0 && n < w.File1->count()) {
            // A mouse click on the entry, as the user makes it (also on the entry already chosen).
            const QModelIndex entry = w.File1->model()->index(n, 0);
            w.File1->scrollTo(entry);
            QTest::mouseClick(w.File1->viewport(), Qt::LeftButton, {}, w.File1->visualRect(entry).center());
            const QString expected = w.Dir1->path() == QLatin1String("/")
                ? w.Dir1->path() + w.File1->selectedName()
                : w.Dir1->path() + QLatin1Char('/') + w.File1->selectedName();
            if (w.Text1->text() != expected)
                fail("path box", w.Text1->text() + QStringLiteral(" | ") + expected);
            if (!w.File1->selectedName().endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
                fail("listed a file outside the pattern", w.File1->selectedName());
        } else if (line.startsWith(QLatin1String("t "))) {
            w.Text1->setText(arg);
        } else if (line == QLatin1String("P")) {
            g_app->runHandler([&] { w.Command1_Click(); });
            if (g_component->source != w.Text1->text())
                fail("play changed the path", g_component->source);
        }
        settle();
        checkTogether(w);
    }
    g_program->registry().unload(registry::WindowClass::mp3test);
    // An unloaded window goes when the event loop gets back to it; here that is now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
