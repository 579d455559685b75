// The drive, folder and file lists: what they list, the events they raise, what they do
// with a folder that cannot be read, and how they take listings that arrive from worker
// threads (late, overtaken, or after the list has gone); the tooltips of names the lists cut
// off. The listings themselves (order, volumes, paths) are tested with the files library.

#include "controls/DirListBox.h"
#include "files/DirectorySource.h"
#include "controls/DriveListBox.h"
#include "FakeDirectorySource.h"
#include "controls/FileListBox.h"
#include "files/FolderReader.h"
#include "runtime/Form.h"
#include "ListWaits.h"
#include "TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolTip>

namespace {

constexpr runtime::TwipsRect kListRect = {0, 0, 3000, 3000};

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QStringList listed(const controls::FileListBox &list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.name(i);
    return names;
}

// The folders shown below the current one.
QStringList subfolders(const controls::DirListBox &list)
{
    QStringList names;
    for (int i = 0; list.currentItem() && i < list.currentItem()->childCount(); ++i)
        names << list.currentItem()->child(i)->text(0);
    return names;
}

// Lets every listing still running end and hands its result to whoever asked.
void finishListings()
{
    files::FolderReader::waitForAllPasses();
    QCoreApplication::processEvents();
}

// An in-memory file system and the reader that a window's folder and file lists share.
struct Lists {
    // A test that failed while holding a folder does not keep its listing waiting.
    ~Lists() { source->releaseAll(); }
    std::shared_ptr<FakeDirectorySource> source = std::make_shared<FakeDirectorySource>();
    files::FolderReader reader{source};
};

// A file list in a shown window, starting at "/" with the given files, and the names it
// raised the click event for.
struct ShownFileList {
    explicit ShownFileList(const QStringList &files)
    {
        lists.source->addFolder("/", {}, files);
        list = std::make_unique<controls::FileListBox>(&form, kListRect, lists.reader,
                                                       QStringLiteral("*.mp3"));
        list->onClick = [this] { clicked << list->selectedName(); };
        form.show();
    }
    // The window is on the screen with the starting files listed.
    bool ready()
    {
        return QTest::qWaitForWindowExposed(&form)
            && QTest::qWaitFor([this] { return list->count() > 0; });
    }
    QPoint row(int row) const { return list->visualRect(list->model()->index(row, 0)).center(); }

    Lists lists;
    runtime::Form form{6000, 6000};
    std::unique_ptr<controls::FileListBox> list;
    QStringList clicked;
};

} // namespace

