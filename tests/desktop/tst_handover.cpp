// The theme music handed over through xdg-open, the fallback when the desktop's associations
// name no MP3 program: xdg-open (the real one) finds a program only through $BROWSER here,
// runs it and waits for it, as it does with mailcap and browser handlers. The container must
// neither wait for that program's end (and then call it missing) nor stop xdg-open when it
// goes; and it still says so when no program is found at all.

#include "assets/AssetCatalog.h"
#include "desktop/HandOverFolder.h"
#include "desktop/OleContainer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QTemporaryDir *g_root = nullptr;

// The MP3 as the package's layout places it (see tst_olecontainer).
QByteArray themeMp3() { return assets::bytes(assets::Asset::ThemeMusicPackage).mid(24 + 47 * 512 + 83, 2237336); }

void writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A desktop with no MP3 program in its associations, no mailcap entry and no browser: what
// xdg-open finds is only what $BROWSER names.
void makeEmptyDesktop(const QString &root)
{
    QDir dir(root);
    for (const char *sub : {"data", "config", "home", "runtime"})
        dir.mkpath(QString::fromLatin1(sub));
    QFile(dir.filePath("mailcap")).open(QIODevice::WriteOnly);
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("data")) + ":/usr/share");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("runtime")));
    qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    qputenv("MAILCAPS", QFile::encodeName(dir.filePath("mailcap")));
    QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Message {
    QString prompt;
    int style;
};

} // namespace

class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(path("received.mp3"));
        QFile::remove(path("runs"));
        QFile::remove(path("go-1"));
        QFile::remove(path("go-2"));
    }

    void aProgramFoundByXdgOpenIsNeitherWaitedForNorCalledMissing()
    {
        // The program copies what it gets, plays on until the test lets it go (a file named
        // after its run) and ends with an error, so xdg-open tries it once more and then
        // answers "no method". The hand-over's clock is the test's: the second run is let go
        // when the file has been left alone for the quiet time, so the answer comes after the
        // program had the file, and only the container's reading of it decides.
        const QByteArray received = QFile::encodeName(path("received"));
        const QByteArray runsLog = QFile::encodeName(path("runs"));
        writeScript(path("player"), "echo run >> '" + runsLog + "'\ncp -- \"$1\" '" + received + ".part' && mv '"
                                        + received + ".part' '" + received + ".mp3'\n"
                                        "go=\"" + QFile::encodeName(path("go-")) + "$(wc -l < '" + runsLog + "')\"\n"
                                        "while [ ! -e \"$go\" ]; do sleep 0.05; done\nexit 1");
        qputenv("BROWSER", QFile::encodeName(path("player")));

        QList<Message> messages;
        qint64 now = 0;
        desktop::HandOverFolder folder;
        folder.setClock([&now] { return now; });
        auto ole = std::make_unique<desktop::OleContainer>();
        ole->setHandOverFolder(&folder);
        ole->setObject(assets::bytes(assets::Asset::ThemeMusicPackage));
        ole->setMessageSink([&](const QString &p, int s, const QString &) { messages.append({p, s}); });
        ole->DoVerb();

        for (int run = 1; run <= 2; ++run) {
            QTRY_VERIFY_WITH_TIMEOUT(runs() == run && QFile::exists(path("received.mp3")), 20000);
            QFile got(path("received.mp3"));
            QVERIFY(got.open(QIODevice::ReadOnly));
            QVERIFY(got.readAll() == themeMp3());
            got.close();
            QFile::remove(path("received.mp3"));
            // The copy's openings, queued by now, are read at this time.
            QCoreApplication::processEvents();
            if (run == 2)
                now += desktop::HandOverFolder::QuietMs;
            QFile(path(QStringLiteral("go-%1").arg(run))).open(QIODevice::WriteOnly);
        }
        // xdg-open's end, with its answer, is what this waits for.
        QTRY_VERIFY_WITH_TIMEOUT(!hasChildren(), 20000);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).prompt));
        QVERIFY(folder.isSettled());
    }

    void xdgOpenCarriesOnWhenTheGuideCloses()
    {
        const QByteArray received = QFile::encodeName(path("received"));
        writeScript(path("player"), "sleep 1\ncp -- \"$1\" '" + received + ".part' && mv '" + received + ".part' '"
                                        + received + ".mp3'");
        qputenv("BROWSER", QFile::encodeName(path("player")));

        desktop::HandOverFolder folder;
        {
            desktop::OleContainer ole;
            ole.setHandOverFolder(&folder);
            ole.setObject(assets::bytes(assets::Asset::ThemeMusicPackage));
            ole.setMessageSink([](const QString &, int, const QString &) {});
            ole.DoVerb();
        } // the guide window, and the container with it, goes at once
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("received.mp3")), 20000);
        QFile got(path("received.mp3"));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(got.readAll() == themeMp3());
    }

    void noProgramAtAllIsReported()
    {
        qputenv("BROWSER", "/bin/false");
        QList<Message> messages;
        desktop::HandOverFolder folder;
        desktop::OleContainer ole;
        ole.setHandOverFolder(&folder);
        ole.setObject(assets::bytes(assets::Asset::ThemeMusicPackage));
        ole.setMessageSink([&](const QString &p, int s, const QString &) { messages.append({p, s}); });
        ole.DoVerb();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 20000);
        QVERIFY2(messages.first().prompt.contains(QStringLiteral("没有可以播放 MP3 文件的程序")),
                 qPrintable(messages.first().prompt));
        // A hand-over that failed leaves nothing to wait for: the program may end at once.
        bool settled = false;
        folder.whenSettled([&] { settled = true; });
        QTRY_VERIFY_WITH_TIMEOUT(settled, 2000);
    }

private:
    static QString path(const QString &name) { return QDir(g_root->path()).filePath(name); }
    // Whether a program this test started (xdg-open) has not been reaped yet.
    static bool hasChildren()
    {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(QCoreApplication::applicationPid()));
        return children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty();
    }
    static int runs()
    {
        QFile log(path("runs"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    }
};

int main(int argc, char **argv)
{
    // Before anything reads the desktop's folders: GIO looks its associations up once.
    QTemporaryDir root;
    g_root = &root;
    makeEmptyDesktop(root.path());
    QCoreApplication app(argc, argv);
    TestHandOver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handover.moc"
