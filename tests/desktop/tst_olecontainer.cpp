// The OLE container's default verb: the packaged MP3 written once into a private folder and
// handed to the desktop, failures reported in a message without ending the program, and the
// system opener's reading of xdg-open's answer.

#include "assets/AssetCatalog.h"
#include "desktop/DesktopOpener.h"
#include "runtime/MessageBoxes.h"
#include "desktop/OleContainer.h"
#include "runtime/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using desktop::DesktopOpener;
using desktop::OleContainer;

// Registering Failure as a metatype lets it be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(desktop::DesktopOpener::Failure)

namespace {

// One call to the container's message sink: the prompt, a style from runtime's message constants,
// and the box's title.
struct Message
{
    QString prompt;
    int style;
    QString title;
};

// Records every hand-over; fails them when told to.
class FakeOpener : public DesktopOpener
{
public:
    // `opened` must outlive the opener; with a failure given, each open reports it at once through
    // the handler, with the detail "xdg-open 4" that the stop message is expected to quote.
    explicit FakeOpener(QStringList *opened, std::optional<Failure> failure = std::nullopt)
        : m_opened(opened), m_failure(failure) {}
    void open(const QString &path, FailureHandler onFailure) override
    {
        // The path is recorded before any failure, so a failed hand-over still counts as a try.
        m_opened->append(path);
        if (m_failure)
            onFailure(*m_failure, QStringLiteral("xdg-open 4"));
    }

private:
    QStringList *m_opened;
    std::optional<Failure> m_failure;
};

QByteArray storedPackage() { return assets::bytes(assets::Asset::ThemeMusicPackage); }

// A container of the theme package whose hand-overs and messages are recorded.
struct Recorded
{
    explicit Recorded(std::optional<DesktopOpener::Failure> failure = std::nullopt)
    {
        ole.setObject(storedPackage());
        ole.setDesktopOpener(std::make_unique<FakeOpener>(&opened, failure));
        ole.setMessageSink([this](const QString &p, int s, const QString &t) { messages.append({p, s, t}); });
    }
    QStringList opened;
    QList<Message> messages;
    OleContainer ole; // goes first: its opener records into `opened`
};

// The MP3 as the package's layout places it: Ole10Native fills sectors 46 onwards of the
// compound file behind the 24-byte header, and the file starts 83 bytes into the stream.
QByteArray themeMp3()
{
    // 2237336 bytes is also the size the tests require of the written copy.
    return storedPackage().mid(24 + 47 * 512 + 83, 2237336);
}

} // namespace

