// The drive, folder and file lists: what they list, the events they raise, and what they do
// with a folder that cannot be read.

#include "DirListBox.h"
#include "DirectorySource.h"
#include "DriveListBox.h"
#include "FakeDirectorySource.h"
#include "FileListBox.h"
#include "Form.h"
#include "TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::MountPoint;
using platform::Volume;

Q_DECLARE_METATYPE(QList<MountPoint>)

namespace {

// Rectangle shared by every list below; it fits inside the 6000 by 6000 forms the tests build.
constexpr platform::TwipsRect kListRect = {0, 0, 3000, 3000};

// Creates an empty file by opening the path for writing; QFile closes it when it goes out of
// scope.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Turns volumes into "name=rootPath" strings so a whole list is checked with one QCOMPARE, e.g. a
// volume named Backup rooted at /mnt/backup becomes "Backup=/mnt/backup".
QStringList names(const QList<Volume> &volumes)
{
    QStringList result;
    for (const Volume &v : volumes)
        result << v.name + QLatin1Char('=') + v.rootPath;
    return result;
}

} // namespace

class TestListBoxes : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: it empties the recorded boxes and routes the application's message
    // boxes into the recorder, so tests count and read messages instead of a dialog blocking the
    // run.
    void init()
    {
        m_recorder.shown.clear();
        platform::Application::current()->setMessageBoxes(&m_recorder);
    }

    void fileListMatchesThePatternIgnoringCase()
    {
        QTemporaryDir dir;
        // The names probe the pattern's edges: the suffix in any letter case, the suffix not at
        // the end, a hidden file, a name that is only the extension, and non-Latin names with and
        // without the dot.
        for (const char *name : {"b.mp3", "A.MP3", "c.Mp3", "d.mp3.bak", "e.wav", ".hidden.mp3", "mp3",
                                 "江湖曲.mP3", "江湖曲.mp", "江湖曲mp3"})
            touch(dir.filePath(QString::fromUtf8(name)));
        // A folder whose name matches the pattern must still stay out of the file list.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.mp3")));
        // Links count as what they point to; a dangling link is no file.
        QVERIFY(QFile::link(dir.filePath("b.mp3"), dir.filePath("link.MP3")));
        QVERIFY(QFile::link(dir.filePath("folder.mp3"), dir.filePath("folderlink.mp3")));
        QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("dangling.mp3")));

        platform::FileSystemSource source;
        platform::Form form(6000, 6000);
        platform::FileListBox list(&form, kListRect, source, QStringLiteral("*.mp3"));
        // setPath answers true when the folder could be read and listed.
        QVERIFY(list.setPath(dir.path()));
        QStringList listed;
        for (int i = 0; i < list.ListCount(); ++i)
            listed << list.List(i);
        // The order ignores case ("A.MP3" before "b.mp3"); left out are the hidden file, "mp3",
        // "d.mp3.bak", the wrong extension, the folder, the link to it and the dangling link.
        QCOMPARE(listed, QStringList({"A.MP3", "b.mp3", "c.Mp3", "link.MP3",
                                      QStringLiteral("江湖曲.mP3")}));
        // subfolders returns an optional; value_or with a marker makes an unreadable result fail
        // visibly instead of comparing as empty. The link to the folder counts as a subfolder,
        // while the dangling link appears in neither list.
        QCOMPARE(source.subfolders(dir.path()).value_or(QStringList{"unreadable"}),
                 QStringList({"folder.mp3", "folderlink.mp3"}));
        // Filling the list selects nothing, so FileName is empty until the user picks an entry.
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(list.FileName(), QString());
    }

    void fileListRaisesClickForMouseAndArrowKeys()
    {
        FakeDirectorySource source;
        // addFolder takes the folder, its subfolders and then its files, as its use in the next
        // test shows.
        source.addFolder("/", {}, {"a.mp3", "b.mp3", "c.mp3"});
        platform::Form form(6000, 6000);
        platform::FileListBox list(&form, kListRect, source, QStringLiteral("*.mp3"));
        QStringList clicked;
        list.onClick = [&] { clicked << list.FileName(); };
        // The form must be exposed before visualRect gives real positions for the simulated mouse.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Centre of row 1, which holds "b.mp3".
        const QPoint second = list.visualRect(list.model()->index(1, 0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(clicked, QStringList({"b.mp3"}));
        list.setFocus();
        // Down from b.mp3 reaches c.mp3, then Up twice returns to b.mp3 and a.mp3, each move
        // raising one click, for four in all.
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(clicked, QStringList({"b.mp3", "c.mp3", "b.mp3", "a.mp3"}));
        // Clicking the entry that is already selected is a click too.
        const QPoint first = list.visualRect(list.model()->index(0, 0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
        // The click on the already selected first entry makes the fifth.
        QCOMPARE(clicked.size(), 5);
        QCOMPARE(list.ListIndex(), 0);

        // A new folder comes with nothing selected and without a click.
        source.addFolder("/x", {}, {"z.mp3"});
        // The fake learns "/x" first, so setPath succeeds; the selection is reset without calling
        // onClick.
        QVERIFY(list.setPath("/x"));
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(clicked.size(), 5);
    }

    void unreadableFoldersAreReportedAndChangeNothing()
    {
        FakeDirectorySource source;
        source.addFolder("/", {"gone"}, {"a.mp3"});
        // A path in unreadable still appears as a subfolder of "/" but fails when it is read.
        source.unreadable << "/gone";
        platform::Form form(6000, 6000);
        // The form's caption becomes the title of the message boxes, checked below.
        form.setCaption(QStringLiteral("播放器"));
        platform::FileListBox files(&form, kListRect, source, QStringLiteral("*.mp3"));
        platform::DirListBox folders(&form, kListRect, source);
        int changes = 0;
        folders.onChange = [&] { ++changes; };

        // Each list refuses the folder, returns false and shows its own message, which is why two
        // boxes are recorded.
        QVERIFY(!files.setPath("/gone"));
        QVERIFY(!folders.setPath("/gone"));
        // Both lists stay on "/", and the file list keeps its one file.
        QCOMPARE(files.Path(), QStringLiteral("/"));
        QCOMPARE(files.ListCount(), 1);
        QCOMPARE(folders.Path(), QStringLiteral("/"));
        QCOMPARE(changes, 0);
        QCOMPARE(m_recorder.shown.size(), 2);
        for (const RecordedMessageBox &box : m_recorder.shown) {
            // The prompt quotes the failing path in typographic quotes; QVERIFY2 prints the whole
            // prompt if it does not.
            QVERIFY2(box.prompt.contains(QStringLiteral("“/gone”")), qPrintable(box.prompt));
            QVERIFY(box.prompt.contains(QStringLiteral("无法读取文件夹")));
            QCOMPARE(box.title, QStringLiteral("播放器"));
        }
    }

    void folderListShowsThePathAndOpensSubfoldersOnDoubleClick()
    {
        QTemporaryDir dir;
        // canonicalPath resolves any links in the temporary path, so the folder names compared
        // along the tree chain below are the real ones.
        const QString root = QDir(dir.path()).canonicalPath();
        // ".hidden" checks that hidden folders are left out, and file.mp3 that files are.
        for (const char *name : {"beta", "Alpha", ".hidden"})
            QVERIFY(QDir(root).mkdir(QString::fromLatin1(name)));
        touch(root + "/file.mp3");

        platform::FileSystemSource source;
        platform::Form form(6000, 6000);
        platform::DirListBox list(&form, kListRect, source);
        int changes = 0;
        list.onChange = [&] { ++changes; };
        QVERIFY(list.setPath(root));
        // The first setPath counts as one change.
        QCOMPARE(changes, 1);

        // The chain from the root down to the folder, then its subfolders one level deeper.
        QStringList chain;
        // The tree has a single top item "/" and, below it, one item per part of the path, each
        // the only child along the chain.
        QTreeWidgetItem *item = list.topLevelItem(0);
        QCOMPARE(list.topLevelItemCount(), 1);
        QCOMPARE(item->text(0), QStringLiteral("/"));
        // For a root such as "/tmp/abc" the parts are "tmp" and "abc", so the loop goes down two
        // levels and ends on the shown folder.
        const QStringList parts = root.split('/', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            item = item->child(0);
            QVERIFY(item);
            chain << item->text(0);
        }
        QCOMPARE(chain, parts);
        // The deepest item is current and holds the subfolders sorted ignoring case, Alpha before
        // beta, without the hidden one.
        QCOMPARE(list.currentItem(), item);
        QCOMPARE(item->childCount(), 2);
        QCOMPARE(item->child(0)->text(0), QStringLiteral("Alpha"));
        QCOMPARE(item->child(1)->text(0), QStringLiteral("beta"));

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // beta is the second child of the current folder.
        const QPoint beta = list.visualItemRect(item->child(1)).center();
        // A double-click is a press, a release and the double-click of the second press.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, beta);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, beta);
        // QTRY_COMPARE polls, as opening the folder may happen after the double-click event
        // returns.
        QTRY_COMPARE(list.Path(), root + "/beta");
        QCOMPARE(changes, 2);

        // Up again through the chain; opening the folder already shown is no change.
        QVERIFY(list.setPath(root));
        // Asking again for the folder already shown succeeds but raises no change.
        QVERIFY(list.setPath(root));
        // Three changes: the first setPath, the double-click into beta and the one step back to
        // root.
        QCOMPARE(changes, 3);
        QVERIFY(list.setPath("/"));
        QCOMPARE(list.Path(), QStringLiteral("/"));
        // On "/" only the top item is current, with the chain below it cut back to its subfolders.
        QCOMPARE(list.currentItem(), list.topLevelItem(0));

        // Enter opens the current folder as well.
        list.setFocus();
        // The first subfolder of "/" comes from the real file system, so its name is read here
        // rather than fixed.
        list.setCurrentItem(list.topLevelItem(0)->child(0));
        const QString first = list.topLevelItem(0)->child(0)->text(0);
        QTest::keyClick(&list, Qt::Key_Return);
        QTRY_COMPARE(list.Path(), "/" + first);
    }

    void browsableVolumes_data()
    {
        // Each row gives the mount table, the home folder and the expected "name=rootPath"
        // strings.
        QTest::addColumn<QList<MountPoint>>("mounts");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("expected");

        // The root and the home folder lead every row whose home lies below the root.
        const QStringList rootAndHome = {"/ 系统=/", "主文件夹=/home/li"};
        // Each MountPoint is written as path, file-system type, label and a readiness flag; this
        // row drops pseudo file systems, /dev/shm, the EFI partition, a tmpfs under /mnt and a
        // squashfs snap.
        QTest::newRow("pseudo and system mounts left out")
            << QList<MountPoint>{{"/", "ext4", "", true},
                                 {"/proc", "proc", "", true},
                                 {"/sys/fs/cgroup", "cgroup2", "", true},
                                 {"/dev/shm", "tmpfs", "", true},
                                 {"/boot/efi", "vfat", "EFI", true},
                                 {"/mnt/sandbox", "tmpfs", "", true},
                                 {"/snap/core/1", "squashfs", "", true}}
            << "/home/li" << rootAndHome;
        // A volume is named by its label when it has one, otherwise by the last part of its path
        // ("disc"); such volumes follow root and home in name order. A root on overlay is still
        // kept.
        QTest::newRow("removable media by label or folder name, sorted")
            << QList<MountPoint>{{"/", "overlay", "", true},
                                 {"/media/li/MUSIC", "vfat", "音乐盘", true},
                                 {"/run/media/li/disc", "iso9660", "", true},
                                 {"/mnt/backup", "ext4", "Backup", true}}
            << "/home/li"
            << (rootAndHome + QStringList{"Backup=/mnt/backup", "disc=/run/media/li/disc",
                                          "音乐盘=/media/li/MUSIC"});
        // The trailing slash on "/home/li/" does not change the home entry, which still reads
        // "/home/li".
        QTest::newRow("a medium that is not ready is left out")
            << QList<MountPoint>{{"/media/li/CD", "iso9660", "CD", false}} << "/home/li/"
            << rootAndHome;
        // With home at "/", only the root entry appears; no second entry is made for the same
        // folder.
        QTest::newRow("home at the root is the root")
            << QList<MountPoint>{} << "/" << QStringList{"/ 系统=/"};
    }

    void browsableVolumes()
    {
        QFETCH(QList<MountPoint>, mounts);
        QFETCH(QString, home);
        QFETCH(QStringList, expected);
        // browsableVolumes works only on the given mounts and home, so no source or form is
        // needed.
        QCOMPARE(names(platform::browsableVolumes(mounts, home)), expected);
    }

    void driveStandsForTheCurrentFolderOnItsOwnDriveAndTheRootElsewhere()
    {
        FakeDirectorySource source;
        // Each volume is given as a name and a root path.
        source.volumeList = {{"/ 系统", "/"}, {"主文件夹", "/home/li"}, {"STICK", "/media/li/STICK"}};
        source.current = "/home/li/music";
        platform::Form form(6000, 6000);
        platform::DriveListBox drives(&form, {0, 0, 2000, 300}, source);
        QStringList changes;
        // Each change records "Drive>DriveFolder" so one comparison checks both.
        drives.onChange = [&] { changes << drives.Drive() + QLatin1Char('>') + drives.DriveFolder(); };

        // The list starts on the volume holding the current folder, and its folder is that current
        // folder, not the volume's root.
        QCOMPARE(drives.Drive(), QStringLiteral("主文件夹"));
        QCOMPARE(drives.DriveFolder(), QStringLiteral("/home/li/music"));
        // Choosing index 2 twice raises one change; the root volume gives "/", and going back to
        // the home volume gives /home/li/music, because the current folder lies on it.
        drives.setCurrentIndex(2);
        drives.setCurrentIndex(2);
        drives.setCurrentIndex(0);
        drives.setCurrentIndex(1);
        QCOMPARE(changes, QStringList({"STICK>/media/li/STICK", "/ 系统>/", "主文件夹>/home/li/music"}));

        // Putting the list back on a folder's drive raises no change.
        drives.showDriveOf("/media/li/STICK/albums");
        QCOMPARE(drives.Drive(), QStringLiteral("STICK"));
        drives.showDriveOf("/usr/share");
        QCOMPARE(drives.Drive(), QStringLiteral("/ 系统"));
        QCOMPARE(changes.size(), 3);
    }

    void joinPathPutsOneSeparatorBetween_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("joined");
        QTest::newRow("root") << "/" << "/a.mp3";
        QTest::newRow("below the root") << "/music" << "/music/a.mp3";
        QTest::newRow("deeper") << "/home/li/歌" << "/home/li/歌/a.mp3";
    }

    void joinPathPutsOneSeparatorBetween()
    {
        QFETCH(QString, folder);
        QFETCH(QString, joined);
        // A folder of "/" already ends in the separator, so joining gives "/a.mp3", not "//a.mp3".
        QCOMPARE(platform::joinPath(folder, "a.mp3"), joined);
    }

private:
    // Receives the message boxes; init clears it before each test.
    MessageBoxRecorder m_recorder;
};

WUXIA_TEST_MAIN(TestListBoxes)
#include "tst_listboxes.moc"
