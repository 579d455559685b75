// The real program on its own X server: SIGTERM, SIGINT and SIGHUP end it cleanly (status 0)
// and take the theme music's private copy with it, as does the end of the X server; a
// termination request during the intro ends it before the guide window is made; a link planted
// in place of its private folder is removed as a link, and the folder it points to keeps every
// file. Two copies running at once with the same TMPDIR keep to their own copies, and an MP3
// program slow to open the music still gets it when the guide window was closed at once. The
// desktop is private: its MP3 handler logs the path it is given.

#include "PrivateDesktop.h"
#include "X11Session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

constexpr QSize kGuideSize(570, 378);
constexpr QPoint kMusicHotspot(80, 276);
constexpr QPoint kCloseHotspot(552, 12);
constexpr qint64 kThemeMusicBytes = 2237336;

} // namespace

class TestSignalsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_x = std::make_unique<X11Session>(true);
        if (!m_x->isRunning())
            QSKIP("no X server could be started");
        QDir home(m_home.path());
        QVERIFY(home.mkpath(QStringLiteral("tmp")));
        // The handler logs the path and checks the file is whole while the program runs.
        QVERIFY(m_desktop.create(home.path(), "echo \"$(stat -c %s -- \"$1\") $1\" >> '"
                                                  + home.filePath("handled.log").toUtf8() + "'"));
        m_tmp = home.filePath(QStringLiteral("tmp"));
    }

    // What a failed test left in TMPDIR is not the next one's.
    void init()
    {
        QDir tmp(m_tmp);
        QVERIFY(tmp.removeRecursively() && tmp.mkpath(m_tmp));
    }

    void signalsEndTheProgramAndTakeTheCopy_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsEndTheProgramAndTakeTheCopy()
    {
        QFETCH(int, signal);
        QFile::remove(QDir(m_home.path()).filePath(QStringLiteral("handled.log")));
        QProcess program;
        start(program);
        const QString window = guideWindow(program, {});
        QVERIFY(!window.isEmpty());
        clickMusic(window);
        const QStringList handled = waitForHandled(1);
        QCOMPARE(handled.size(), 1);
        QVERIFY2(handled[0].startsWith(QString::number(kThemeMusicBytes) + QLatin1Char(' ') + m_tmp + QLatin1Char('/')),
                 qPrintable(handled[0]));
        QVERIFY(!ours().isEmpty());

        QVERIFY(::kill(pid_t(program.processId()), signal) == 0);
        QVERIFY2(program.waitForFinished(30000), "the signal did not end the program");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(ours(), QStringList());
    }

    void endOfTheXServerTakesTheCopy()
    {
        QFile::remove(QDir(m_home.path()).filePath(QStringLiteral("handled.log")));
        auto x = std::make_unique<X11Session>(true);
        QVERIFY(x->isRunning());
        QProcess program;
        start(program, nullptr, x.get());
        const QString window = x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 60000, {}, &program);
        QVERIFY(!window.isEmpty());
        clickMusic(window, x.get());
        QCOMPARE(waitForHandled(1).size(), 1);
        QVERIFY(!ours().isEmpty());

        x.reset(); // the display goes; the toolkit ends the program on its own path
        QVERIFY2(program.waitForFinished(30000), "the end of the display did not end the program");
        QCOMPARE(ours(), QStringList());
    }

    void terminationDuringTheIntroEndsBeforeTheGuide()
    {
        // Every window made on the display, as the server reports it, from before the start.
        QProcess watch;
        watch.setProcessEnvironment(m_x->environment());
        watch.start(QStringLiteral("xev"), {"-root", "-event", "substructure"});
        QVERIFY(watch.waitForStarted(5000));
        QProcess program;
        start(program);
        const QString intro = m_x->findWindow(QStringLiteral("^Form1$"), QSize(151, 103), 60000, {}, &program);
        QVERIFY(!intro.isEmpty());

        QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);
        QVERIFY2(program.waitForFinished(30000), "the signal did not end the program");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        watch.terminate();
        QVERIFY(watch.waitForFinished(5000));
        const QByteArray events = watch.readAllStandardOutput();
        QVERIFY2(events.contains("width 151, height 103"), "the watch saw no intro window");
        QVERIFY2(!events.contains("width 570, height 378"), "the guide window was made after the request");
        QCOMPARE(ours(), QStringList());
    }

    void linkPlantedInPlaceOfTheFolderIsNotFollowed()
    {
        QFile::remove(QDir(m_home.path()).filePath(QStringLiteral("handled.log")));
        QDir home(m_home.path());
        const QString outside = home.filePath(QStringLiteral("outside"));
        QVERIFY(home.mkpath(QStringLiteral("outside/keep")));
        QFile kept(outside + QStringLiteral("/keep/file.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept\n") == 5);
        kept.close();
        QProcess program;
        start(program);
        const QString window = guideWindow(program, {});
        QVERIFY(!window.isEmpty());
        clickMusic(window);
        QCOMPARE(waitForHandled(1).size(), 1);
        const QStringList made = ours();
        QCOMPARE(made.size(), 1);
        const QString folder = QDir(m_tmp).filePath(made[0]);
        QVERIFY(QDir().rename(folder, home.filePath(QStringLiteral("moved"))));
        QVERIFY(QFile::link(outside, folder));

        QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);
        QVERIFY2(program.waitForFinished(30000), "the signal did not end the program");
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("keep")});
        QFile after(outside + QStringLiteral("/keep/file.txt"));
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("kept\n"));
        QCOMPARE(ours(), QStringList()); // the link went, as a link
    }

    void slowProgramGetsTheMusicAfterTheGuideClosedAtOnce()
    {
        // A desktop of its own whose MP3 program opens the file two seconds after it started.
        PrivateDesktop slow;
        const QString root = QDir(m_home.path()).filePath(QStringLiteral("slow"));
        const QByteArray received = QFile::encodeName(QDir(root).filePath(QStringLiteral("received")));
        QVERIFY(slow.create(root, "sleep 2\ncp -- \"$1\" '" + received + ".part' && mv '" + received + ".part' '"
                                      + received + ".mp3'"));
        QProcess program;
        start(program, &slow);
        const QString window = guideWindow(program, {});
        QVERIFY(!window.isEmpty());
        clickMusic(window);
        xdotool({"mousemove", "--window", window, QString::number(kCloseHotspot.x()), QString::number(kCloseHotspot.y())});
        xdotool({"click", "1"});

        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QFile got(QFile::decodeName(received) + QStringLiteral(".mp3"));
        QVERIFY2(got.open(QIODevice::ReadOnly), "the MP3 program did not get the music");
        QFile package(qEnvironmentVariable("WUXIA_SOURCE_DIR") + QStringLiteral("/assets/ThemeMusicPackage.bin"));
        QVERIFY(package.open(QIODevice::ReadOnly));
        // The MP3 inside the package: Ole10Native from sector 46, the file 83 bytes into it.
        QVERIFY(got.readAll() == package.readAll().mid(24 + 47 * 512 + 83, kThemeMusicBytes));
        QCOMPARE(ours(), QStringList());
    }

    void twoCopiesKeepToTheirOwnFiles()
    {
        QFile::remove(QDir(m_home.path()).filePath(QStringLiteral("handled.log")));
        QProcess first, second;
        start(first);
        const QString firstWindow = guideWindow(first, {});
        QVERIFY(!firstWindow.isEmpty());
        start(second);
        const QString secondWindow = guideWindow(second, {firstWindow});
        QVERIFY(!secondWindow.isEmpty());
        clickMusic(firstWindow);
        QCOMPARE(waitForHandled(1).size(), 1);
        clickMusic(secondWindow);
        const QStringList handled = waitForHandled(2);
        QCOMPARE(handled.size(), 2);
        const QString firstCopy = handled[0].section(QLatin1Char(' '), 1, -1);
        const QString secondCopy = handled[1].section(QLatin1Char(' '), 1, -1);
        QVERIFY(QFileInfo(firstCopy).absolutePath() != QFileInfo(secondCopy).absolutePath());
        QCOMPARE(ours().size(), 2);

        first.terminate();
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFile::exists(firstCopy));
        QCOMPARE(QFileInfo(secondCopy).size(), kThemeMusicBytes);
        QCOMPARE(second.state(), QProcess::Running);

        second.terminate();
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(ours(), QStringList());
    }

