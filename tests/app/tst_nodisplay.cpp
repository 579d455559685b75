// The real program started where there is no display to show its windows on (a text console,
// ssh without forwarding, a DISPLAY whose server is gone): it says so in Chinese on the error
// output, naming the variable it needs, and ends with status 1 rather than aborting.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestNoDisplay : public QObject
{
    Q_OBJECT
private slots:
    void endsWithAMessageInstead_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("says");
        QTest::newRow("no DISPLAY") << QString() << QStringLiteral("环境变量 DISPLAY 没有设置");
        // A display number no server listens on.
        QTest::newRow("DISPLAY without a server") << QStringLiteral(":473") << QStringLiteral("“:473”");
    }

    void endsWithAMessageInstead()
    {
        QFETCH(QString, display);
        QFETCH(QString, says);
        QTemporaryDir runtimeDir; // no Wayland compositor in it either
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(WUXIA_PROGRAM), {});
        QVERIFY(program.waitForStarted(5000));
        QVERIFY(program.waitForFinished(20000));
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(error.contains(says) && error.contains(QStringLiteral("DISPLAY")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("无法打开窗口")), qPrintable(error));
        // Nothing of the toolkit's English hint.
        QVERIFY2(!error.contains(QRegularExpression(QStringLiteral("[Rr]einstall|plugin"))), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
