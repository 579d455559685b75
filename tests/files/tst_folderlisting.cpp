// Folder listings as the lists show them: names sorted by ASCII letters without regard to
// case and then by their bytes, the volumes worth browsing among the mounts, and paths
// joined with one separator.

#include "files/DirectorySource.h"
#include "files/NameList.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using files::MountPoint;
using files::Volume;

// Checks the listing code from outside, one behaviour per slot. A temporary folder listed through
// FileSystemSource must give its files and subfolders in the order the test states. A
// NameListBuilder fed 30000 random names must finish into the order the test works out with
// std::sort. browsableVolumes must turn a mount table and a home path into name=root strings, and
// joinPath must join a folder and a name with one slash. The metatype declaration lets
// QList<MountPoint> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<MountPoint>)

namespace {

// Creates an empty file, which QFile closes when it goes out of scope. A failed open makes QVERIFY
// return from this helper only: the test is marked failed, but the caller goes on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Flattens each volume into "name=rootPath" in the order returned, so that one QCOMPARE checks
// both the contents and the order of a whole result.
QStringList names(const QList<Volume> &volumes)
{
    QStringList result;
    for (const Volume &v : volumes)
        result << v.name + QLatin1Char('=') + v.rootPath;
    return result;
}

} // namespace

class TestFolderListing : public QObject
{
    Q_OBJECT

private slots:
    // Worked order: "_x" comes first because '_' is 0x5F and letters fold to 0x61 or above.
    // "TRACK-1" < "Track-1" < "track-1" fold equal and are then split by raw bytes, 'T' 0x54
    // before 't' 0x74. "track-1." precedes "track-10" because '.' 0x2E < '0' 0x30. Names with
    // bytes above ASCII come last.
    void namesAreSortedByAsciiLettersIgnoringCaseThenByBytes()
    {
        // Long common beginnings, case-only differences and bytes above ASCII.
        const QStringList sorted = {
            "_x.mp3",         "abcdefgh.mp3",   "abcdefgha.mp3", "abcdefghB.mp3",
            "ABCDEFGHI.mp3",  "abcdefghIJ.mp3", "abcdefghij.mp3", "abcdefghz.mp3",
            "TRACK-1.mp3",    "Track-1.mp3",    "track-1.mp3",    "track-10.mp3",
            "Track-2.mp3",    QStringLiteral("江湖.mp3"),
        };
        QTemporaryDir dir;
        // Files are created from last to first, so the expected order is not the order of
        // creation.
        for (qsizetype i = sorted.size() - 1; i >= 0; --i)
            touch(dir.filePath(sorted[i]));
        // Subfolders follow the same rule: "Alpha" and "alpha" fold equal, and 'A' 0x41 < 'a' 0x61
        // puts "Alpha" first. "Zeta" folds to 'z' and comes last.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Zeta")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("alpha")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Alpha")));

        // The "*" pattern matches every name, so all fourteen files must appear.
        const std::optional<files::FolderListing> listing =
            files::FileSystemSource().list(dir.path(), QStringLiteral("*"));
        // An empty optional fails here, before the dereferences below.
        QVERIFY(listing);
        QCOMPARE(listing->files.toStringList(), sorted);
        QCOMPARE(listing->subfolders.toStringList(), QStringList({"Alpha", "alpha", "Zeta"}));
    }