class TestOleContainer : public QObject
{
    Q_OBJECT

private slots:
    void defaultVerbHandsOverThePackagedMp3()
    {
        Recorded c;

        c.ole.DoVerb();
        QCOMPARE(c.opened.size(), 1);
        const QFileInfo file(c.opened.first());
        QCOMPARE(file.fileName(), assets::gameTitle() + QStringLiteral(".mp3"));
        QFile f(file.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QCOMPARE(written.size(), 2237336);
        QVERIFY(written == themeMp3());

        // Masking with 0777 drops the file-type bits: the folder must be 0700 and the copy 0600,
        // open to the owner only.
        struct stat folder {}, plain {};
        QCOMPARE(::stat(QFile::encodeName(file.path()).constData(), &folder), 0);
        QCOMPARE(::stat(QFile::encodeName(file.filePath()).constData(), &plain), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        QCOMPARE(plain.st_mode & 0777, 0600u);

        // A second click hands the same file over again without writing it anew.
        c.ole.DoVerb();
        QCOMPARE(c.opened.size(), 2);
        QCOMPARE(c.opened.at(1), c.opened.at(0));
        struct stat again {};
        QCOMPARE(::stat(QFile::encodeName(file.filePath()).constData(), &again), 0);
        // The same inode shows the second click neither rewrote nor replaced the file.
        QCOMPARE(again.st_ino, plain.st_ino);
        // Messages arrive only after the click's handler returns, so queued events are run before
        // checking that none came.
        QCoreApplication::processEvents();
        QVERIFY(c.messages.isEmpty());
    }

    void privateFolderGoesWithTheContainer()
    {
        QStringList opened;
        {
            OleContainer ole;
            ole.setObject(storedPackage());
            ole.setDesktopOpener(std::make_unique<FakeOpener>(&opened));
            ole.DoVerb();
            QVERIFY(QFileInfo::exists(opened.first()));
        }
        // Destroying the container removes the whole folder holding the copy, not just the file.
        QVERIFY(!QFileInfo::exists(QFileInfo(opened.first()).path()));
    }

    void neverWritesThroughAPlantedLink()
    {
        Recorded c;
        c.ole.DoVerb();

        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep me");
        v.close();
        QVERIFY(QFile::remove(c.opened.first()));
        // The copy is swapped for a link to a file elsewhere; the next click must leave that
        // file's contents as they were.
        QVERIFY(QFile::link(victim, c.opened.first()));

        // The next click writes a fresh copy in a fresh folder and hands that over.
        c.ole.DoVerb();
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep me"));
        QCOMPARE(c.opened.size(), 2);
        // The fresh copy has a new folder but the same name, the full size, and is a real file
        // rather than the link.
        QVERIFY(QFileInfo(c.opened[1]).path() != QFileInfo(c.opened[0]).path());
        QCOMPARE(QFileInfo(c.opened[1]).fileName(), QFileInfo(c.opened[0]).fileName());
        QCOMPARE(QFileInfo(c.opened[1]).size(), 2237336);
        QVERIFY(!QFileInfo(c.opened[1]).isSymLink());
        QCoreApplication::processEvents();
        QVERIFY(c.messages.isEmpty());
    }

    void copyIsMadeAgainWhenItsFolderVanished()
    {
        Recorded c;
        c.ole.DoVerb();
        // A temp cleaner takes the private folder (the copy's folder, and the program's own
        // folder around it) while the program runs.
        QDir privateFolder = QFileInfo(c.opened.first()).dir();
        // When the copy's folder sits inside a wuxia-companion- folder, that outer folder is
        // removed too; the check against tmp keeps the system's temporary folder itself from being
        // deleted.
        if (QFileInfo(privateFolder.path()).dir().dirName().startsWith(QLatin1String("wuxia-companion-")))
            privateFolder = QFileInfo(privateFolder.path()).dir();
        QVERIFY(privateFolder.dirName() != QLatin1String("tmp"));
        QVERIFY(privateFolder.removeRecursively());
        QVERIFY(!QFileInfo::exists(c.opened.first()));

        c.ole.DoVerb();
        QCOMPARE(c.opened.size(), 2);
        QCOMPARE(QFileInfo(c.opened[1]).size(), 2237336);
        QCoreApplication::processEvents();
        QVERIFY2(c.messages.isEmpty(), qPrintable(c.messages.value(0).prompt));
    }

    void aTmpdirThatDoesNotExistFallsBackToTheStandardFolder()
    {
        const QByteArray oldTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/nonexistent-wuxia-tmp/below");
        QStringList opened;
        {
            OleContainer ole;
            ole.setObject(storedPackage());
            ole.setDesktopOpener(std::make_unique<FakeOpener>(&opened));
            ole.DoVerb();
        }
        // TMPDIR is restored only after the container is gone, so its cleanup also runs under the
        // folder that does not exist.
        qputenv("TMPDIR", oldTmpdir);
        QCOMPARE(opened.size(), 1);
        QVERIFY2(opened.first().startsWith(QStringLiteral("/tmp/")), qPrintable(opened.first()));
    }

    void desktopFailureIsReportedAndTheProgramGoesOn_data()
    {
        QTest::addColumn<DesktopOpener::Failure>("failure");
        QTest::addColumn<QString>("says");
        QTest::addColumn<int>("style");
        // NoProgram gives an information box; HandOverFailed gives a stop box that carries the
        // opener's detail in parentheses.
        QTest::newRow("no program for MP3 files") << DesktopOpener::Failure::NoProgram
                                                  << QStringLiteral("没有可以播放 MP3 文件的程序") << runtime::MessageInformation;
        QTest::newRow("hand-over failed") << DesktopOpener::Failure::HandOverFailed
                                          << QStringLiteral("无法把主题音乐交给系统的 MP3 播放程序（xdg-open 4）") << runtime::MessageStop;
    }

    void desktopFailureIsReportedAndTheProgramGoesOn()
    {
        QFETCH(DesktopOpener::Failure, failure);
        QFETCH(QString, says);
        QFETCH(int, style);
        Recorded c(failure);

        c.ole.DoVerb();
        // The fake reports its failure inside open, yet no message exists yet; QTRY_COMPARE runs
        // the event loop until the deferred one arrives.
        QVERIFY(c.messages.isEmpty()); // shown after the click's handler has returned
        QTRY_COMPARE(c.messages.size(), 1);
        QVERIFY2(c.messages.first().prompt.contains(says), qPrintable(c.messages.first().prompt));
        QCOMPARE(c.messages.first().style, style);
        QCOMPARE(c.messages.first().title, QStringLiteral("主题音乐"));

        // The next click tries again.
        c.ole.DoVerb();
        // A failed hand-over does not keep the next click from reaching the opener.
        QCOMPARE(c.opened.size(), 2);
    }

    void malformedObjectIsAnError()
    {
        QByteArray broken = storedPackage();
        broken[24 + 1024 + 76] = 50; // root child outside the directory
        OleContainer ole;
        QStringList opened;
        ole.setDesktopOpener(std::make_unique<FakeOpener>(&opened));
        ole.setObject(broken);
        // The broken object throws from DoVerb before anything reaches the opener.
        QVERIFY_THROWS_EXCEPTION(runtime::RuntimeError, ole.DoVerb());
        QVERIFY(opened.isEmpty());
    }

    void systemOpenerReadsXdgOpensAnswer_data()
    {
        QTest::addColumn<int>("status");
        // The column holds the Failure's int value, so it can be compared with what the callback
        // reports.
        QTest::addColumn<int>("failure"); // -1: none
        QTest::newRow("opened") << 0 << -1;
        QTest::newRow("no program") << 3 << int(DesktopOpener::Failure::NoProgram);
        QTest::newRow("action failed") << 4 << int(DesktopOpener::Failure::HandOverFailed);
    }

    void systemOpenerReadsXdgOpensAnswer()
    {
        QFETCH(int, status);
        QFETCH(int, failure);
        // A stand-in xdg-open first on PATH records its arguments and answers with `status`.
        QTemporaryDir bin;
        const QString log = bin.filePath(QStringLiteral("args"));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script logs its argument count and first argument, then exits with the row's status;
        // 0, 3 and 4 must map to no failure, NoProgram and HandOverFailed.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1'\nexit %2\n").arg(log).arg(status).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);

        // A semicolon, $(...) and quotes in the name would change the argument count or text if
        // any shell read it.
        const QString target = bin.filePath(QStringLiteral("a file; with $(odd) 'name'.mp3"));
        int reported = -1;
        bool answered = false;
        desktop::SystemDesktopOpener opener;
        opener.open(target, [&](DesktopOpener::Failure f, const QString &) { reported = int(f); answered = true; });
        QTRY_VERIFY(QFile::exists(log));
        // A failure row waits for the callback; success has no event to wait for, so a short wait
        // gives any wrong callback time to appear.
        if (failure >= 0)
            QTRY_VERIFY(answered);
        else
            QTest::qWait(200);
        // PATH is restored before the comparisons, so a failing one does not leave the script
        // first on PATH for later tests.
        qputenv("PATH", oldPath);
        QCOMPARE(reported, failure);

        QFile args(log);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // xdg-open must have received exactly one argument, the target path unchanged.
        QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("1\n") + target + QLatin1Char('\n'));
    }
};

QTEST_MAIN(TestOleContainer)
#include "tst_olecontainer.moc"
