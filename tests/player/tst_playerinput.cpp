// The player window on the real file system with the real media component, fed the inputs a
// user can give it: every play either plays or says in a message why it cannot, the window
// keeps answering, and no process is ever started with the path (no shell sees it, no program
// found through PATH runs).

#include "AssetCatalog.h"
#include "DirListBox.h"
#include "FileListBox.h"
#include "Label.h"
#include "ListWaits.h"
#include "MediaPlayer.h"
#include "PackagedFile.h"
#include "PrivateSoundServer.h"
#include "TestApplication.h"
#include "TextBox.h"
#include "WindowRegistry.h"
#include "mp3test.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

namespace {

// A name no shell could take literally: quotes, substitutions, separators, a glob.
const QString kShellName = QStringLiteral("歌 \"a\" 'b' $(touch INJECTED1);`touch INJECTED2`&|*.mp3");
// Programs a careless player might start through PATH; each records that it ran.
const QStringList kTraps = {"xdg-open", "gio", "mpg123", "mpv", "ffplay", "gst-launch-1.0", "vlc", "mplayer"};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Processes whose command line names our folder.
QStringList processesNaming(const QString &needle)
{
    QStringList found;
    const QByteArray wanted = needle.toUtf8();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0 || pid.toInt() == int(::getpid()))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted))
            found << pid;
    }
    return found;
}

} // namespace

class TestPlayerInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkpath(QStringLiteral("traps")));
        QVERIFY(root.mkpath(QStringLiteral("music/x.mp3")));
        QVERIFY(root.mkpath(QStringLiteral("music/album")));
        m_music = root.filePath(QStringLiteral("music"));

        for (const QString &trap : kTraps) {
            const QString path = root.filePath(QStringLiteral("traps/") + trap);
            writeFile(path, "#!/bin/sh\necho \"$0 $*\" >> '" + root.filePath(QStringLiteral("trapped")).toUtf8() + "'\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", root.filePath(QStringLiteral("traps")).toUtf8() + ':' + qgetenv("PATH"));

        const QByteArray song = package::openPackagedFile(assets::bytes(assets::Asset::ThemeMusicPackage)).contents;
        QDir music(m_music);
        // Cut in the middle of a frame, a little over 12 seconds in.
        writeFile(music.filePath(QStringLiteral("cut.mp3")), song.left(100001));
        writeFile(music.filePath(kShellName), song.left(100001));
        writeFile(music.filePath(QStringLiteral("empty.mp3")), QByteArray());
        writeFile(music.filePath(QStringLiteral("picture.mp3")), assets::bytes(assets::Asset::GuideSkin));
        writeFile(music.filePath(QStringLiteral("gone.mp3")), song.left(100001));
        writeFile(music.filePath(QStringLiteral("album/a.mp3")), song.left(100001));
        QVERIFY(QDir::setCurrent(m_music));

        // What plays goes to a sound server of the test's own.
        m_noSound = m_sound.start();
        if (m_noSound.isEmpty())
            m_sound.useInThisProcess();
    }

    void init()
    {
        m_recorder.shown.clear();
        platform::Application::current()->setMessageBoxes(&m_recorder);
        m_window = std::make_unique<player::mp3test>(m_registry);
        m_window->Show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window->window()));
        // The lists read the starting folder off the GUI thread.
        QTRY_VERIFY(m_window->File1->ListCount() > 0);
    }

    void cleanup()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        QDir root(m_root.path());
        QVERIFY2(!QFile::exists(root.filePath(QStringLiteral("trapped"))), "a program was started through PATH");
        QVERIFY(!QFile::exists(m_music + QStringLiteral("/INJECTED1")));
        QVERIFY(!QFile::exists(m_music + QStringLiteral("/INJECTED2")));
        qInfo("slowest answer of the window after an action: %lld ms", m_slowest);
    }

    void theFileListShowsFilesOnly()
    {
        QStringList names;
        for (int i = 0; i < m_window->File1->ListCount(); ++i)
            names << m_window->File1->List(i);
        QVERIFY(names.contains(kShellName));
        QVERIFY(names.contains(QStringLiteral("empty.mp3")));
        QVERIFY2(!names.contains(QStringLiteral("x.mp3")), qPrintable(names.join(", ")));
    }

    void playPlaysOrSaysWhyNot_data()
    {
        QTest::addColumn<QString>("chosen");   // a name to select in the file list, or "typed:" text
        QTest::addColumn<QString>("says");     // empty: it plays
        QTest::newRow("empty path box") << "typed:" << "文件路径是空的";
        QTest::newRow("missing file") << "typed:none.mp3" << "找不到文件";
        QTest::newRow("0-byte file") << "empty.mp3" << "无法播放";
        QTest::newRow("truncated MP3 plays") << "cut.mp3" << "";
        QTest::newRow("a picture renamed .mp3") << "picture.mp3" << "无法播放";
        QTest::newRow("a folder named x.mp3") << "typed:x.mp3" << "是一个文件夹";
        QTest::newRow("quotes and shell metacharacters play") << kShellName << "";
    }

    void playPlaysOrSaysWhyNot()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, says);
        QString path;
        if (chosen.startsWith(QLatin1String("typed:"))) {
            path = chosen.mid(6).isEmpty() ? QString() : QDir(m_music).filePath(chosen.mid(6));
            m_window->Text1->setText(path);
        } else {
            select(chosen);
            path = QDir(m_music).filePath(chosen);
            QCOMPARE(m_window->Text1->Text(), path);
        }
        if (says.isEmpty() && !m_noSound.isEmpty())
            QSKIP(qPrintable(m_noSound));
        play();
        if (says.isEmpty()) {
            // The sound server takes half a second of it (it plays in real time), with no
            // word of a failure.
            QTRY_VERIFY_WITH_TIMEOUT(component()->position() > 500 || !m_recorder.shown.isEmpty(), 10000);
            QVERIFY2(m_recorder.shown.isEmpty(), qPrintable(m_recorder.shown.value(0).prompt));
            QVERIFY(component()->isPlaying());
            QCOMPARE(component()->source(), path);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
            const QString prompt = m_recorder.shown[0].prompt;
            QVERIFY2(prompt.contains(says), qPrintable(prompt));
            if (!path.isEmpty())
                QVERIFY2(prompt.contains(path), qPrintable(prompt));
            QVERIFY(!component()->isPlaying());
        }
        QCOMPARE(processesNaming(m_music), QStringList());
        stop();
    }

    void aFileDeletedAfterListingIsReported()
    {
        select(QStringLiteral("gone.mp3"));
        QVERIFY(QFile::remove(QDir(m_music).filePath(QStringLiteral("gone.mp3"))));
        play();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
        QVERIFY2(m_recorder.shown[0].prompt.contains(QStringLiteral("找不到文件")), qPrintable(m_recorder.shown[0].prompt));
        // The next choice plays.
        if (!m_noSound.isEmpty())
            QSKIP(qPrintable(m_noSound));
        select(QStringLiteral("cut.mp3"));
        play();
        QTRY_VERIFY_WITH_TIMEOUT(component()->isPlaying(), 10000);
        stop();
    }

    void aFolderRemovedWhileShownIsReported()
    {
        QVERIFY(openAndWait(*m_window->Dir1, QStringLiteral("album")));
        QCOMPARE(m_window->File1->Path(), QDir(m_music).filePath(QStringLiteral("album")));
        select(QStringLiteral("a.mp3"));
        QVERIFY(QDir(m_window->Dir1->Path()).removeRecursively());

        play();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
        QVERIFY2(m_recorder.shown[0].prompt.contains(QStringLiteral("找不到文件")), qPrintable(m_recorder.shown[0].prompt));

        // Opening it again (Enter in the folder list) says it cannot be read; the lists stay.
        const QString gone = m_window->Dir1->Path();
        m_window->Dir1->setFocus();
        QTest::keyClick(m_window->Dir1, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 2, 10000);
        QVERIFY2(m_recorder.shown[1].prompt.contains(QStringLiteral("无法读取文件夹")), qPrintable(m_recorder.shown[1].prompt));
        QCOMPARE(m_window->Dir1->Path(), gone);
        QCOMPARE(m_window->File1->Path(), gone);

        // Back up to the parent: browsing goes on.
        QVERIFY(openAndWait(*m_window->Dir1, m_music));
        QCOMPARE(m_window->File1->Path(), m_music);
        QVERIFY(QDir(m_music).mkpath(QStringLiteral("album")));
        writeFile(QDir(m_music).filePath(QStringLiteral("album/a.mp3")), QByteArray(10, 'x'));
    }

    void goingUpFromTheRootStaysAtTheRoot()
    {
        QVERIFY(openAndWait(*m_window->Dir1, QStringLiteral("/")));
        QVERIFY(openAndWait(*m_window->Dir1, QStringLiteral("..")));
        QCOMPARE(m_window->Dir1->Path(), QStringLiteral("/"));
        QVERIFY(openAndWait(*m_window->Dir1, QStringLiteral("/../..") + m_music));
        QCOMPARE(m_window->Dir1->Path(), m_music);
        QCOMPARE(m_window->File1->Path(), m_music);
        select(QStringLiteral("cut.mp3"));
        QCOMPARE(m_window->Text1->Text(), m_music + QStringLiteral("/cut.mp3"));
    }

    void anUnreadableFolderIsReported()
    {
        const QString locked = QDir(m_music).filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        QFile::setPermissions(locked, QFileDevice::Permissions());
        const bool readable = QDir(locked).isReadable();
        if (readable) {
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("running with the right to read any folder (root): nothing is unreadable");
        }
        QVERIFY(!openAndWait(*m_window->Dir1, locked));
        QCOMPARE(m_recorder.shown.size(), 1);
        QVERIFY(m_recorder.shown[0].prompt.contains(QStringLiteral("无法读取文件夹")));
        QCOMPARE(m_window->Dir1->Path(), m_music);
        QCOMPARE(m_window->File1->Path(), m_music);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    media::MediaPlayer *component() { return static_cast<media::MediaPlayer *>(m_window->ActiveMovie1); }

    void select(const QString &name)
    {
        int row = -1;
        for (int i = 0; i < m_window->File1->ListCount(); ++i)
            if (m_window->File1->List(i) == name)
                row = i;
        QVERIFY2(row >= 0, qPrintable(name));
        m_window->File1->setListIndex(row);
    }

    // A click on a hotspot, then how long until the window takes its next event.
    void clickAndTime(platform::Label *hotspot)
    {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(hotspot, Qt::LeftButton, {}, QPoint(5, 5));
        bool answered = false;
        QTimer::singleShot(0, this, [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        m_slowest = std::max(m_slowest, clock.elapsed());
        QVERIFY2(clock.elapsed() < 2000, "the window stopped answering"); // a hang guard only
    }
    void play() { clickAndTime(m_window->Label2[0]); }
    void stop() { clickAndTime(m_window->Label2[2]); }

    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/wuxia-player-input-XXXXXX")};
    QString m_music;
    app::WindowRegistry m_registry;
    std::unique_ptr<player::mp3test> m_window;
    PrivateSoundServer m_sound;
    QString m_noSound; // why nothing can play here, if so
    MessageBoxRecorder m_recorder;
    qint64 m_slowest = 0;
};

WUXIA_TEST_MAIN(TestPlayerInput)
#include "tst_playerinput.moc"