    // A seeded QRandomGenerator yields the same sequence on every run, so a failure can be
    // reproduced.
    void manyNamesComeOutInTheSameOrder()
    {
        // Enough names for several runs sorted apart and merged; few letters, so that many
        // share their first eight bytes or differ only in case.
        QRandomGenerator random(20261213);
        // Few pieces, two of them differing only in case, and one entry two bytes long, so the
        // folded and raw comparisons both decide many pairs.
        const QList<QByteArray> letters = {"a", "A", "b", "B", "_", ".", "1", "\xc3\xa9"};
        QSet<QByteArray> unique;
        // The QSet drops repeats, so the loop runs until there are 30000 distinct names.
        // bounded(1, 14) excludes 14, giving 1 to 13 pieces per name.
        while (unique.size() < 30000) {
            QByteArray name;
            for (int n = random.bounded(1, 14); n > 0; --n)
                name += letters[random.bounded(int(letters.size()))];
            unique.insert(name);
        }
        files::NameListBuilder builder;
        QList<QByteArray> expected;
        // QSet iteration order is arbitrary, so the builder receives the names unsorted, and
        // expected receives them in the same order.
        for (const QByteArray &name : unique) {
            builder.append(name.constData(), size_t(name.size()));
            expected.append(name);
        }
        // ASCII letters without regard to case, then the raw bytes.
        const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
        std::sort(expected.begin(), expected.end(), [&](const QByteArray &a, const QByteArray &b) {
            const auto foldedLess = [&](const QByteArray &x, const QByteArray &y) {
                return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                                    [&](char p, char q) { return fold(p) < fold(q); });
            };
            // When neither name is less after folding they are equal folded, and the unsigned raw
            // bytes decide. "A" against "a": folded equal, then 0x41 < 0x61 puts "A" first. The
            // uchar cast keeps bytes above 0x7F after ASCII instead of treating them as negative.
            if (foldedLess(a, b) || foldedLess(b, a))
                return foldedLess(a, b);
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [](char p, char q) { return uchar(p) < uchar(q); });
        });

        // Each row's text converted back to UTF-8 must give back the exact bytes appended.
        const files::NameList list = builder.finish();
        QCOMPARE(list.size(), expected.size());
        for (qsizetype row = 0; row < list.size(); ++row)
            QCOMPARE(list.at(row).toUtf8(), expected[row]);
    }

    void browsableVolumes_data()
    {
        QTest::addColumn<QList<MountPoint>>("mounts");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("expected");

        // Root and home lead every expected list whose home lies below the root.
        const QStringList rootAndHome = {"/ 系统=/", "主文件夹=/home/li"};
        // The mount fields are given as path, type, label and a readiness flag. Only "/" survives
        // here: the proc, cgroup2, tmpfs, EFI vfat and squashfs mounts are all dropped.
        QTest::newRow("pseudo and system mounts left out")
            << QList<MountPoint>{{"/", "ext4", "", true},
                                 {"/proc", "proc", "", true},
                                 {"/sys/fs/cgroup", "cgroup2", "", true},
                                 {"/dev/shm", "tmpfs", "", true},
                                 {"/boot/efi", "vfat", "EFI", true},
                                 {"/mnt/sandbox", "tmpfs", "", true},
                                 {"/snap/core/1", "squashfs", "", true}}
            << "/home/li" << rootAndHome;
        // Mounts follow root and home sorted by the name shown. The label is used when it is
        // present, otherwise the last folder of the path ("disc"). Backup sorts before disc, and
        // the label above ASCII comes last.
        QTest::newRow("removable media by label or folder name, sorted")
            << QList<MountPoint>{{"/", "overlay", "", true},
                                 {"/media/li/MUSIC", "vfat", "音乐盘", true},
                                 {"/run/media/li/disc", "iso9660", "", true},
                                 {"/mnt/backup", "ext4", "Backup", true}}
            << "/home/li"
            << (rootAndHome + QStringList{"Backup=/mnt/backup", "disc=/run/media/li/disc",
                                          "音乐盘=/media/li/MUSIC"});
        // The home is given with a trailing slash, yet the expected root is "/home/li", so the
        // trailing slash must not survive.
        QTest::newRow("a medium that is not ready is left out")
            << QList<MountPoint>{{"/media/li/CD", "iso9660", "CD", false}} << "/home/li/"
            << rootAndHome;
        // A home equal to "/" adds no entry of its own beside the root.
        QTest::newRow("home at the root is the root")
            << QList<MountPoint>{} << "/" << QStringList{"/ 系统=/"};
    }

    void browsableVolumes()
    {
        QFETCH(QList<MountPoint>, mounts);
        QFETCH(QString, home);
        QFETCH(QStringList, expected);
        QCOMPARE(names(files::browsableVolumes(mounts, home)), expected);
    }

    void joinPathPutsOneSeparatorBetween_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("joined");
        // At the root, the root's own slash is the only separator, so the result is not "//a.mp3".
        QTest::newRow("root") << "/" << "/a.mp3";
        QTest::newRow("below the root") << "/music" << "/music/a.mp3";
        QTest::newRow("deeper") << "/home/li/歌" << "/home/li/歌/a.mp3";
    }

    void joinPathPutsOneSeparatorBetween()
    {
        QFETCH(QString, folder);
        QFETCH(QString, joined);
        QCOMPARE(files::joinPath(folder, "a.mp3"), joined);
    }

};

QTEST_GUILESS_MAIN(TestFolderListing)
#include "tst_folderlisting.moc"
