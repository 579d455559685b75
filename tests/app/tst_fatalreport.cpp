// How the program ends, run by fatal_driver (the program's start-up with one failing double):
// an error escaping a real handler of each window becomes the fatal report and exit status 1;
// a normal end, SIGTERM and SIGINT end with status 0. In every case the theme music's private
// copy and its folder are gone, and two copies sharing TMPDIR leave each other's files alone.

#include "PrivateDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

namespace {

struct Box {
    int style = 0;
    QString title;
    QString prompt;
};

struct Report {
    QList<Box> boxes;
    QString extracted;
};

Report readReport(const QString &path)
{
    QFile file(path);
    Report report;
    if (!file.open(QIODevice::ReadOnly))
        return report;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("extracted "))) {
            report.extracted = lines[i].mid(10);
        } else if (lines[i].startsWith(QLatin1String("box ")) && i + 1 < lines.size()) {
            Box box{lines[i].mid(4).toInt(), lines[i + 1], {}};
            QStringList prompt;
            for (i += 2; i < lines.size() && lines[i] != QLatin1String("--"); ++i)
                prompt << lines[i];
            box.prompt = prompt.join(QLatin1Char('\n'));
            report.boxes << box;
        }
    }
    return report;
}

// A run of the driver with its own TMPDIR and a desktop whose MP3 program reads the file and
// returns (a stand-in xdg-open on PATH does nothing).
class DriverRun
{
public:
    DriverRun(const QString &scenario, const QString &tmp, const QString &bin,
              const PrivateDesktop &desktop, const QString &reportPath, const QString &resources = {})
        : m_reportPath(reportPath)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        // A private desktop whose MP3 program is a stand-in; its runtime folder also keeps Qt
        // from making one in TMPDIR, which is not the program's.
        desktop.applyTo(env);
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList arguments = {scenario, reportPath};
        if (!resources.isEmpty())
            arguments << resources;
        m_process.start(QStringLiteral(WUXIA_FATAL_DRIVER), arguments);
    }
    ~DriverRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess &process() { return m_process; }
    Report report() const { return readReport(m_reportPath); }
    // Waits until the driver has written the theme music's copy (hang guard 60 s).
    QString waitForExtracted()
    {
        QElapsedTimer clock;
        clock.start();
        while (report().extracted.isEmpty() && m_process.state() != QProcess::NotRunning
               && clock.elapsed() < 60000)
            QTest::qWait(50);
        return report().extracted;
    }

private:
    QString m_reportPath;
    QProcess m_process;
};

} // namespace

class TestFatalReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkpath(QStringLiteral("bin")));
        m_bin = root.filePath(QStringLiteral("bin"));
        // The same stand-in answers as the desktop's MP3 program and as xdg-open.
        QFile opener(root.filePath(QStringLiteral("bin/xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(m_desktop.create(root.path(), "cat -- \"$1\" > /dev/null"));

        // Damaged copies of built-in assets, each as resources that take the built-in one's
        // place: the guide skin with its second half zeroed (which Qt's reader alone shows with
        // a grey half) and the walkthrough with a byte that is no code page 936 character.
        m_damaged[QStringLiteral("skin")] = damagedResources(QStringLiteral("GuideSkin.jpg"), [](QByteArray &b) {
            for (qsizetype i = b.size() / 2; i < b.size() - 2; ++i)
                b[i] = 0;
        });
        m_damaged[QStringLiteral("text")] = damagedResources(QStringLiteral("WalkthroughText.txt"), [](QByteArray &b) {
            b.insert(b.indexOf("\r\n"), '\x81');
        });
        QVERIFY(!m_damaged.values().contains(QString()));
    }

    void endsAsIntended_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reported"); // empty: no fatal report
        QTest::addColumn<QString>("damaged");  // which damaged asset replaces the built-in one
        QTest::newRow("intro window: the reveal shows a window that cannot be built")
            << "intro" << 1 << "无法建立引导窗口" << "";
        QTest::newRow("guide window: the player button's window cannot be built")
            << "guide" << 1 << "无法建立播放器窗口" << "";
        QTest::newRow("player window: the media component refuses the source")
            << "player" << 1 << "媒体控件拒绝了成员 1026 的赋值" << "";
        QTest::newRow("guide window: its skin's second half is damaged")
            << "show" << 1 << "解码器报告数据已损坏" << "skin";
        QTest::newRow("guide window: its walkthrough is not code page 936")
            << "show" << 1 << "攻略文字" << "text";
        QTest::newRow("normal end through the close hotspot") << "close" << 0 << "" << "";
    }

    void endsAsIntended()
    {
        QFETCH(QString, scenario);
        QFETCH(int, status);
        QFETCH(QString, reported);
        QFETCH(QString, damaged);
        const QString tmp = freshFolder(scenario + damaged);
        DriverRun run(scenario, tmp, m_bin, m_desktop, tmp + QStringLiteral(".report"), m_damaged.value(damaged));
        QVERIFY2(run.process().waitForFinished(120000), "the program hung");
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process().exitCode(), status);

        const Report report = run.report();
        QList<Box> fatal;
        for (const Box &box : report.boxes)
            if (box.style == 16)
                fatal << box;
        if (reported.isEmpty()) {
            QCOMPARE(fatal.size(), 0);
        } else {
            QCOMPARE(fatal.size(), 1);
            QVERIFY2(fatal[0].prompt.startsWith(QStringLiteral("运行时错误")), qPrintable(fatal[0].prompt));
            QVERIFY2(fatal[0].prompt.contains(reported), qPrintable(fatal[0].prompt));
        }
        if (scenario != QLatin1String("intro") && scenario != QLatin1String("show")) {
            QVERIFY2(report.extracted.startsWith(tmp + QLatin1Char('/')), qPrintable(report.extracted));
            QVERIFY(!QFile::exists(report.extracted));
        }
        QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void signalsEndCleanlyAndCopiesKeepTheirOwnFiles()
    {
        const QString tmp = freshFolder(QStringLiteral("shared"));
        DriverRun first(QStringLiteral("wait"), tmp, m_bin, m_desktop, tmp + QStringLiteral(".first"));
        DriverRun second(QStringLiteral("wait"), tmp, m_bin, m_desktop, tmp + QStringLiteral(".second"));
        const QString firstCopy = first.waitForExtracted();
        const QString secondCopy = second.waitForExtracted();
        QVERIFY(!firstCopy.isEmpty());
        QVERIFY(!secondCopy.isEmpty());
        QVERIFY(QFileInfo(firstCopy).absolutePath() != QFileInfo(secondCopy).absolutePath());
        QCOMPARE(QFileInfo(firstCopy).size(), 2237336);
        QCOMPARE(QFileInfo(secondCopy).size(), 2237336);

        // SIGTERM ends the first; the second's copy stays whole.
        first.process().terminate();
        QVERIFY2(first.process().waitForFinished(60000), "SIGTERM did not end the program");
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process().exitCode(), 0);
        QVERIFY(!QFile::exists(QFileInfo(firstCopy).absolutePath()));
        QCOMPARE(QFileInfo(secondCopy).size(), 2237336);

        // SIGINT ends the second.
        QVERIFY(::kill(pid_t(second.process().processId()), SIGINT) == 0);
        QVERIFY2(second.process().waitForFinished(60000), "SIGINT did not end the program");
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        for (const Report &report : {first.report(), second.report()})
            for (const Box &box : report.boxes)
                QVERIFY2(box.style != 16, qPrintable(box.prompt));
    }

private:
    QString freshFolder(const QString &name)
    {
        const QString path = QDir(m_root.path()).filePath(QStringLiteral("tmp-") + name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir m_root;
    // A resource file holding a damaged copy of one built-in asset; empty when it could not
    // be made.
    QString damagedResources(const QString &asset, const std::function<void(QByteArray &)> &damage)
    {
        QDir root(m_root.path());
        QFile intact(qEnvironmentVariable("WUXIA_SOURCE_DIR") + QStringLiteral("/assets/") + asset);
        if (!intact.open(QIODevice::ReadOnly) || !root.mkpath(asset))
            return {};
        QByteArray bytes = intact.readAll();
        damage(bytes);
        const QDir folder(root.filePath(asset));
        QFile copy(folder.filePath(asset));
        QFile qrc(folder.filePath(QStringLiteral("damaged.qrc")));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !qrc.open(QIODevice::WriteOnly))
            return {};
        qrc.write("<RCC><qresource prefix=\"/assets\"><file>" + asset.toUtf8() + "</file></qresource></RCC>\n");
        copy.close();
        qrc.close();
        const QString rccFile = folder.filePath(QStringLiteral("damaged.rcc"));
        QProcess rcc;
        rcc.start(QStringLiteral(WUXIA_RCC), {"--binary", "-o", rccFile, qrc.fileName()});
        return rcc.waitForFinished(30000) && rcc.exitCode() == 0 ? rccFile : QString();
    }

    QString m_bin;
    QMap<QString, QString> m_damaged;
    PrivateDesktop m_desktop;
};

QTEST_GUILESS_MAIN(TestFatalReport)
#include "tst_fatalreport.moc"
