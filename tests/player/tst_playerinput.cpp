// The player window on the real file system with the real media component, fed the inputs a
// user can give it: every play either plays or says in a message why it cannot, the window
// keeps answering, and no process is ever started with the path (no shell sees it, no program
// found through PATH runs); a tagged track's cut-off name tells its tags in a tooltip.

#include "assets/AssetCatalog.h"
#include "controls/DirListBox.h"
#include "controls/DriveListBox.h"
#include "controls/FileListBox.h"
#include "HangingFileSystem.h"
#include "controls/Label.h"
#include "ListWaits.h"
#include "media/MediaPlayer.h"
#include "NamedFiles.h"
#include "compoundfile/PackagedFile.h"
#include "PrivateSoundServer.h"
#include "TestApplication.h"
#include "controls/TextBox.h"
#include "ToneFiles.h"
#include "registry/WindowRegistry.h"
#include "app/Program.h"
#include "files/DirectorySource.h"
#include "player/mp3test.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A name no shell could take literally: quotes, substitutions, separators, a glob.
const QString kShellName = QStringLiteral("歌 \"a\" 'b' $(touch INJECTED1);`touch INJECTED2`&|*.mp3");
// A track name wider than the file list.
const QString kLongTrackName = QStringLiteral("一首名字非常非常长的江湖曲子用来试试列表宽度.mp3");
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

// The files this process holds open whose paths start with the folder's (the file system's
// own record, /proc/self/fd).
QStringList openFilesUnder(const QString &folder)
{
    QStringList open;
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files)) {
        char target[4096];
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, n).startsWith(prefix))
            open << fd + QStringLiteral(" -> ") + QString::fromUtf8(target, n);
    }
    return open;
}

