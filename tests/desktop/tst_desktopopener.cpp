// The system opener in a private desktop whose default MP3 program is a recorder: the
// recorder gets the path as its single argument, straight from the desktop's associations,
// without xdg-open (a trap of that name first on PATH must stay untouched).

#include "desktop/DesktopOpener.h"
#include "PrivateDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir *g_desktop = nullptr;

void writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A desktop of its own whose MP3 program records its arguments, and a trap named xdg-open
// first on PATH.
void makePrivateDesktop(const QString &root)
{
    PrivateDesktop desktop;
    const QByteArray handled = QFile::encodeName(root + "/handled");
    if (!desktop.create(root, "printf '%s\\n' \"$#\" \"$1\" > '" + handled + ".tmp' && mv '" + handled
                                  + ".tmp' '" + handled + "'"))
        qFatal("cannot make the private desktop");
    desktop.applyToThisProcess();
    writeFile(root + "/bin/xdg-open",
              "#!/bin/sh\ntouch \"" + QFile::encodeName(root) + "/xdg-open-ran\"\nexit 4\n", true);
    qputenv("PATH", QFile::encodeName(root + "/bin") + ':' + qgetenv("PATH"));
}

} // namespace

class TestDesktopOpener : public QObject
{
    Q_OBJECT
private slots:
    void startsTheDefaultProgramDirectly()
    {
        const QString root = g_desktop->path();
        const QString target = root + QStringLiteral("/主题 a file; with $(odd) 'name'.mp3");
        writeFile(target, QByteArray(4096, '\0'));

        bool failed = false;
        desktop::SystemDesktopOpener opener;
        opener.open(target, [&](desktop::DesktopOpener::Failure, const QString &) { failed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root + "/handled"), 10000);

        QFile args(root + "/handled");
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("1\n") + target + QLatin1Char('\n'));
        QVERIFY(!failed);
        QVERIFY(!QFile::exists(root + "/xdg-open-ran"));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir desktop;
    g_desktop = &desktop;
    makePrivateDesktop(desktop.path());
    QCoreApplication app(argc, argv);
    TestDesktopOpener test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopopener.moc"