private:
    void start(QProcess &program, const PrivateDesktop *desktop = nullptr, const X11Session *x = nullptr)
    {
        QProcessEnvironment env = (x ? x : m_x.get())->environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), m_tmp);
        (desktop ? *desktop : m_desktop).applyTo(env);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(WUXIA_PROGRAM), {});
        QVERIFY(program.waitForStarted(5000));
    }

    QByteArray xdotool(const QStringList &arguments, const X11Session *x = nullptr)
    {
        return (x ? x : m_x.get())->run(QStringLiteral("xdotool"), arguments);
    }

    // The program's guide window: 570 x 378, not one of `known` (hang guard 60 s).
    QString guideWindow(const QProcess &program, const QStringList &known)
    {
        return m_x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 60000, known, &program);
    }

    void clickMusic(const QString &window, const X11Session *x = nullptr)
    {
        xdotool({"windowraise", window}, x);
        QTest::qWait(300);
        xdotool({"mousemove", "--window", window, QString::number(kMusicHotspot.x()), QString::number(kMusicHotspot.y())}, x);
        xdotool({"click", "1"}, x);
    }

    QStringList waitForHandled(int count)
    {
        QElapsedTimer clock;
        clock.start();
        QStringList lines;
        while (clock.elapsed() < 30000) {
            QFile log(QDir(m_home.path()).filePath(QStringLiteral("handled.log")));
            if (log.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= count)
                break;
            QTest::qWait(100);
        }
        return lines;
    }

    // What the program left in its TMPDIR (Qt's own runtime folder goes elsewhere).
    QStringList ours() const
    {
        return QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_home;
    PrivateDesktop m_desktop;
    std::unique_ptr<X11Session> m_x;
    QString m_tmp;
};

QTEST_GUILESS_MAIN(TestSignalsX11)
#include "tst_signals_x11.moc"
