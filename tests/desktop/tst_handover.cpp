// The theme music handed over through xdg-open, the fallback when the desktop's associations
// name no MP3 program: xdg-open (the real one) finds a program only through $BROWSER here,
// runs it and waits for it, as it does with mailcap and browser handlers. The container must
// neither wait for that program's end (and then call it missing) nor stop xdg-open when it
// goes; and it still says so when no program is found at all.

#include "assets/AssetCatalog.h"
#include "desktop/HandOverFolder.h"
#include "desktop/OleContainer.h"

#include <QDir>
#include <QElapsedTimer>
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
    }

    void aProgramFoundByXdgOpenIsNeitherWaitedForNorCalledMissing()
    {
        // The program copies what it gets, plays on for a while and ends with an error, so
        // xdg-open tries it once more and then answers "no method". It plays on for longer
        // than the hand-over's quiet time: a file left alone that long has been taken, and
        // ending right at that time would race with it.
        const QByteArray received = QFile::encodeName(path("received"));
        writeScript(path("player"), "echo run >> '" + QFile::encodeName(path("runs")) + "'\ncp -- \"$1\" '" + received
                                        + ".part' && mv '" + received + ".part' '" + received + ".mp3'\nsleep 4\nexit 1");
        qputenv("BROWSER", QFile::encodeName(path("player")));

        QList<Message> messages;
        desktop::HandOverFolder folder;
        auto ole = std::make_unique<desktop::OleContainer>();
        ole->setHandOverFolder(&folder);
        ole->setObject(assets::bytes(assets::Asset::ThemeMusicPackage));
        ole->setMessageSink([&](const QString &p, int s, const QString &) { messages.append({p, s}); });
        ole->DoVerb();

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("received.mp3")), 20000);
        QFile got(path("received.mp3"));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(got.readAll() == themeMp3());
        // Both runs of the program end, then xdg-open's own.
        QTRY_VERIFY_WITH_TIMEOUT(runs() == 2, 30000);
        QTest::qWait(4000 + 2000);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).prompt));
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
