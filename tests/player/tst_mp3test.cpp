// The player window: its layout, as built and on what the skin paints, the browsing chain, the
// hotspots and the calls its actions make on the media component (a recording stand-in behind
// the same numbered members), the same actions from the keyboard, and the focus frame of the
// lists.

#include "assets/AssetCatalog.h"
#include "runtime/Colors.h"
#include "controls/CommandButton.h"
#include "controls/PictureBox.h"
#include "controls/DirListBox.h"
#include "media/Dispatch.h"
#include "controls/DriveListBox.h"
#include "FakeDirectorySource.h"
#include "controls/FileListBox.h"
#include "files/FolderReader.h"
#include "controls/Label.h"
#include "ListWaits.h"
#include "runtime/Pictures.h"
#include "LayoutCheck.h"
#include "SkinCheck.h"
#include "TestApplication.h"
#include "controls/TextBox.h"
#include "registry/WindowRegistry.h"
#include "player/mp3test.h"

#include <QPushButton>

using media::Variant;
using media::VarType;

namespace {

struct MemberCall {
    QString kind; // "put", "call" or "gone" (the component was destroyed)
    int member = 0;
    QList<Variant> arguments;
};

class RecordingDispatch : public media::Dispatch
{
public:
    // The log is held by reference, so it has to outlive the dispatch; here it is the fixture's
    // m_calls. The factory in init passes the window as owner, and captionsAndStartingState checks
    // that the component's parent is that window.
    RecordingDispatch(QList<MemberCall> &log, QObject *owner) : Dispatch(owner), m_log(log) {}
    // Destruction appends a "gone" entry with member 0 and no arguments; this is how the exit and
    // back tests see the component destroyed, once the deferred deletions have been sent.
    ~RecordingDispatch() override { m_log.append({QStringLiteral("gone"), 0, {}}); }
    void put(int memberId, const Variant &value) override
    {
        // The single value goes into a one-element list, so put and call entries look alike and
        // the tests can read arguments[0] for either.
        m_log.append({QStringLiteral("put"), memberId, {value}});
    }
    Variant call(int memberId, const QList<Variant> &arguments) override
    {
        m_log.append({QStringLiteral("call"), memberId, arguments});
        // Every call answers with a default Variant; no test reads a result.
        return {};
    }

private:
    QList<MemberCall> &m_log;
};

std::unique_ptr<FakeDirectorySource> makeFileSystem()
{
    auto fs = std::make_unique<FakeDirectorySource>("/home/li");
    // Each pair is a shown drive name and its root. The order sets the drive list's indexes the
    // tests pick: 0 is the system root, 1 the home folder (shown as 主文件夹 at the start), 2 the
    // removable medium.
    fs->volumeList = {{"/ 系统", "/"}, {"主文件夹", "/home/li"}, {"U盘", "/media/li/U"}};
    fs->addFolder("/", {"home", "media"}, {"a.mp3", "notes.txt"});
    fs->addFolder("/home", {"li"}, {});
    fs->addFolder("/home/li", {"music"}, {"c.mp3"});
    fs->addFolder("/home/li/music", {}, {"b.MP3", "d.mp3", "cover.jpg"});
    fs->addFolder("/media", {"li"}, {});
    fs->addFolder("/media/li", {"U"}, {});
    fs->addFolder("/media/li/U", {}, {"u.mp3"});
    return fs;
}

QImage skinImage(assets::Asset asset)
{
    // Converting to RGB32 makes the decoded skin compare pixel for pixel with face(), which
    // renders into an RGB32 image.
    return runtime::decodePicture(assets::bytes(asset)).convertToFormat(QImage::Format_RGB32);
}

QStringList listed(const controls::FileListBox &list)
{
    // The names come in the list's own row order, so rowOf can turn a name into the row to select.
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.name(i);
    return names;
}

// What the window paints of its own, under its controls.
QImage face(QWidget &window)
{
    QImage face(window.size(), QImage::Format_RGB32);
    // Only DrawWindowBackground is passed, without DrawChildren, so the controls are left out and
    // the image holds just what the window paints itself.
    window.render(&face, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return face;
}

int rowOf(const controls::FileListBox &list, const QString &name)
{
    // indexOf answers -1 for a name that is not listed; the result is cast down from qsizetype for
    // setSelectedRow.
    return int(listed(list).indexOf(name));
}

} // namespace

// Each test gets a new window from init and loses it in cleanup. The message-box recorder, the
// window registry and the log of media calls are fixture fields shared by the window and the
// checks.
class TestMp3test : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The recorder is cleared and installed before the window is built, so a box raised while
        // the window starts is caught too.
        m_recorder.shown.clear();
        runtime::Application::current()->setMessageBoxes(&m_recorder);
        m_calls.clear();
        auto fs = makeFileSystem();
        // A raw pointer is kept before ownership moves into the window; it stays usable while the
        // window owns the source, and cleanup uses it before the reset.
        m_fs = fs.get();
        m_window = std::make_unique<player::mp3test>(
            m_registry, std::move(fs),
            [this](const QByteArray &state, QWidget *window, const player::mp3test::DesktopControls &) {
                // Only the size of these bytes is checked, in windowOpensAtItsPlaceWithTheSkin.
                m_storedState = state;
                // The component is parented to the window it is given, so it goes with the window
                // and its destructor logs "gone".
                return new RecordingDispatch(m_calls, window);
            });
        m_window->show();
        // The window must be exposed before the lists are awaited below.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window->window()));
        // The lists read their starting folder off the GUI thread.
        QTRY_COMPARE(listed(*m_window->File1), QStringList({"c.mp3"}));
    }

    void cleanup()
    {
        m_fs->releaseAll(); // a test that failed while holding a folder
        // The fake source is released before the window goes, so no reader pass is left waiting on
        // a held folder.
        m_window.reset();
        // Widgets the window scheduled for deletion are destroyed within this test, not when the
        // next init builds a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void windowOpensAtItsPlaceWithTheSkin()
    {
        runtime::Form &form = m_window->window();
        QCOMPARE(form.geometry(), QRect(71, 77, 501, 398));
        QCOMPARE(form.windowTitle(), QStringLiteral("MP3 音乐播放器"));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(m_storedState.size(), 336);

        // The skin at its natural size down to row 397; column 500 is the button face.
        const QImage surface = face(form);
        const QImage normal = skinImage(assets::Asset::PlayerSkin);
        QCOMPARE(normal.size(), QSize(500, 400));
        // Rows 0 to 397 of the skin have to match exactly; rows 398 and 399 fall below the
        // 398-pixel-high face.
        QCOMPARE(surface.copy(0, 0, 500, 398), normal.copy(0, 0, 500, 398));
        // This local colour shadows the face() helper for the rest of the test.
        const QRgb face = runtime::toQColor(runtime::SystemButtonFace).rgb();
        // The step of 397 checks exactly two pixels of column 500: row 0 and row 397, the first
        // and last rows of the face.
        for (int y = 0; y < 398; y += 397)
            QCOMPARE(surface.pixel(500, y), face);
    }

    void builtAsItsLayoutSays() { layoutcheck::compare(m_window->window(), player::mp3test::layout()); }

    void hotspotsSitOnThePaintedButtons() { skincheck::hotspotsSitOnThePaintedButtons(m_window->window()); }

    // The path box, its caption and the lists stand on the calm panel the skin paints: inside
    // its frame's left, top and right sides, with a margin of paper about as wide on each.
    void controlsStandOnTheCalmPanel()
    {
        runtime::Form &form = m_window->window();
        const QImage skin = skinregions::background(form);
        const QList<QWidget *> onPanel = shownControlsBesideTheHotspots();
        // Exactly five controls are expected beside the hotspots.
        QCOMPARE(onPanel.size(), 5);
        // The panel is found from the first control's centre; every other control must fall in
        // that same framed area.
        const QRect panel = skinregions::framedArea(skin, onPanel.first()->geometry().center());
        QRect together;
        for (QWidget *control : onPanel) {
            const QRect r = control->geometry();
            const QString where = QStringLiteral("%1 at %2 on the panel %3")
                                      .arg(control->objectName(), skincheck::describe(r), skincheck::describe(panel));
            QVERIFY2(skinregions::framedArea(skin, r.center()) == panel, qPrintable(where));
            QVERIFY2(r.left() >= panel.left() && r.top() >= panel.top() && r.right() <= panel.right(),
                     qPrintable(where));
            // The union grows into the bounding rectangle of all five controls; the margins are
            // measured from it.
            together |= r;
        }
        // Only the left, top and right margins are compared; the bottom is not checked.
        const int margins[] = {together.left() - panel.left(), together.top() - panel.top(),
                               panel.right() - together.right()};
        const auto [narrowest, widest] = std::minmax_element(std::begin(margins), std::end(margins));
        // The three margins may differ by at most 3 pixels: 8, 10 and 11 pass, while 8, 10 and 12
        // fail.
        QVERIFY2(*widest - *narrowest <= 3, qPrintable(QStringLiteral("margins %1, %2, %3")
                                                           .arg(margins[0]).arg(margins[1]).arg(margins[2])));
    }

    // Screen readers read the window as it shows, line by line from the top, left to right:
    // the buttons, the path box's caption and the box, the lists; the hidden buttons and the
    // holders of the skins not at all.
    void readAsTheWindowShows()
    {
        runtime::Form &form = m_window->window();
        QList<QWidget *> shown = skincheck::shownHotspots(form) + shownControlsBesideTheHotspots();
        // The expected order is computed from geometry alone, then compared by name with the order
        // the form reports.
        shown = skinregions::inReadingOrder(shown, [](QWidget *w) { return w->geometry(); });
        QCOMPARE(skincheck::namesOf(form.readingOrder()), skincheck::namesOf(shown));
        skincheck::hiddenControlsStayOutOfReach(form);
    }

    void unloadingClearsTheControls()
    {
        player::mp3test &w = *m_window;
        // The exit action unloads the window, and each control pointer below is expected to be
        // reset to null.
        w.Command3_Click();
        for (QObject *member : std::initializer_list<QObject *>{
                 w.Drive1, w.File1, w.Dir1, w.Text1, w.Command1, w.Command2, w.Command3,
                 w.ActiveMovie1, w.Label1, w.Label2[0], w.Label2[1], w.Label2[2], w.Picture1,
                 w.Picture2})
            QCOMPARE(member, nullptr);
        // Showing again rebuilds the controls, so the pointers are set once more.
        w.show();
        QVERIFY(w.File1 && w.ActiveMovie1 && w.Label2[2] && w.Picture2);
    }

    // A folder's listing that arrives after the window was closed, before its widgets are
    // gone, runs none of its handlers: no message about an unreadable folder after the close.
    void aListingAfterTheCloseRunsNoHandler()
    {
        m_fs->addFolder("/home/li/locked", {}, {});
        m_fs->setUnreadable("/home/li/locked");
        // Holding the folder blocks the reader, so the listing cannot arrive before the close.
        m_fs->hold("/home/li/locked");
        m_window->Dir1->setPath("/home/li/locked");
        // One pass means the reader has started on the folder and is blocked in it.
        QTRY_COMPARE(m_fs->passes("/home/li/locked"), 1);
        m_fs->release("/home/li/locked");
        files::FolderReader::waitForAllPasses(); // the listing now waits in the event queue,
        m_window->Command3_Click();             // ahead of the widgets' deletion
        // The listing is delivered here, after the close; an unreadable folder would otherwise
        // raise a message box.
        QCoreApplication::processEvents();
        QVERIFY(m_recorder.shown.isEmpty());
    }

    void captionsAndStartingState()
    {
        QCOMPARE(m_window->Label1->caption(), QStringLiteral("档名："));
        QCOMPARE(m_window->Command1->text(), QStringLiteral("播放(&P)"));
        QCOMPARE(m_window->Command2->text(), QStringLiteral("停止(&S)"));
        QCOMPARE(m_window->Command3->text(), QStringLiteral("退出(&E)"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_window->Label2[i]->index(), i);
        // The red caption: its text pixels are red, the skin shows around them.
        const QImage label = m_window->Label1->grab().toImage();
        bool red = false;
        for (int y = 0; y < label.height() && !red; ++y)
            for (int x = 0; x < label.width() && !red; ++x)
                red = QColor(label.pixel(x, y)).red() > 200 && QColor(label.pixel(x, y)).green() < 80;
        QVERIFY(red);

        QCOMPARE(m_window->Drive1->drive(), QStringLiteral("主文件夹"));
        QCOMPARE(m_window->Dir1->path(), QStringLiteral("/home/li"));
        QCOMPARE(m_window->File1->path(), QStringLiteral("/home/li"));
        QCOMPARE(listed(*m_window->File1), QStringList({"c.mp3"}));
        // -1 means no row is selected.
        QCOMPARE(m_window->File1->selectedRow(), -1);
        QCOMPARE(m_window->Text1->text(), QString());
        // The media component is no widget: it can never show or take the focus.
        QVERIFY(m_window->ActiveMovie1);
        QCOMPARE(m_window->ActiveMovie1->parent(), &m_window->window());
        QVERIFY(!m_window->ActiveMovie1->isWidgetType());
        // Building the window makes no put or call on the component.
        QVERIFY(m_calls.isEmpty());
    }

    void focusStartsInTheDriveListAndTabCycles()
    {
        runtime::Form &form = m_window->window();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->Drive1));
        // From the drive list, Tab moves through File1, Dir1, Text1 and back to Drive1, so after
        // the fifth Tab focus is on File1 again.
        const QList<QWidget *> order = {m_window->File1, m_window->Dir1, m_window->Text1,
                                        m_window->Drive1, m_window->File1};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void selectingAFileBuildsItsPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        // The root case checks that "/" joined with "a.mp3" gives "/a.mp3", not a doubled
        // separator.
        QTest::newRow("at the root, one separator") << "/" << "a.mp3" << "/a.mp3";
        QTest::newRow("below the root") << "/home/li/music" << "b.MP3" << "/home/li/music/b.MP3";
        QTest::newRow("on another volume") << "/media/li/U" << "u.mp3" << "/media/li/U/u.mp3";
    }

    void selectingAFileBuildsItsPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, path);
        QVERIFY(openAndWait(*m_window->Dir1, folder));
        QCOMPARE(m_window->File1->path(), folder);
        // Selecting the row is the only step here; the path box is filled by the selection
        // handler.
        m_window->File1->setSelectedRow(rowOf(*m_window->File1, file));
        QCOMPARE(m_window->Text1->text(), path);
    }

    void arrowKeysInTheFileListFillThePathBox()
    {
        QVERIFY(openAndWait(*m_window->Dir1, "/home/li/music"));
        QCOMPARE(listed(*m_window->File1), QStringList({"b.MP3", "d.mp3"}));
        m_window->File1->setFocus();
        // With no row selected, the first Down selects row 0 (b.MP3) and the second Down selects
        // row 1 (d.mp3).
        QTest::keyClick(m_window->File1, Qt::Key_Down);
        QCOMPARE(m_window->Text1->text(), QStringLiteral("/home/li/music/b.MP3"));
        QTest::keyClick(m_window->File1, Qt::Key_Down);
        QCOMPARE(m_window->Text1->text(), QStringLiteral("/home/li/music/d.mp3"));
    }

    void changingDriveOrFolderLeavesThePathBox()
    {
        m_window->File1->setSelectedRow(rowOf(*m_window->File1, "c.mp3"));
        const QString chosen = QStringLiteral("/home/li/c.mp3");
        // From here on, drive and folder changes must leave this text alone.
        QCOMPARE(m_window->Text1->text(), chosen);

        m_window->Drive1->setCurrentIndex(2); // U盘: its root, as the process is not on it
        QTRY_COMPARE(m_window->Dir1->path(), QStringLiteral("/media/li/U"));
        QCOMPARE(listed(*m_window->File1), QStringList({"u.mp3"}));
        QCOMPARE(m_window->Text1->text(), chosen);

        QVERIFY(openAndWait(*m_window->Dir1, "/"));
        QCOMPARE(listed(*m_window->File1), QStringList({"a.mp3"}));
        QCOMPARE(m_window->Text1->text(), chosen);

        // Back on the process's own drive the lists show its current folder again.
        m_window->Drive1->setCurrentIndex(1);
        QTRY_COMPARE(m_window->Dir1->path(), QStringLiteral("/home/li"));
        QCOMPARE(m_window->Text1->text(), chosen);

        // A typed path stays until the next selection replaces it whole.
        m_window->Text1->setText(QStringLiteral("/tmp/typed.mp3"));
        QVERIFY(openAndWait(*m_window->Dir1, "/home/li/music"));
        QCOMPARE(m_window->Text1->text(), QStringLiteral("/tmp/typed.mp3"));
        // In the music folder's listing of b.MP3 and d.mp3, row 1 is d.mp3; the selection replaces
        // the typed text whole.
        m_window->File1->setSelectedRow(1);
        QCOMPARE(m_window->Text1->text(), QStringLiteral("/home/li/music/d.mp3"));
        // Browsing and selecting make no call on the component.
        QVERIFY(m_calls.isEmpty());
    }

    void anUnreadableDriveIsReportedAndTheListsStayTogether()
    {
        m_fs->setUnreadable("/media/li/U");
        m_window->Drive1->setCurrentIndex(2);
        // Exactly one box is expected; its prompt names the folder in quotes, it carries the
        // window's title and it is owned by the window.
        QTRY_COMPARE(m_recorder.shown.size(), 1);
        QVERIFY(m_recorder.shown[0].prompt.contains(QStringLiteral("“/media/li/U”")));
        QCOMPARE(m_recorder.shown[0].title, QStringLiteral("MP3 音乐播放器"));
        QCOMPARE(m_recorder.shown[0].owner.data(), static_cast<QWidget *>(&m_window->window()));
        // The drive list falls back to the home drive, and both lists stay at /home/li with their
        // old listing.
        QTRY_COMPARE(m_window->Drive1->drive(), QStringLiteral("主文件夹"));
        QCOMPARE(m_window->Dir1->path(), QStringLiteral("/home/li"));
        QCOMPARE(m_window->File1->path(), QStringLiteral("/home/li"));
        QCOMPARE(listed(*m_window->File1), QStringList({"c.mp3"}));
        QVERIFY(m_window->isLoaded());
    }

    void aFolderGoneBeforeTheFileListReadsItPutsTheListsBack()
    {
        // The folder list shows the medium's folder without a change event; by the time the
        // change handler has the file list read it, it is gone.
        m_window->Dir1->showPath("/media/li/U");
        m_window->Drive1->showDriveOf("/media/li/U");
        QTRY_COMPARE(m_window->Dir1->path(), QStringLiteral("/media/li/U"));
        m_fs->setUnreadable("/media/li/U");
        // The change handler is called directly, so the file list reads the folder only after it
        // was made unreadable.
        m_window->Dir1_Change();

        QTRY_COMPARE(m_recorder.shown.size(), 1);
        QVERIFY(m_recorder.shown[0].prompt.contains(QStringLiteral("“/media/li/U”")));
        QTRY_COMPARE(m_window->Dir1->path(), QStringLiteral("/home/li"));
        QCOMPARE(m_window->Drive1->drive(), QStringLiteral("主文件夹"));
        QCOMPARE(m_window->File1->path(), QStringLiteral("/home/li"));
        QCOMPARE(listed(*m_window->File1), QStringList({"c.mp3"}));
    }

    void openingAFolderReadsItOnceForBothLists()
    {
        // The window's start: both lists at the current folder, one pass.
        QCOMPARE(m_fs->passes("/home/li"), 1);
        QVERIFY(openAndWait(*m_window->Dir1, "/home/li/music"));
        QCOMPARE(listed(*m_window->File1), QStringList({"b.MP3", "d.mp3"}));
        QCOMPARE(m_window->File1->path(), QStringLiteral("/home/li/music"));
        // One pass for the opened folder means the file list reused the folder list's read rather
        // than reading again.
        QCOMPARE(m_fs->passes("/home/li/music"), 1);
        // From the drive list as well.
        m_window->Drive1->setCurrentIndex(2);
        QTRY_COMPARE(listed(*m_window->File1), QStringList({"u.mp3"}));
        QCOMPARE(m_fs->passes("/media/li/U"), 1);
    }

    void closingTheWindowWhileAFolderIsReadLeavesTheListingUnheard()
    {
        m_fs->hold("/home/li/music");
        m_window->Dir1->setPath("/home/li/music");
        // The reader is now blocked inside the music folder.
        QTRY_COMPARE(m_fs->passes("/home/li/music"), 1);
        m_window->Command3_Click();
        // The widgets are destroyed while the read is still held.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fs->release("/home/li/music");
        files::FolderReader::waitForAllPasses();
        // The finished listing is delivered here, with no widget left to receive it.
        QCoreApplication::processEvents();

        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window->window()));
        // The rebuilt window shows the start state, not the music folder the held read was for.
        QTRY_COMPARE(listed(*m_window->File1), QStringList({"c.mp3"}));
        QCOMPARE(m_window->Dir1->path(), QStringLiteral("/home/li"));
        QVERIFY(m_recorder.shown.isEmpty());
    }

    void playHandsThePathAsStringThenTheSwitchAsBoolean_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("chosen file") << "/home/li/music/b.MP3";
        // Spaces, '#' and non-ASCII characters must reach the component unchanged.
        QTest::newRow("typed by hand") << "/tmp/不存在 的 #歌.mp3";
        // An empty path box is still handed over as an empty string.
        QTest::newRow("empty path box") << "";
    }

    void playHandsThePathAsStringThenTheSwitchAsBoolean()
    {
        QFETCH(QString, text);
        m_window->Text1->setText(text);
        // Play, stop, play gives five entries: put, put, call, put, put.
        m_window->Command1_Click();
        m_window->Command2_Click();
        m_window->Command1_Click();
        QCOMPARE(m_calls.size(), 5);
        // i takes 0 and 3, the first entry of each play; i + 1 is the put that follows it, and
        // entry 2 is the stop call.
        for (int i : {0, 3}) {
            QCOMPARE(m_calls[i].kind, QStringLiteral("put"));
            QCOMPARE(m_calls[i].member, 1026);
            QCOMPARE(m_calls[i].arguments.size(), 1);
            QCOMPARE(m_calls[i].arguments[0].type(), VarType::String);
            QCOMPARE(m_calls[i].arguments[0].toString(), text);
            QCOMPARE(m_calls[i + 1].kind, QStringLiteral("put"));
            QCOMPARE(m_calls[i + 1].member, 1017);
            QCOMPARE(m_calls[i + 1].arguments[0].type(), VarType::Bool);
            // The boolean must have all sixteen bits set.
            QCOMPARE(m_calls[i + 1].arguments[0].boolBits(), std::uint16_t(0xFFFF));
        }
        QCOMPARE(m_calls[2].kind, QStringLiteral("call"));
        QCOMPARE(m_calls[2].member, 2003);
        QVERIFY(m_calls[2].arguments.isEmpty());
    }

    void hotspotsRunTheirActions_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("action");
        QTest::newRow("play") << QPoint(316, 56) << "play";
        // Play's rectangle starts at x 248 and row 32 and spans 48 rows, so its last own row is
        // 79.
        QTest::newRow("play, left edge") << QPoint(248, 40) << "play";
        QTest::newRow("play, last own row") << QPoint(316, 79) << "play";
        // Stop's rectangle runs over rows 80 to 120, rows 80 and 120 included, so clicks there run
        // stop.
        QTest::newRow("row 80 belongs to stop") << QPoint(316, 80) << "stop";
        QTest::newRow("stop") << QPoint(316, 100) << "stop";
        QTest::newRow("row 120 belongs to stop") << QPoint(316, 120) << "stop";
        // Back's rectangle starts at row 121 and is 40 rows high, so row 161 is below it.
        QTest::newRow("back, first own row") << QPoint(316, 121) << "back";
        QTest::newRow("back") << QPoint(316, 140) << "back";
        // Stop starts at x 256, so x 250 at row 100 lies outside both its rectangle and play's.
        QTest::newRow("left of stop is background") << QPoint(250, 100) << "none";
        QTest::newRow("below back is background") << QPoint(316, 161) << "none";
    }

    void hotspotsRunTheirActions()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, action);
        // A path is set so that play has a source to hand over.
        m_window->Text1->setText(QStringLiteral("/music/a.mp3"));
        QTest::mouseClick(m_window->window().windowHandle(), Qt::LeftButton, {}, point);
        // The deferred deletions are sent so that back's "gone" entry reaches the log.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList seen;
        for (const MemberCall &c : m_calls)
            seen << QStringLiteral("%1 %2").arg(c.kind).arg(c.member);
        const QMap<QString, QStringList> expected = {
            {"play", {"put 1026", "put 1017"}},
            {"stop", {"call 2003"}},
            {"back", {"gone 0"}},
            {"none", {}},
        };
        QCOMPARE(seen, expected.value(action));
        // Only back unloads the window.
        QCOMPARE(m_window->isLoaded(), action != QLatin1String("back"));
    }

    void holdingAHotspotShowsItPressedUntilTheRelease()
    {
        // Stop is in front: its rectangle, shared rows included, comes from the pressed skin.
        QWindow *handle = m_window->window().windowHandle();
        const QImage normal = skinImage(assets::Asset::PlayerSkin);
        const QImage pressed = skinImage(assets::Asset::PlayerSkinPressed);
        // x 256 to 384 over rows 80 to 120, the same rectangle the click data gives stop.
        const QRect stop(256, 80, 129, 41);
        // This guards the check below: the two skins must differ in this rectangle, or the
        // comparison could not tell them apart.
        QVERIFY(normal.copy(stop) != pressed.copy(stop));

        // The point 300, 100 lies inside stop.
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(300, 100));
        QImage surface = face(m_window->window());
        QCOMPARE(surface.copy(stop), pressed.copy(stop));
        // Play's rectangle (rows 32 to 79) and back's (rows 121 to 160) must still come from the
        // normal skin.
        QCOMPARE(surface.copy(248, 32, 137, 48), normal.copy(248, 32, 137, 48));
        QCOMPARE(surface.copy(256, 121, 129, 40), normal.copy(256, 121, 129, 40));
        // Released outside: the hotspot still gets the release (and no click follows).
        QTest::mouseMove(handle, QPoint(100, 300));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(100, 300));
        surface = face(m_window->window());
        // After the release the whole face is the normal skin again, down to row 397.
        QCOMPARE(surface.copy(0, 0, 500, 398), normal.copy(0, 0, 500, 398));
        // A press released outside its hotspot runs nothing.
        QVERIFY(m_calls.isEmpty());
    }

    void keysRunTheActions_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("played"); // the source handed over, when one is
        const QStringList play = {"put 1026", "put 1017"};
        // Each keys string names the focused control first, then the steps: key names, "down",
        // "enter" or "double-click".
        QTest::newRow("Alt+P in the drive list") << "drive alt+p" << play << "/music/typed.mp3";
        QTest::newRow("Alt+P in the path box") << "path alt+p" << play << "/music/typed.mp3";
        QTest::newRow("Alt+S") << "files alt+s" << QStringList{"call 2003"} << "";
        QTest::newRow("Alt+E") << "folders alt+e" << QStringList{"gone 0"} << "";
        QTest::newRow("Enter in the path box") << "path enter" << play << "/music/typed.mp3";
        // The file chosen again, though the path box was edited since.
        QTest::newRow("Enter on the chosen file") << "files down enter" << play << "/home/li/music/b.MP3";
        // With no row selected, Enter in the file list plays nothing.
        QTest::newRow("Enter with no file chosen") << "files enter" << QStringList() << "";
        // The double-click lands on row 1, d.mp3.
        QTest::newRow("double-click on a file") << "files double-click" << play << "/home/li/music/d.mp3";
    }

    void keysRunTheActions()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, calls);
        QFETCH(QString, played);
        // Key clicks need the window to be active.
        QVERIFY(QTest::qWaitForWindowActive(&m_window->window()));
        QVERIFY(openAndWait(*m_window->Dir1, "/home/li/music"));
        const QMap<QString, QWidget *> controls = {{"drive", m_window->Drive1}, {"files", m_window->File1},
                                                   {"folders", m_window->Dir1}, {"path", m_window->Text1}};
        // The first word picks the control that takes the focus.
        QWidget *focused = controls.value(keys.section(QLatin1Char(' '), 0, 0));
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        m_window->Text1->setText(QStringLiteral("/music/typed.mp3"));
        // Every word after the first is one step.
        for (const QString &key : keys.section(QLatin1Char(' '), 1).split(QLatin1Char(' '))) {
            if (key == QLatin1String("down")) {
                QTest::keyClick(focused, Qt::Key_Down);
                // The box is rewritten after each Down, so Enter has to take the chosen file, not
                // the box's text.
                m_window->Text1->setText(QStringLiteral("/music/typed.mp3"));
            } else if (key == QLatin1String("enter")) {
                QTest::keyClick(focused, Qt::Key_Return);
            } else if (key == QLatin1String("double-click")) {
                // A double-click is a press and release, then a second press that comes as both.
                const QRect row = m_window->File1->visualRect(m_window->File1->model()->index(1, 0));
                QTest::mouseClick(m_window->File1->viewport(), Qt::LeftButton, {}, row.center());
                QTest::mouseDClick(m_window->File1->viewport(), Qt::LeftButton, {}, row.center());
            } else {
                // Other words such as "alt+p" are parsed as a key sequence; only the key part is
                // kept, and Alt is sent as the modifier.
                QTest::keyClick(focused, Qt::Key(QKeySequence::fromString(key)[0].key()), Qt::AltModifier);
            }
        }
        // The deferred deletions are sent so that an exit's "gone" entry reaches the log.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList seen;
        for (const MemberCall &c : m_calls)
            seen << QStringLiteral("%1 %2").arg(c.kind).arg(c.member);
        QCOMPARE(seen, calls);
        if (!played.isEmpty()) {
            // The first entry is the put that hands over the source.
            QCOMPARE(m_calls[0].arguments[0].toString(), played);
            QCOMPARE(m_window->Text1->text(), played);
        }
        // The window is unloaded only when the component was destroyed.
        QCOMPARE(m_window->isLoaded(), !calls.contains(QStringLiteral("gone 0")));
    }

    void theListWithTheFocusShowsAFrame()
    {
        QVERIFY(QTest::qWaitForWindowActive(&m_window->window()));
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        // Pixels of the list's outer two rows and columns in the highlight colour.
        const auto framed = [&](QWidget *list) {
            const QImage shown = list->grab().toImage();
            int count = 0;
            int edge = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (x < 2 || y < 2 || x >= shown.width() - 2 || y >= shown.height() - 2) {
                        ++edge;
                        // A pixel counts only when it equals the highlight colour exactly.
                        count += QColor(shown.pixel(x, y)) == highlight;
                    }
            // The result is the share of edge pixels: a 100 by 20 grab has 2000 - 96 × 16 = 464
            // edge pixels, so 0.9 needs at least 418 of them highlighted.
            return double(count) / edge;
        };
        for (QWidget *list : QList<QWidget *>{m_window->Drive1, m_window->File1, m_window->Dir1}) {
            list->setFocus();
            QVERIFY2(framed(list) > 0.9, list->metaObject()->className());
            // Moving focus to the path box must take the frame off the list just checked.
            m_window->Text1->setFocus();
            QVERIFY2(framed(list) < 0.1, list->metaObject()->className());
        }
    }

    void backClosesTheWindowAndTheComponentWithIt()
    {
        m_window->Command1_Click();
        m_window->window().move(300, 200);
        // Label2 with index 1 is expected to run back.
        m_window->Label2_Click(1);
        QVERIFY(!m_window->isLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Three entries: the two puts of play, then "gone".
        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(m_calls.last().kind, QStringLiteral("gone"));
    }

    void reopeningBuildsTheWindowAfresh()
    {
        QVERIFY(openAndWait(*m_window->Dir1, "/home/li/music"));
        m_window->File1->setSelectedRow(0);
        QCOMPARE(m_window->Text1->text(), QStringLiteral("/home/li/music/b.MP3"));
        m_window->Drive1->setCurrentIndex(0);
        m_window->window().move(400, 300);
        // The press point is taken from the last two arguments: X 1234, Y 567.
        m_window->Form_MouseDown(1, 0, 1234, 567);

        m_window->Command3_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window->window()));
        QTRY_COMPARE(listed(*m_window->File1), QStringList({"c.mp3"}));

        // The rebuilt window is back at its first geometry, though it was moved to 400, 300 before
        // the close.
        QCOMPARE(m_window->window().geometry(), QRect(71, 77, 501, 398));
        QCOMPARE(m_window->Text1->text(), QString());
        QCOMPARE(m_window->Drive1->drive(), QStringLiteral("主文件夹"));
        QCOMPARE(m_window->Dir1->path(), QStringLiteral("/home/li"));
        QCOMPARE(m_window->File1->path(), QStringLiteral("/home/li"));
        QCOMPARE(m_window->File1->selectedRow(), -1);
        // The press point belongs to the instance and outlives the window.
        QCOMPARE(m_window->pressPoint().X, 1234);
        QCOMPARE(m_window->pressPoint().Y, 567);
        // Nothing ran on the component before the close, so only its destruction is logged.
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].kind, QStringLiteral("gone"));
    }

private:
    // The controls a user sees besides the painted buttons' hotspots.
    QList<QWidget *> shownControlsBesideTheHotspots()
    {
        const QList<QWidget *> hotspots = skincheck::shownHotspots(m_window->window());
        QList<QWidget *> shown;
        // Only the form's direct children are looked at; visible ones that are not hotspots are
        // kept.
        for (QWidget *control : m_window->window().findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (control->isVisible() && !hotspots.contains(control))
                shown << control;
        return shown;
    }

    // The recorder catches message boxes in place of showing them; init installs it on the
    // application.
    MessageBoxRecorder m_recorder;
    registry::WindowRegistry m_registry;
    std::unique_ptr<player::mp3test> m_window;
    // Points into the source the window owns; it is valid only while m_window holds a window.
    FakeDirectorySource *m_fs = nullptr;
    // Written by each RecordingDispatch through its reference and cleared in init.
    QList<MemberCall> m_calls;
    // Holds the bytes from the last time the window built its component.
    QByteArray m_storedState;
};

WUXIA_TEST_MAIN(TestMp3test)
#include "tst_mp3test.moc"