class TestListBoxes : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_recorder.shown.clear();
        runtime::Application::current()->setMessageBoxes(&m_recorder);
    }

    void fileListMatchesThePatternIgnoringCase()
    {
        QTemporaryDir dir;
        for (const char *name : {"b.mp3", "A.MP3", "c.Mp3", "d.mp3.bak", "e.wav", ".hidden.mp3", "mp3",
                                 "江湖曲.mP3", "江湖曲.mp", "江湖曲mp3"})
            touch(dir.filePath(QString::fromUtf8(name)));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.mp3")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".hidden")));
        // Links count as what they point to; a dangling link is no file.
        QVERIFY(QFile::link(dir.filePath("b.mp3"), dir.filePath("link.MP3")));
        QVERIFY(QFile::link(dir.filePath("folder.mp3"), dir.filePath("folderlink.mp3")));
        QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("dangling.mp3")));

        auto source = std::make_shared<files::FileSystemSource>();
        files::FolderReader reader(source);
        runtime::Form form(6000, 6000);
        controls::FileListBox list(&form, kListRect, reader, QStringLiteral("*.mp3"));
        QVERIFY(openAndWait(list, dir.path()));
        QCOMPARE(list.path(), dir.path());
        QCOMPARE(listed(list), QStringList({"A.MP3", "b.mp3", "c.Mp3", "link.MP3",
                                            QStringLiteral("江湖曲.mP3")}));
        QCOMPARE(list.selectedRow(), -1);
        QCOMPARE(list.selectedName(), QString());

        // The same pass gives the subfolders; without a pattern it takes no files.
        const std::optional<files::FolderListing> listing = source->list(dir.path(), QString());
        QVERIFY(listing->isReadable());
        QCOMPARE(listing->subfolders.toStringList(), QStringList({"folder.mp3", "folderlink.mp3"}));
        QVERIFY(listing->files.isEmpty());
    }

    void fileListRaisesClickForMouseAndArrowKeys()
    {
        ShownFileList shown({"a.mp3", "b.mp3", "c.mp3"});
        controls::FileListBox &list = *shown.list;
        QVERIFY(shown.ready());

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, shown.row(1));
        QCOMPARE(shown.clicked, QStringList({"b.mp3"}));
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(shown.clicked, QStringList({"b.mp3", "c.mp3", "b.mp3", "a.mp3"}));
        // Clicking the entry that is already selected is a click too.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, shown.row(0));
        QCOMPARE(shown.clicked.size(), 5);
        QCOMPARE(list.selectedRow(), 0);

        // A new folder comes with nothing selected and without a click.
        shown.lists.source->addFolder("/x", {}, {"z.mp3"});
        QVERIFY(openAndWait(list, "/x"));
        QCOMPARE(listed(list), QStringList({"z.mp3"}));
        QCOMPARE(list.selectedRow(), -1);
        QCOMPARE(shown.clicked.size(), 5);
    }

    void fileListOffersNoNamesWhileTheNextFolderIsRead()
    {
        ShownFileList shown({"a.mp3", "b.mp3"});
        controls::FileListBox &list = *shown.list;
        QVERIFY(shown.ready());
        const QPoint first = shown.row(0);

        shown.lists.source->addFolder("/slow", {}, {"s.mp3"});
        shown.lists.source->hold("/slow");
        list.setPath("/slow");
        // The old names are gone at once: neither a click where they were nor the keys choose
        // one, and the list still names the folder it listed.
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.name(0), QString());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(shown.clicked, QStringList());
        QCOMPARE(list.selectedName(), QString());
        QCOMPARE(list.path(), QStringLiteral("/"));

        shown.lists.source->release("/slow");
        QTRY_COMPARE(list.path(), QStringLiteral("/slow"));
        QCOMPARE(listed(list), QStringList({"s.mp3"}));
        QCOMPARE(list.selectedRow(), -1);
        QCOMPARE(shown.clicked, QStringList());
    }

    void unreadableFoldersAreReportedAndChangeNothing()
    {
        Lists lists;
        lists.source->addFolder("/", {"gone"}, {"a.mp3", "b.mp3"});
        lists.source->setUnreadable("/gone");
        runtime::Form form(6000, 6000);
        form.setCaption(QStringLiteral("播放器"));
        controls::FileListBox files(&form, kListRect, lists.reader, QStringLiteral("*.mp3"));
        controls::DirListBox folders(&form, kListRect, lists.reader);
        int changes = 0;
        folders.onChange = [&] { ++changes; };
        int clicks = 0;
        files.onClick = [&] { ++clicks; };
        QTRY_COMPARE(subfolders(folders), QStringList({"gone"}));
        QTRY_COMPARE(files.count(), 2);
        files.setSelectedRow(1);
        // The lists are drawn with their entries while the box is up.
        QList<QStringList> underTheBox;
        m_recorder.whileShown = [&] { underTheBox << listed(files); };

        QVERIFY(!openAndWait(files, "/gone"));
        m_recorder.whileShown = nullptr;
        QCOMPARE(underTheBox, QList<QStringList>({{"a.mp3", "b.mp3"}}));
        QVERIFY(!openAndWait(folders, "/gone"));
        // The file list shows the folder it showed, its entry still chosen, with no click.
        QCOMPARE(files.path(), QStringLiteral("/"));
        QCOMPARE(listed(files), QStringList({"a.mp3", "b.mp3"}));
        QCOMPARE(files.selectedName(), QStringLiteral("b.mp3"));
        QCOMPARE(clicks, 1);
        QCOMPARE(folders.path(), QStringLiteral("/"));
        QCOMPARE(subfolders(folders), QStringList({"gone"}));
        QCOMPARE(changes, 0);
        QCOMPARE(m_recorder.shown.size(), 2);
        for (const RecordedMessageBox &box : m_recorder.shown) {
            QVERIFY2(box.prompt.contains(QStringLiteral("“/gone”")), qPrintable(box.prompt));
            QVERIFY(box.prompt.contains(QStringLiteral("无法读取文件夹")));
            QCOMPARE(box.title, QStringLiteral("播放器"));
        }
    }

    void aListingOvertakenByALaterOneIsDropped()
    {
        Lists lists;
        lists.source->addFolder("/", {}, {});
        lists.source->addFolder("/a", {"a1"}, {"a.mp3"});
        lists.source->addFolder("/b", {"b1"}, {"b.mp3"});
        runtime::Form form(6000, 6000);
        controls::FileListBox files(&form, kListRect, lists.reader, QStringLiteral("*.mp3"));
        controls::DirListBox folders(&form, kListRect, lists.reader);
        QStringList events;
        folders.onChange = [&] { events << "change " + folders.path(); };
        auto note = [&](const QString &what) { return [&events, what](bool ok) { events << what + (ok ? " yes" : " no"); }; };
        finishListings();

        // A is still being read when B is asked for; B's listing arrives first, A's after it.
        lists.source->hold("/a");
        files.setPath("/a", note("files a"));
        folders.setPath("/a", note("folders a"));
        QTRY_COMPARE(lists.source->passes("/a"), 1);
        files.setPath("/b", note("files b"));
        folders.setPath("/b", note("folders b"));
        QTRY_COMPARE(folders.path(), QStringLiteral("/b"));
        QTRY_COMPARE(files.path(), QStringLiteral("/b"));
        lists.source->release("/a");
        finishListings();

        QCOMPARE(files.path(), QStringLiteral("/b"));
        QCOMPARE(listed(files), QStringList({"b.mp3"}));
        QCOMPARE(folders.path(), QStringLiteral("/b"));
        QCOMPARE(subfolders(folders), QStringList({"b1"}));
        events.sort();
        QCOMPARE(events, QStringList({"change /b", "files b yes", "folders b yes"}));
    }

    void aListGoneBeforeItsListingArrivesIsLeftAlone()
    {
        Lists lists;
        lists.source->addFolder("/", {}, {});
        lists.source->addFolder("/slow", {"s"}, {"s.mp3"});
        runtime::Form form(6000, 6000);
        auto *files = new controls::FileListBox(&form, kListRect, lists.reader, QStringLiteral("*.mp3"));
        auto *folders = new controls::DirListBox(&form, kListRect, lists.reader);
        int calls = 0;
        folders->onChange = [&] { ++calls; };
        finishListings();

        lists.source->hold("/slow");
        files->setPath("/slow", [&](bool) { ++calls; });
        folders->setPath("/slow", [&](bool) { ++calls; });
        QTRY_COMPARE(lists.source->passes("/slow"), 1);
        delete files;
        delete folders;
        lists.source->release("/slow");
        finishListings();
        QCOMPARE(calls, 0);

        // The reader goes on serving the lists that remain.
        controls::FileListBox other(&form, kListRect, lists.reader, QStringLiteral("*.mp3"));
        QVERIFY(openAndWait(other, "/slow"));
        QCOMPARE(listed(other), QStringList({"s.mp3"}));
    }

    void cutOffNamesShowWholeInATooltip_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tip");
        const QString longName = QStringLiteral("一首名字非常非常长的江湖曲子用来试试列表宽度的文件名");
        QTest::newRow("file, whole") << "files" << "短曲.mp3" << false;
        QTest::newRow("file, cut off") << "files" << longName + ".mp3" << true;
        QTest::newRow("folder, whole") << "folders" << "短曲" << false;
        QTest::newRow("folder, cut off") << "folders" << longName << true;
    }

    void cutOffNamesShowWholeInATooltip()
    {
        QFETCH(QString, list);
        QFETCH(QString, name);
        QFETCH(bool, tip);
        Lists lists;
        lists.source->addFolder("/", {name, "z"}, {name, "z.mp3"});
        runtime::Form form(6000, 6000);
        controls::FileListBox files(&form, kListRect, lists.reader, QStringLiteral("*.mp3"));
        controls::DirListBox folders(&form, {0, 3000, 3000, 3000}, lists.reader);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(QTest::qWaitFor([&] { return files.count() > 0 && subfolders(folders).size() == 2; }));

        // The row of the name (the other one, "z", sorts first).
        QAbstractItemView *view = &files;
        QRect row = files.visualRect(files.model()->index(int(listed(files).indexOf(name)), 0));
        if (list == QLatin1String("folders")) {
            view = &folders;
            row = folders.visualItemRect(folders.currentItem()->child(int(subfolders(folders).indexOf(name))));
        }
        QToolTip::hideText();
        const QPoint at = row.center();
        QHelpEvent ask(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &ask);
        // A tooltip may fade in.
        QCOMPARE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == name; }, tip ? 2000 : 300), tip);
        // Away from every name, the tooltip goes.
        const QPoint below(10, view->viewport()->height() - 2);
        QHelpEvent away(QEvent::ToolTip, below, view->viewport()->mapToGlobal(below));
        QApplication::sendEvent(view->viewport(), &away);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // What the details hook says of a file joins its cut-off name once it has answered; the
    // hook is asked once for each file of a listing, again after the list moves on.
    void aCutOffFileNameShowsItsDetails()
    {
        const QString name = QStringLiteral("一首名字非常非常长的江湖曲子用来试试列表宽度的文件名.mp3");
        Lists lists;
        lists.source->addFolder("/", {"again"}, {name});
        lists.source->addFolder("/again", {}, {name});
        runtime::Form form(6000, 6000);
        controls::FileListBox files(&form, kListRect, lists.reader, QStringLiteral("*.mp3"));
        QStringList asked;
        QList<controls::FileListBox::DetailsReply> replies;
        files.fileDetails = [&](const QString &path, controls::FileListBox::DetailsReply reply) {
            asked << path;
            replies << reply;
        };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(QTest::qWaitFor([&] { return files.count() == 1; }));
        const auto ask = [&] {
            const QPoint at = files.visualRect(files.model()->index(0, 0)).center();
            QHelpEvent help(QEvent::ToolTip, at, files.viewport()->mapToGlobal(at));
            QApplication::sendEvent(files.viewport(), &help);
        };
        QToolTip::hideText();
        ask();
        QTRY_COMPARE(QToolTip::text(), name);
        QCOMPARE(asked, QStringList{"/" + name});
        replies.first()(QStringLiteral("标题：竹林听风"));
        QTRY_COMPARE(QToolTip::text(), name + QStringLiteral("\n标题：竹林听风"));
        ask();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(QToolTip::text(), name + QStringLiteral("\n标题：竹林听风"));

        QVERIFY(openAndWait(files, QStringLiteral("/again")));
        replies.first()(QStringLiteral("来得太迟")); // an answer for the listing before
        QToolTip::hideText();
        ask();
        QCOMPARE(asked, (QStringList{"/" + name, "/again/" + name}));
        QTRY_COMPARE(QToolTip::text(), name);
    }

    void folderListShowsThePathAndOpensSubfoldersOnDoubleClick()
    {
        QTemporaryDir dir;
        const QString root = QDir(dir.path()).canonicalPath();
        for (const char *name : {"beta", "Alpha", ".hidden"})
            QVERIFY(QDir(root).mkdir(QString::fromLatin1(name)));
        touch(root + "/file.mp3");

        files::FolderReader reader(std::make_shared<files::FileSystemSource>());
        runtime::Form form(6000, 6000);
        controls::DirListBox list(&form, kListRect, reader);
        int changes = 0;
        list.onChange = [&] { ++changes; };
        QVERIFY(openAndWait(list, root));
        QCOMPARE(changes, 1);

        // The chain from the root down to the folder, then its subfolders one level deeper.
        QStringList chain;
        QTreeWidgetItem *item = list.topLevelItem(0);
        QCOMPARE(list.topLevelItemCount(), 1);
        QCOMPARE(item->text(0), QStringLiteral("/"));
        const QStringList parts = root.split('/', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            item = item->child(0);
            QVERIFY(item);
            chain << item->text(0);
        }
        QCOMPARE(chain, parts);
        QCOMPARE(list.currentItem(), item);
        QCOMPARE(subfolders(list), QStringList({"Alpha", "beta"}));

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QPoint beta = list.visualItemRect(item->child(1)).center();
        // A double-click is a press, a release and the double-click of the second press.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, beta);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, beta);
        QTRY_COMPARE(list.path(), root + "/beta");
        QCOMPARE(changes, 2);

        // Up again through the chain; opening the folder already shown is no change.
        QVERIFY(openAndWait(list, root));
        QVERIFY(openAndWait(list, root));
        QCOMPARE(changes, 3);
        QVERIFY(openAndWait(list, "/"));
        QCOMPARE(list.path(), QStringLiteral("/"));
        QCOMPARE(list.currentItem(), list.topLevelItem(0));

        // Enter opens the current folder as well.
        list.setFocus();
        list.setCurrentItem(list.topLevelItem(0)->child(0));
        const QString first = list.topLevelItem(0)->child(0)->text(0);
        QTest::keyClick(&list, Qt::Key_Return);
        QTRY_COMPARE(list.path(), "/" + first);
    }

    // The folder and file lists turn the same text into the same folder, wherever it points:
    // above the root is the root, and a name starting with ':' is a name in the folder.
    void bothListsResolveAFolderAlike_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("folder");
        QTest::newRow("starting above the root") << "/.." << QString() << "/";
        QTest::newRow("above the root") << "/" << "/.." << "/";
        QTest::newRow("through above the root") << "/" << "/../../music/./" << "/music";
        QTest::newRow("relative, up and down") << "/music" << "../music/x/.." << "/music";
        QTest::newRow("a name like a resource path") << "/music" << ":gbk" << "/music/:gbk";
    }
    void bothListsResolveAFolderAlike()
    {
        QFETCH(QString, start);
        QFETCH(QString, asked);
        QFETCH(QString, folder);
        Lists lists;
        for (const char *each : {"/", "/music", "/music/:gbk"})
            lists.source->addFolder(QString::fromUtf8(each), {}, {"a.mp3"});
        lists.source->setCurrent(start);
        runtime::Form form(6000, 6000);
        controls::DirListBox dirs(&form, kListRect, lists.reader);
        controls::FileListBox files(&form, kListRect, lists.reader, QStringLiteral("*.mp3"));
        if (!asked.isEmpty()) {
            QVERIFY(openAndWait(dirs, asked));
            QVERIFY(openAndWait(files, asked));
        }
        finishListings();
        QCOMPARE(dirs.path(), folder);
        QCOMPARE(files.path(), folder);
        QCOMPARE(listed(files), QStringList({"a.mp3"}));
    }

    // In a folder with more subfolders than the list can show, opening it keeps the way up
    // (its parent) and the folder itself in sight; a folder that fails to open leaves the
    // folder that is shown highlighted, not the row that was double-clicked.
    void folderListKeepsItsBearings()
    {
        QTemporaryDir dir;
        const QString many = QDir(dir.path()).canonicalPath() + QStringLiteral("/many");
        for (int i = 0; i < 60; ++i)
            QVERIFY(QDir().mkpath(many + QStringLiteral("/sub%1").arg(i, 2, 10, QLatin1Char('0'))));

        files::FolderReader reader(std::make_shared<files::FileSystemSource>());
        runtime::Form form(6000, 6000);
        controls::DirListBox list(&form, {0, 0, 2175, 2400}, reader); // the player's folder list
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(openAndWait(list, many));
        const auto inSight = [&](const QTreeWidgetItem *item) {
            return item && list.viewport()->rect().contains(list.visualItemRect(item));
        };
        QTreeWidgetItem *shown = list.currentItem();
        QVERIFY(shown);
        QCOMPARE(shown->text(0), QStringLiteral("many"));
        QCOMPARE(shown->childCount(), 60);
        QVERIFY2(inSight(shown->parent()), "the parent folder scrolled out of view");
        QVERIFY2(inSight(shown), "the current folder scrolled out of view");
        QVERIFY(inSight(shown->child(0)));

        // A subfolder removed after it was listed: the double-click fails and says why.
        QTreeWidgetItem *gone = shown->child(1);
        QVERIFY(QDir(many + QStringLiteral("/sub01")).removeRecursively());
        const QPoint at = list.visualItemRect(gone).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(list.currentItem(), gone);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(m_recorder.shown.size(), 1);
        QVERIFY2(m_recorder.shown[0].prompt.contains(QStringLiteral("不存在")),
                 qPrintable(m_recorder.shown[0].prompt));
        QCOMPARE(list.path(), many);
        QVERIFY(list.currentItem());
        QCOMPARE(list.currentItem()->text(0), QStringLiteral("many"));
        QCOMPARE(list.selectedItems(), QList<QTreeWidgetItem *>({list.currentItem()}));
    }

    void driveStandsForTheCurrentFolderOnItsOwnDriveAndTheRootElsewhere()
    {
        FakeDirectorySource source("/home/li/music");
        source.volumeList = {{"/ 系统", "/"}, {"主文件夹", "/home/li"}, {"STICK", "/media/li/STICK"}};
        runtime::Form form(6000, 6000);
        controls::DriveListBox drives(&form, {0, 0, 2000, 300}, source);
        QStringList changes;
        drives.onChange = [&] { changes << drives.drive() + QLatin1Char('>') + drives.driveFolder(); };

        QCOMPARE(drives.drive(), QStringLiteral("主文件夹"));
        QCOMPARE(drives.driveFolder(), QStringLiteral("/home/li/music"));
        drives.setCurrentIndex(2);
        drives.setCurrentIndex(2);
        drives.setCurrentIndex(0);
        drives.setCurrentIndex(1);
        QCOMPARE(changes, QStringList({"STICK>/media/li/STICK", "/ 系统>/", "主文件夹>/home/li/music"}));

        // Putting the list back on a folder's drive raises no change.
        drives.showDriveOf("/media/li/STICK/albums");
        QCOMPARE(drives.drive(), QStringLiteral("STICK"));
        drives.showDriveOf("/usr/share");
        QCOMPARE(drives.drive(), QStringLiteral("/ 系统"));
        QCOMPARE(changes.size(), 3);
    }

private:
    MessageBoxRecorder m_recorder;
};

WUXIA_TEST_MAIN(TestListBoxes)
#include "tst_listboxes.moc"