// Latin words in a message once its path is taken out; the program's messages are Chinese
// through and through (MP3 is the format's name).
QStringList latinWords(QString prompt, const QString &path)
{
    prompt.remove(path);
    QStringList words;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9]+")).globalMatch(prompt);
    while (it.hasNext())
        words << it.next().captured();
    words.removeAll(QStringLiteral("MP3"));
    return words;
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

        const QByteArray song = compoundfile::openPackagedFile(assets::bytes(assets::Asset::ThemeMusicPackage)).contents;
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
        runtime::Application::current()->setMessageBoxes(&m_recorder);
        const app::Services real = app::realServices();
        m_window = std::make_unique<player::mp3test>(m_registry, real.directorySource(), real.mediaPlayer);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window->window()));
        // The lists read the starting folder off the GUI thread.
        QTRY_VERIFY(m_window->File1->count() > 0);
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

    void aCutOffTrackNameTellsItsTagsInATooltip()
    {
        // Tagged by lame, a writer of tags we did not write.
        const QByteArray track = tones::toneMp3(2.0, {"--id3v2-only", "--id3v2-utf16", "--tt", "竹林听风", "--ta", "墨竹生"});
        QVERIFY(!track.isEmpty());
        showTipOfTrackAlone(QStringLiteral("tagged"), track);
        QTRY_COMPARE(QToolTip::text(), kLongTrackName + QStringLiteral("\n标题：竹林听风\n艺术家：墨竹生\n时长：0:02"));
    }

    // A title of megabytes (a damaged or hostile tag) shows cut to one short line.
    void aHugeTitleShowsCut()
    {
        const QByteArray title = QStringLiteral("剑").toUtf8().repeated(5 * 1024 * 1024 / 3);
        showTipOfTrackAlone(QStringLiteral("hugetitle"), tones::withId3Title(title, tones::toneMp3(1.0)));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text().contains(QStringLiteral("时长")), 20000);
        // The name, perhaps the title (a reader may also pass over a frame that big), the length.
        const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), kLongTrackName);
        QVERIFY2(lines.size() <= 3, qPrintable(QString::number(lines.size())));
        for (const QString &line : lines)
            QVERIFY2(line.size() < 300, qPrintable(QString::number(line.size())));
    }

    void theFileListShowsFilesOnly()
    {
        QStringList names;
        for (int i = 0; i < m_window->File1->count(); ++i)
            names << m_window->File1->name(i);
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
            QCOMPARE(m_window->Text1->text(), path);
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
        QCOMPARE(m_window->File1->path(), QDir(m_music).filePath(QStringLiteral("album")));
        select(QStringLiteral("a.mp3"));
        QVERIFY(QDir(m_window->Dir1->path()).removeRecursively());

        play();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
        QVERIFY2(m_recorder.shown[0].prompt.contains(QStringLiteral("找不到文件")), qPrintable(m_recorder.shown[0].prompt));

        // Opening it again (Enter in the folder list) says it cannot be read; the lists stay.
        const QString gone = m_window->Dir1->path();
        m_window->Dir1->setFocus();
        QTest::keyClick(m_window->Dir1, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 2, 10000);
        QVERIFY2(m_recorder.shown[1].prompt.contains(QStringLiteral("无法读取文件夹")), qPrintable(m_recorder.shown[1].prompt));
        QCOMPARE(m_window->Dir1->path(), gone);
        QCOMPARE(m_window->File1->path(), gone);

        // Back up to the parent: browsing goes on.
        QVERIFY(openAndWait(*m_window->Dir1, m_music));
        QCOMPARE(m_window->File1->path(), m_music);
        QVERIFY(QDir(m_music).mkpath(QStringLiteral("album")));
        writeFile(QDir(m_music).filePath(QStringLiteral("album/a.mp3")), QByteArray(10, 'x'));
    }

    void goingUpFromTheRootStaysAtTheRoot()
    {
        QVERIFY(openAndWait(*m_window->Dir1, QStringLiteral("/")));
        QVERIFY(openAndWait(*m_window->Dir1, QStringLiteral("..")));
        QCOMPARE(m_window->Dir1->path(), QStringLiteral("/"));
        QVERIFY(openAndWait(*m_window->Dir1, QStringLiteral("/../..") + m_music));
        QCOMPARE(m_window->Dir1->path(), m_music);
        QCOMPARE(m_window->File1->path(), m_music);
        select(QStringLiteral("cut.mp3"));
        QCOMPARE(m_window->Text1->text(), m_music + QStringLiteral("/cut.mp3"));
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
        QCOMPARE(m_window->Dir1->path(), m_music);
        QCOMPARE(m_window->File1->path(), m_music);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Special files typed into the path box, or put in place of a listed file after it was
    // chosen: each is refused with a message that names what it is, the program holds none
    // of them open afterwards, and the next play sounds (the sound thread is not stuck).
    void specialFilesAreRefusedAndPlayingGoesOn_data()
    {
        QTest::addColumn<QString>("kind"); // what to make
        QTest::addColumn<bool>("listed");  // chosen in the file list before it was swapped
        QTest::addColumn<QString>("says");
        QTest::newRow("named pipe, typed") << "fifo" << false << "命名管道";
        QTest::newRow("named pipe, listed") << "fifo" << true << "命名管道";
        QTest::newRow("socket, typed") << "socket" << false << "套接字";
        QTest::newRow("terminal, typed") << "pty" << false << "字符设备";
        QTest::newRow("terminal, listed") << "pty" << true << "字符设备";
        QTest::newRow("/dev/ptmx, typed") << "/dev/ptmx" << false << "字符设备";
        QTest::newRow("/dev/null, typed") << "/dev/null" << false << "字符设备";
    }

    void specialFilesAreRefusedAndPlayingGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listed);
        QFETCH(QString, says);
        QString path = kind;
        int keepOpen = -1; // the socket or the terminal's master, for as long as the row runs
        if (!kind.startsWith(QLatin1Char('/'))) {
            path = QDir(m_music).filePath(QStringLiteral("special-%1.mp3").arg(QTest::currentDataTag()).replace(' ', '_'));
            if (listed) {
                writeFile(path, "to be swapped");
                QVERIFY(openAndWait(*m_window->File1, m_music));
                select(QFileInfo(path).fileName());
                QCOMPARE(m_window->Text1->text(), path);
                QVERIFY(QFile::remove(path));
            } else {
                m_window->Text1->setText(path);
            }
            const QByteArray native = QFile::encodeName(path);
            if (kind == QLatin1String("fifo")) {
                QCOMPARE(::mkfifo(native.constData(), 0644), 0);
            } else if (kind == QLatin1String("socket")) {
                keepOpen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                QVERIFY(size_t(native.size()) < sizeof address.sun_path);
                std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
                QCOMPARE(::bind(keepOpen, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
                QCOMPARE(::listen(keepOpen, 1), 0);
            } else {
                // A terminal nobody types into: a read of it waits for ever.
                keepOpen = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
                QVERIFY(keepOpen >= 0);
                QCOMPARE(::grantpt(keepOpen), 0);
                QCOMPARE(::unlockpt(keepOpen), 0);
                QVERIFY(QFile::link(QString::fromLocal8Bit(::ptsname(keepOpen)), path));
            }
        } else {
            m_window->Text1->setText(path);
        }

        play();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
        const QString prompt = m_recorder.shown[0].prompt;
        if (keepOpen >= 0)
            ::close(keepOpen);
        if (!kind.startsWith(QLatin1Char('/')))
            QFile::remove(path);
        QVERIFY2(prompt.contains(QStringLiteral("不是普通文件")) && prompt.contains(says), qPrintable(prompt));
        QVERIFY2(prompt.contains(QStringLiteral("“%1”").arg(path)), qPrintable(prompt));
        QCOMPARE(latinWords(prompt, path), QStringList());
        QVERIFY(!component()->isPlaying());
        QCOMPARE(openFilesUnder(m_music), QStringList());

        if (!m_noSound.isEmpty())
            QSKIP(qPrintable(m_noSound));
        select(QStringLiteral("cut.mp3"));
        play();
        QTRY_VERIFY_WITH_TIMEOUT(component()->position() > 500 || m_recorder.shown.size() > 1, 10000);
        QCOMPARE(m_recorder.shown.size(), 1);
        stop();
    }

    // A read that never comes back (a network mount that stopped answering) holds up
    // neither a later play nor a stop. The file is served by the test through the kernel,
    // which really leaves the read waiting.
    void aStuckReadHoldsUpNoOtherPlayOrStop()
    {
        if (!m_noSound.isEmpty())
            QSKIP(qPrintable(m_noSound));
        HangingFileSystem mount;
        if (const QString why = mount.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString stuck = mount.path(QStringLiteral("stuck.mp3"));

        m_window->Text1->setText(stuck);
        play();
        QTRY_VERIFY_WITH_TIMEOUT(mount.waitingReads() > 0, 10000);
        QVERIFY(component()->isPlaying());
        // Stop while the read waits: stopped at once.
        stop();
        QTRY_VERIFY_WITH_TIMEOUT(!component()->isPlaying(), 2000);

        // The stuck file again (its reader waits behind the read still stuck), then another
        // file: the other one sounds.
        play();
        select(QStringLiteral("cut.mp3"));
        play();
        QTRY_VERIFY_WITH_TIMEOUT(component()->position() > 500, 10000);
        QVERIFY2(m_recorder.shown.isEmpty(), qPrintable(m_recorder.shown.value(0).prompt));
        stop();
        QTRY_VERIFY_WITH_TIMEOUT(!component()->isPlaying(), 2000);

        // Once the mount goes away the reads that waited fail, and their files are closed.
        const QString folder = QFileInfo(stuck).path();
        QVERIFY(!openFilesUnder(folder).isEmpty());
        mount.stop();
        QTRY_COMPARE_WITH_TIMEOUT(openFilesUnder(folder), QStringList(), 10000);
        QVERIFY2(m_recorder.shown.isEmpty(), "a play the user has left must not report");
    }

    // A file whose reads give nothing is reported by name after a few seconds and its play
    // ends; trying it again and again costs no further thread or open file. A file system that
    // honours signals has the stuck read interrupted, and the file is closed.
    void aFileThatDoesNotAnswerIsToldAndCostsNothingMore_data()
    {
        QTest::addColumn<bool>("interruptible");
        QTest::addColumn<int>("attempts");
        QTest::newRow("reads wait for good") << false << 10;
        QTest::newRow("reads give way to a signal") << true << 2;
    }

    void aFileThatDoesNotAnswerIsToldAndCostsNothingMore()
    {
        QFETCH(bool, interruptible);
        QFETCH(int, attempts);
        HangingFileSystem mount;
        if (interruptible)
            mount.answerInterrupts();
        if (const QString why = mount.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString stuck = mount.path(QStringLiteral("stuck.mp3"));
        const QString folder = QFileInfo(stuck).path();
        const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };

        qsizetype threadsAfterFirst = 0;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            m_recorder.shown.clear();
            m_window->Text1->setText(stuck);
            play();
            QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 20000);
            const QString prompt = m_recorder.shown[0].prompt;
            QVERIFY2(prompt.contains(QStringLiteral("“%1”").arg(stuck)) && prompt.contains(QStringLiteral("没有响应")),
                     qPrintable(prompt));
            QCOMPARE(latinWords(prompt, stuck), QStringList());
            QTRY_VERIFY_WITH_TIMEOUT(!component()->isPlaying(), 2000);
            if (attempt == 0)
                threadsAfterFirst = threads();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(openFilesUnder(folder).size() <= (interruptible ? 0 : 1),
                                  qPrintable(openFilesUnder(folder).join(QLatin1Char('\n'))), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(threads() <= threadsAfterFirst, 5000);
        qInfo("after %d attempts: %d threads, %d files open on the mount", attempts, int(threads()),
              int(openFilesUnder(folder).size()));
    }

    // A medium mounted while the player is open shows in the volume list, and goes from it
    // when it is unmounted (a USB stick put in and pulled out).
    void theVolumeListFollowsMounts()
    {
        // A folder of the disk bound to a place under /mnt, as a medium is mounted there.
        QTemporaryDir medium;
        QTemporaryDir place(QStringLiteral("/mnt/wuxia-stick-XXXXXX"));
        if (!medium.isValid() || !place.isValid())
            QSKIP("no folder can be made under /mnt");
        const QByteArray target = QFile::encodeName(place.path());
        if (::mount(QFile::encodeName(medium.path()).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("nothing can be mounted here");
        const QString name = QFileInfo(place.path()).fileName();
        const auto volumes = [this] {
            QStringList names;
            for (int i = 0; i < m_window->Drive1->count(); ++i)
                names << m_window->Drive1->itemText(i);
            return names;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(volumes().contains(name), qPrintable(volumes().join(", ")), 5000);
        ::umount2(target.constData(), MNT_DETACH);
        QTRY_VERIFY2_WITH_TIMEOUT(!volumes().contains(name), qPrintable(volumes().join(", ")), 5000);
        QVERIFY(m_recorder.shown.isEmpty());
    }

    // A path far too long to read in a message: the cause comes first, the path after it.
    void aLongPathsMessageTellsTheCauseFirst()
    {
        QString path = m_music + QLatin1Char('/');
        while (path.size() < 5000)
            path += QStringLiteral("很长的文件夹名称很长的文件夹名称很长的文件夹名称很长的文件夹名称很长的文件夹名称很长的文件夹名称/");
        path += QStringLiteral("歌.mp3");
        m_window->Text1->setText(path);
        play();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
        const QString prompt = m_recorder.shown[0].prompt;
        QVERIFY2(prompt.contains(path), qPrintable(prompt.left(200)));
        const qsizetype cause = prompt.indexOf(QStringLiteral("路径或名称太长"));
        QVERIFY2(cause >= 0 && cause < prompt.indexOf(path), qPrintable(prompt.left(200)));
    }

    // Failures the file system gives are told by their cause, even for root: a refused open
    // and a read error each served by the test's own file system.
    void fileSystemFailuresNameTheirCause_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("open refused") << "locked.mp3" << "没有读取它的权限";
        QTest::newRow("read error") << "broken.mp3" << "读取文件“%1”时出错：读写出错";
    }

    void fileSystemFailuresNameTheirCause()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        HangingFileSystem mount;
        if (const QString why = mount.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString path = mount.path(name);
        m_window->Text1->setText(path);
        play();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
        const QString prompt = m_recorder.shown[0].prompt;
        QVERIFY2(prompt.contains(says.arg(path)) && prompt.contains(path), qPrintable(prompt));
        QCOMPARE(latinWords(prompt, path), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(openFilesUnder(QFileInfo(path).path()), QStringList(), 5000);
    }

    // A play that fails leaves no file open in the program, and neither does closing the
    // player (a medium holding the file can be unmounted).
    void failedPlaysLeaveNoFileOpen()
    {
        for (const QString &name : {QStringLiteral("picture.mp3"), QStringLiteral("empty.mp3")}) {
            m_recorder.shown.clear();
            select(name);
            play();
            QTRY_COMPARE_WITH_TIMEOUT(m_recorder.shown.size(), 1, 10000);
            QVERIFY2(m_recorder.shown[0].prompt.contains(QStringLiteral("不是可以播放的音频文件")),
                     qPrintable(m_recorder.shown[0].prompt));
            QTRY_COMPARE_WITH_TIMEOUT(openFilesUnder(m_music), QStringList(), 2000);
        }
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(200);
        QCOMPARE(openFilesUnder(m_music), QStringList());
    }

    // Names in code page 936 (GB18030) read as Chinese; folders and files so named open and
    // play through the folder list, the file list, the path it puts into the path box, and
    // the same path typed by hand. A name that is neither UTF-8 nor GB18030 still opens and
    // plays: its bytes reach the disk unchanged.
    void namesThatAreNotUtf8ReadAndPlay()
    {
        const QByteArray song = compoundfile::openPackagedFile(assets::bytes(assets::Asset::ThemeMusicPackage)).contents.left(100001);
        const QString names = QDir(m_root.path()).filePath(QStringLiteral("names"));
        const QByteArray base = QFile::encodeName(names) + '/';
        QVERIFY(QDir().mkpath(names));
        const QString folderName = QStringLiteral("武侠音乐");
        const QString fileName = QStringLiteral("沧澜曲.mp3");
        QCOMPARE(::mkdir(base + codePage936(folderName), 0755), 0);
        writeNamed(base + codePage936(folderName) + '/' + codePage936(fileName), song);
        // 0xFF is no byte of UTF-8 or of GB18030; a lone 0x80 neither.
        const QByteArray oddFolder = "disk\xff";
        const QByteArray oddFile = "song\x80\xff.mp3";
        QCOMPARE(::mkdir(base + oddFolder, 0755), 0);
        writeNamed(base + oddFolder + '/' + oddFile, song);

        // Through the folder list: the Chinese folder shows as Chinese and opens.
        QVERIFY(openAndWait(*m_window->Dir1, names));
        QTreeWidgetItem *current = m_window->Dir1->currentItem();
        QVERIFY(current);
        QStringList shown;
        for (int i = 0; i < current->childCount(); ++i)
            shown << current->child(i)->text(0);
        QVERIFY2(shown.contains(folderName), qPrintable(shown.join(QLatin1Char('|'))));
        doubleClickFolder(folderName);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->File1->path(), names + QLatin1Char('/') + folderName, 10000);
        QVERIFY2(m_recorder.shown.isEmpty(), qPrintable(m_recorder.shown.value(0).prompt));

        // Through the file list and the path it puts into the path box.
        select(fileName);
        const QString chinesePath = names + QLatin1Char('/') + folderName + QLatin1Char('/') + fileName;
        QCOMPARE(m_window->Text1->text(), chinesePath);
        if (!m_noSound.isEmpty())
            QSKIP(qPrintable(m_noSound));
        playAndHear();
        // The same path typed by hand: Chinese comes in through the input method, which
        // commits the text to the box.
        m_window->Text1->clear();
        m_window->Text1->setFocus();
        QInputMethodEvent typed;
        typed.setCommitString(chinesePath);
        QCoreApplication::sendEvent(m_window->Text1, &typed);
        QCOMPARE(m_window->Text1->text(), chinesePath);
        playAndHear();

        // The odd folder and file: whatever they look like, they open and play.
        QVERIFY(openAndWait(*m_window->Dir1, names));
        current = m_window->Dir1->currentItem();
        QString odd;
        for (int i = 0; i < current->childCount(); ++i)
            if (current->child(i)->text(0).startsWith(QLatin1String("disk")))
                odd = current->child(i)->text(0);
        QVERIFY(!odd.isEmpty());
        doubleClickFolder(odd);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->File1->path().endsWith(odd) && m_window->File1->count() == 1, 10000);
        QVERIFY2(m_recorder.shown.isEmpty(), qPrintable(m_recorder.shown.value(0).prompt));
        m_window->File1->setSelectedRow(0);
        QVERIFY(m_window->Text1->text().contains(QLatin1String("song")));
        playAndHear();
        QCOMPARE(openFilesUnder(names), QStringList());
    }

private:
    // Puts the track alone in a new folder under a name the file list cuts off, shows that
    // folder and rests the pointer on the name.
    void showTipOfTrackAlone(const QString &folderName, const QByteArray &track)
    {
        const QString folder = QDir(m_root.path()).filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        writeFile(QDir(folder).filePath(kLongTrackName), track);
        QVERIFY(openAndWait(*m_window->Dir1, folder));
        QTRY_COMPARE(m_window->File1->count(), 1);
        controls::FileListBox &files = *m_window->File1;
        QToolTip::hideText();
        const QPoint at = files.visualRect(files.model()->index(0, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, files.viewport()->mapToGlobal(at));
        QApplication::sendEvent(files.viewport(), &help);
    }

    media::MediaPlayer *component() { return static_cast<media::MediaPlayer *>(m_window->ActiveMovie1); }

    void select(const QString &name)
    {
        int row = -1;
        for (int i = 0; i < m_window->File1->count(); ++i)
            if (m_window->File1->name(i) == name)
                row = i;
        QVERIFY2(row >= 0, qPrintable(name));
        m_window->File1->setSelectedRow(row);
    }

    // A click on a hotspot, then how long until the window takes its next event.
    void clickAndTime(controls::Label *hotspot)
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
    // Plays the path box's file: it sounds for half a second with no message, then stops.
    void playAndHear()
    {
        play();
        QTRY_VERIFY_WITH_TIMEOUT(component()->position() > 500 || !m_recorder.shown.isEmpty(), 10000);
        QVERIFY2(m_recorder.shown.isEmpty(), qPrintable(m_recorder.shown.value(0).prompt));
        stop();
    }
    // Double-clicks the subfolder of the folder list's current folder shown with this text.
    void doubleClickFolder(const QString &text)
    {
        controls::DirListBox *list = m_window->Dir1;
        QTreeWidgetItem *item = nullptr;
        for (int i = 0; list->currentItem() && i < list->currentItem()->childCount(); ++i)
            if (list->currentItem()->child(i)->text(0) == text)
                item = list->currentItem()->child(i);
        QVERIFY2(item, qPrintable(text));
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    void stop() { clickAndTime(m_window->Label2[2]); }

    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/wuxia-player-input-XXXXXX")};
    QString m_music;
    registry::WindowRegistry m_registry;
    std::unique_ptr<player::mp3test> m_window;
    PrivateSoundServer m_sound;
    QString m_noSound; // why nothing can play here, if so
    MessageBoxRecorder m_recorder;
    qint64 m_slowest = 0;
};

WUXIA_TEST_MAIN(TestPlayerInput)
#include "tst_playerinput.moc"
