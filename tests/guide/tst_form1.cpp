// The guide window without a display: its layout as built and as it sits on what the skin
// paints, which hotspot a press at each seam reaches, the pressed and normal look on the
// surface, the two panes across the topic actions, the title-bar actions and when the program
// may end; finding and zooming in the panes, and the one face their text comes in.

#include "LayoutCheck.h"
#include "QtCodePage936.h"
#include "GuideWindow.h"
#include "SkinCheck.h"
#include "TestApplication.h"

#include "assets/AssetCatalog.h"
#include "controls/CommandButton.h"
#include "desktop/DesktopOpener.h"
#include "guide/Form1.h"
#include "controls/Label.h"
#include "desktop/OleContainer.h"
#include "controls/PictureBox.h"
#include "controls/MultiLineTextBox.h"
#include "controls/TextBox.h"
#include "registry/WindowRegistry.h"

#include <QAccessible>
#include <QTextBlock>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtEndian>

#include <cmath>

using guidewindow::Guide;
using registry::WindowClass;

namespace {

// Drives the guide window headless through a Guide fixture that exposes the window, its Form1
// controls, the window registry, the recorded message boxes, the opened paths and the music
// player. The helpers turn that state into comparable values. decoded, shown, normalFace and
// faceWithPressed give skin images for pixel comparisons. outcome reduces everything a click can
// change to one string. PaneState snapshots the two panes, runCommand picks a command by number,
// and control and nameOf map hotspot names to widgets. Each test builds its own Guide, so no state
// carries from one test to the next.
QImage decoded(assets::Asset asset)
{
    return QImage::fromData(assets::bytes(asset)).convertToFormat(QImage::Format_RGB32);
}

// What the window paints of its own, under its controls.
QImage shown(QWidget &window)
{
    // Only DrawWindowBackground is passed, so child widgets are left out. The image uses the same
    // format that decoded() gives, so the two compare pixel for pixel.
    QImage face(window.size(), QImage::Format_RGB32);
    window.render(&face, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return face;
}

// What the client area shows: the skin without its last row.
QImage normalFace() { return decoded(assets::Asset::GuideSkin).copy(0, 0, 570, 378); }

// The held look: the normal face with rectangle r copied from the pressed skin at the same place.
// The same r serves as source and target because both skins share coordinates.
QImage faceWithPressed(const QRect &r)
{
    QImage face = normalFace();
    QPainter p(&face);
    p.drawImage(r.topLeft(), decoded(assets::Asset::GuideSkinPressed), r);
    return face;
}

// The text topics as the panes must show them.
struct Topic {
    const char *name;
    QString text;
};
// Built afresh on each call. outcome() matches by text, so the order here does not matter.
QList<Topic> topics()
{
    return {
        {"money", assets::moneyTrickText()},
        {"endings", assets::endingsText()},
        {"sides", assets::sideStoryTextA() + assets::sideStoryTextB()},
        {"bug", assets::gameBugText()},
        {"cheats", assets::cheatKeysText() + assets::playTipsText()},
    };
}

// Everything a click can change, as one line: "music", "box:<title>", "player", "closed",
// "background" (a press reached the window surface), then the pane shown.
QString outcome(Guide &g)
{
    // A closed guide short-circuits the rest: nothing else is reported.
    if (!g.registry.isLoaded(WindowClass::Form1))
        return QStringLiteral("closed");
    QStringList parts;
    // Any number of opened paths gives a single "music".
    if (!g.opened.isEmpty())
        parts << QStringLiteral("music");
    // One "box:" part per box, in the order the boxes were shown. Example: "box:帮助 sides" is the
    // help box over the side stories.
    for (const RecordedMessageBox &box : g.boxes.shown)
        parts << QStringLiteral("box:") + box.title;
    if (g.registry.isLoaded(WindowClass::mp3test))
        parts << QStringLiteral("player");
    // A press point other than (0, 0) is read as a press that reached the window surface.
    const skin::PressPoint &press = g.form().pressPoint();
    if (press.X != 0 || press.Y != 0)
        parts << QStringLiteral("background");
    guide::Form1 &f = g.form();
    QString pane = QStringLiteral("walkthrough");
    // "unknown" means Text2 shows text that matches no topic, for example after typing into it.
    if (f.Text2->isVisible()) {
        pane = QStringLiteral("unknown");
        for (const Topic &t : topics())
            if (f.Text2->text() == t.text)
                pane = QString::fromLatin1(t.name);
    }
    parts << pane;
    return parts.join(QLatin1Char(' '));
}

// The defaulted == lets QCOMPARE and paneStates compare whole snapshots. The caret is kept for
// Text1 only.
struct PaneState {
    bool text1Shown, text2Shown;
    QString text1, text2;
    int scroll1, scroll2, cursor1;
    bool operator==(const PaneState &) const = default;
};

PaneState panes(guide::Form1 &f)
{
    return {f.Text1->isVisible(), f.Text2->isVisible(), f.Text1->text(), f.Text2->text(),
            f.Text1->verticalScrollBar()->value(), f.Text2->verticalScrollBar()->value(),
            f.Text1->textCursor().position()};
}

// Lets data rows name a command by number; 1 to 8 map to Command1..8. Any other number fails the
// test through QFAIL, which returns from this helper.
void runCommand(guide::Form1 &f, int command)
{
    switch (command) {
    case 1: f.Command1_Click(); break;
    case 2: f.Command2_Click(); break;
    case 3: f.Command3_Click(); break;
    case 4: f.Command4_Click(); break;
    case 5: f.Command5_Click(); break;
    case 6: f.Command6_Click(); break;
    case 7: f.Command7_Click(); break;
    case 8: f.Command8_Click(); break;
    default: QFAIL("no such command");
    }
}

// Places the caret, then types through key events as a user would, leaving the caret after the
// typed text.
void typeInto(controls::MultiLineTextBox *pane, int position, const QString &text)
{
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(position);
    pane->setTextCursor(cursor);
    QTest::keyClicks(pane, text);
}

} // namespace

// QTest runs the private slots in declaration order and feeds each one from the _data slot of the
// same name.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void windowAsLaidOut();
    void builtAsItsLayoutSays();
    void hotspotsSitOnThePaintedButtons();
    void panesFillTheFrostedPanel();
    void buttonsAreReadAndReachedAsPainted();
    void hiddenControlsStayOutOfReach();
    void unloadingClearsTheControls();
    void pressQueuedBeforeTheCloseRunsNothing();
    void focusStaysInThePanes();
    void panesShowChinese();
    void panesShowLettersDigitsAndChineseInOneFace();
    void findInThePane_data();
    void findInThePane();
    void findSaysWhenNothingMatches();
    void zoomInThePane_data();
    void zoomInThePane();
    void pressLandsOnTheRightHotspot_data();
    void pressLandsOnTheRightHotspot();
    void pressedLookFollowsTheButton_data();
    void pressedLookFollowsTheButton();
    void titleHotspotsShowTheirPointer();
    void topicDispatchTriesEveryIndex_data();
    void topicDispatchTriesEveryIndex();
    void paneStates_data();
    void paneStates();
    void joinedTopicsHaveNoSeparator();
    void titleMessages();
    void themeMusicHandsOverEveryClick();
    void themeMusicFailureBelongsToTheGuide();
    void musicPlayerOpensOnce();
    void programEndsWithTheLastWindow();
};

void TestForm1::windowAsLaidOut()
{
    Guide g;
    runtime::Form &w = g.window();
    QCOMPARE(w.size(), QSize(570, 378));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(w.windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    // The skin covers the client area; its last row is cut off.
    QCOMPARE(shown(w), normalFace());

    guide::Form1 &f = g.form();
    const QString walkthrough = f.Text1->text();
    // Fixed counts for the walkthrough as loaded. The CRLF count shows that line ends reach the
    // pane unconverted.
    QCOMPARE(walkthrough.size(), 7749);
    QCOMPARE(walkthrough.count(QStringLiteral("\r\n")), 128);
    QCOMPARE(f.Text1->verticalScrollBar()->value(), 0);
    QCOMPARE(f.Text1->textCursor().position(), 0);
    QCOMPARE(f.Text1->palette().color(QPalette::Base), QColor(255, 255, 255));
    // Text1 is white, while Text2 keeps the application's base colour.
    QCOMPARE(f.Text2->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(f.Text2->text(), QString());
    for (controls::MultiLineTextBox *pane : {f.Text1, f.Text2}) {
        QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Both panes stay editable; paneStates types into them.
        QVERIFY(!pane->isReadOnly());
    }
    QCOMPARE(f.OLE1->object(), assets::bytes(assets::Asset::ThemeMusicPackage));
    // The source document name, after codePage936, is 26 characters.
    QCOMPARE(codePage936(f.OLE1->sourceDoc()).size(), 26);
    // The pictures hold the whole decoded skins, including the last row that the client area cuts
    // off.
    QCOMPARE(f.Picture1->picture(), decoded(assets::Asset::GuideSkin));
    QCOMPARE(f.Picture2->picture(), decoded(assets::Asset::GuideSkinPressed));
}

namespace {
// Maps the names used in data rows to widgets; "Label1(i)" covers each topic index from 0 to
// TopicCount - 1. An unknown name gives nullptr.
QWidget *control(guide::Form1 &f, const QString &name)
{
    const QMap<QString, QWidget *> byName = {
        {"Text1", f.Text1},       {"Text2", f.Text2},       {"Command1", f.Command1},
        {"Command2", f.Command2}, {"Command3", f.Command3}, {"Command4", f.Command4},
        {"Command5", f.Command5}, {"Command6", f.Command6}, {"Command7", f.Command7},
        {"Command8", f.Command8}, {"Picture1", f.Picture1}, {"Picture2", f.Picture2},
        {"Label2", f.Label2},     {"Label3", f.Label3},     {"Label4", f.Label4},
    };
    if (byName.contains(name))
        return byName.value(name);
    for (int i = 0; i < guide::Form1::TopicCount; ++i)
        if (name == QStringLiteral("Label1(%1)").arg(i))
            return f.Label1[size_t(i)];
    return nullptr;
}

// A reverse lookup over the panes, title labels and topic labels only. Any other widget gives
// "other", and nullptr, from childAt over the bare window, gives the empty string used by the
// background rows.
QString nameOf(guide::Form1 &f, QWidget *widget)
{
    for (const char *n : {"Text1", "Text2", "Label2", "Label3", "Label4"})
        if (control(f, QString::fromLatin1(n)) == widget)
            return QString::fromLatin1(n);
    for (int i = 0; i < guide::Form1::TopicCount; ++i)
        if (f.Label1[size_t(i)] == widget)
            return QStringLiteral("Label1(%1)").arg(i);
    return widget ? QStringLiteral("other") : QString();
}
} // namespace

void TestForm1::builtAsItsLayoutSays()
{
    Guide g;
    layoutcheck::compare(g.window(), guide::Form1::layout());
}

void TestForm1::hotspotsSitOnThePaintedButtons()
{
    Guide g;
    skincheck::hotspotsSitOnThePaintedButtons(g.window());
}

// The two panes take turns in the frosted panel the skin paints: inside its frame, with an
// even, narrow margin of glass all round. The walkthrough shows at start.
void TestForm1::panesFillTheFrostedPanel()
{
    Guide g;
    guide::Form1 &f = g.form();
    QVERIFY(f.Text1->isVisible());
    QVERIFY(f.Text2->isHidden());
    const QImage skin = skinregions::background(g.window());
    for (controls::MultiLineTextBox *pane : {f.Text1, f.Text2}) {
        const QRect r = pane->geometry();
        // The panel is the framed area of the skin found from the pane's centre.
        const QRect panel = skinregions::framedArea(skin, r.center());
        const int left = r.left() - panel.left();
        const int right = panel.right() - r.right();
        const int top = r.top() - panel.top();
        const int bottom = panel.bottom() - r.bottom();
        const QString where = QStringLiteral("%1 at %2 in the panel %3")
                                  .arg(pane->objectName(), skincheck::describe(r), skincheck::describe(panel));
        QVERIFY2(panel.contains(r), qPrintable(where));
        // Each margin is at most 8 pixels, and opposite margins differ by at most 1. Left 4 and
        // right 5 pass; left 3 and right 6 fail.
        QVERIFY2(std::max({left, right, top, bottom}) <= 8, qPrintable(where));
        QVERIFY2(std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1, qPrintable(where));
    }
}

// Screen readers read the painted buttons in the order the skin shows them, then the panes;
// the Tab key goes the same way round from the walkthrough pane, which has the focus at
// start. Only the keyboard moves the focus to a button: a click leaves it where it is.
void TestForm1::buttonsAreReadAndReachedAsPainted()
{
    Guide g;
    guide::Form1 &f = g.form();
    // Focus only moves in an active window, so the Tab checks below need one.
    QVERIFY(QTest::qWaitForWindowActive(&g.window()));
    const QList<QWidget *> painted = skincheck::controlsOverFaces(g.window());
    QCOMPARE(skincheck::namesOf(g.window().readingOrder()),
             skincheck::namesOf(painted + QList<QWidget *>{f.Text1, f.Text2}));

    QCOMPARE(QApplication::focusWidget(), f.Text1);
    QList<QWidget *> reached;
    // n painted controls take n + 1 presses: from Text1 through each control and back to Text1.
    // Text2 is hidden, so Tab skips it.
    for (qsizetype i = 0; i <= painted.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    QCOMPARE(skincheck::namesOf(reached), skincheck::namesOf(painted + QList<QWidget *>{f.Text1}));

    // Counts clicks on the painted controls while the clicks go through the window handle at each
    // face's centre, as a real press would.
    const skincheck::ClickRecorder clicks(painted);
    for (const QRect &face : skincheck::paintedFaces(g.window()))
        QTest::mouseClick(g.handle(), Qt::LeftButton, {}, face.center());
    QCOMPARE(clicks.clicked().size(), painted.size());
    QCOMPARE(QApplication::focusWidget(), f.Text1);
}

void TestForm1::hiddenControlsStayOutOfReach()
{
    Guide g;
    skincheck::hiddenControlsStayOutOfReach(g.window());
}

void TestForm1::unloadingClearsTheControls()
{
    Guide g;
    guide::Form1 &f = g.form();
    // The close hotspot unloads Form1, and every member pointer must then be null.
    f.Label2_Click();
    QVERIFY(!g.registry.isLoaded(WindowClass::Form1));
    QList<QObject *> members = {f.Text1,    f.Text2,    f.Command1, f.Command2, f.Command3,
                                f.Command4, f.Command5, f.Command6, f.Command7, f.Command8,
                                f.OLE1,     f.Label2,   f.Label3,   f.Label4,   f.Picture1,
                                f.Picture2};
    members.append(QList<QObject *>(f.Label1.begin(), f.Label1.end()));
    for (QObject *member : members)
        QCOMPARE(member, nullptr);
    // Showing the class again reloads the same Form1 object, whose pointers must be set again.
    g.registry.show(WindowClass::Form1);
    QVERIFY(f.Text1 && f.OLE1 && f.Label1[7] && f.Picture2);
}

// A screen reader's press is answered at once and runs right after; when the window closes in
// between, the press does nothing: the player does not open after the guide has gone.
void TestForm1::pressQueuedBeforeTheCloseRunsNothing()
{
    Guide g;
    // Label1[7] is the player hotspot (see topicDispatchTriesEveryIndex).
    QAccessibleInterface *player = QAccessible::queryAccessibleInterface(g.form().Label1[7]);
    QVERIFY(player && player->actionInterface());
    player->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    g.form().Label2_Click();
    // The queued press runs here, after the close.
    QCoreApplication::processEvents();
    QVERIFY(!g.registry.isLoaded(WindowClass::mp3test));
    // Either no player was made, or one exists that was never loaded.
    QVERIFY(!g.player || g.player->loads == 0);
}

void TestForm1::focusStaysInThePanes()
{
    Guide g;
    guide::Form1 &f = g.form();
    QVERIFY(QTest::qWaitForWindowActive(&g.window()));
    f.Text1->setFocus();
    const QString walkthrough = f.Text1->text();
    // Two steps in three press Tab; each step where step % 3 is 0 presses Backtab. At each step
    // the focused widget must be visible and not a command button.
    for (int step = 0; step < 30; ++step) {
        if (step == 10)
            f.Command5_Click(); // the topic pane takes the place of the focused walkthrough
        // Command3 brings the walkthrough back.
        if (step == 20)
            f.Command3_Click();
        QWidget *focused = QApplication::focusWidget();
        if (focused) {
            QVERIFY2(focused->isVisible(), qPrintable(QStringLiteral("hidden %1 focused at step %2")
                                                          .arg(focused->objectName())
                                                          .arg(step)));
            QVERIFY2(!qobject_cast<controls::CommandButton *>(focused), "a hidden button focused");
        }
        // With no focus widget the key goes to the window itself.
        QTest::keyClick(focused ? focused : &g.window(), step % 3 ? Qt::Key_Tab : Qt::Key_Backtab);
        if (step == 10) {
            // Typing while the topic pane shows leaves the hidden walkthrough alone.
            QWidget *target = QApplication::focusWidget();
            QTest::keyClicks(target ? target : &g.window(), QStringLiteral("typed"));
            QCOMPARE(f.Text1->text(), walkthrough);
        }
    }
    // Tab leaves a pane for the first painted button and types nothing.
    f.Command1_Click();
    const QString topic = f.Text2->text();
    f.Text2->setFocus();
    QTest::keyClick(f.Text2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.Label4);
    QCOMPARE(f.Text2->text(), topic);
}

void TestForm1::panesShowChinese()
{
    // Every character of the texts must come out of a font that has it, or it shows as a box.
    Guide g;
    // No width is set, and the createLine loop lays out the whole text.
    const QString text = assets::walkthroughText().left(400) + assets::helpText();
    QTextLayout layout(text, g.form().Text1->font());
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            missing += glyph == 0;
    QCOMPARE(missing, 0);
}

// Runs under a font configuration whose first choice for Chinese is a brush face (see
// CMakeLists.txt), as on some machines: the cheat keys and the e-mail address must still come
// out in the same face and size as the Chinese around them.
void TestForm1::panesShowLettersDigitsAndChineseInOneFace()
{
    Guide g;
    const QString text = assets::cheatKeysText() + assets::moneyTrickText();
    QTextLayout layout(text, g.form().Text1->font());
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    // Every glyph run must share one family and one pixel size, at least 12 pixels.
    QSet<QString> faces;
    QSet<qreal> sizes;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        faces.insert(run.rawFont().familyName());
        sizes.insert(run.rawFont().pixelSize());
    }
    QVERIFY2(faces.size() == 1, qPrintable(QStringList(faces.values()).join(QStringLiteral(", "))));
    QCOMPARE(sizes.size(), 1);
    QVERIFY(*sizes.begin() >= 12);
}

namespace {

// Types text the way a keyboard with an input method gives it: one key event per character.
void type(QWidget *widget, const QString &text)
{
    // Key_unknown carries only the text, unlike keyClicks, which maps each character to a key.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The pane a row of the find and zoom tables works on, shown with its text.
controls::MultiLineTextBox *paneFor(guide::Form1 &f, const QString &pane)
{
    // "topic" first shows the cheat keys and tips with Command6; any other value gives the
    // walkthrough, which shows at start.
    if (pane == QLatin1String("topic")) {
        f.Command6_Click();
        return f.Text2;
    }
    return f.Text1;
}

} // namespace

void TestForm1::findInThePane_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("word");
    QTest::newRow("walkthrough") << "walkthrough" << "结局";
    // "f" is matched in either case within the cheat keys.
    QTest::newRow("cheat keys, a letter in either case") << "topic" << "f";
}

void TestForm1::findInThePane()
{
    QFETCH(QString, pane);
    QFETCH(QString, word);
    Guide g;
    QVERIFY(QTest::qWaitForWindowActive(&g.window()));
    controls::MultiLineTextBox *box = paneFor(g.form(), pane);
    const QString text = box->toPlainText();
    const QRect place = box->geometry();
    // Where the word occurs, as the test finds it.
    QList<qsizetype> at;
    // Each search restarts one past the last hit, so overlapping hits are listed too.
    for (qsizetype i = text.indexOf(word, 0, Qt::CaseInsensitive); i >= 0; i = text.indexOf(word, i + 1, Qt::CaseInsensitive))
        at << i;
    // At least three hits are needed, so that the steps below can move forward twice and wrap both
    // ways.
    QVERIFY(at.size() >= 3);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // The find field must be a QLineEdit inside the pane and must take the focus.
    QVERIFY2(field && box->isAncestorOf(field), "Ctrl+F gave the focus to no find field in the pane");
    QVERIFY(field->isVisible());

    // Each step: the key, then which occurrence is selected (negative: from the end).
    const auto selected = [&] {
        const QTextCursor c = box->textCursor();
        return c.selectedText().compare(word, Qt::CaseInsensitive) == 0 ? int(at.indexOf(c.selectionStart())) : -100;
    };
    const auto inView = [&] { return box->viewport()->rect().contains(box->cursorRect()); };
    type(field, word); // as you type
    QCOMPARE(selected(), 0);
    QVERIFY(inView());
    // Traced: typing selects 0; Return 1; F3 2; Shift+Return 1; Shift+F3 0; Shift+F3 wraps to the
    // last; Enter wraps back to 0.
    const QList<std::tuple<int, Qt::KeyboardModifiers, int>> steps = {
        {Qt::Key_Return, Qt::NoModifier, 1},   {Qt::Key_F3, Qt::NoModifier, 2},
        {Qt::Key_Return, Qt::ShiftModifier, 1}, {Qt::Key_F3, Qt::ShiftModifier, 0},
        {Qt::Key_F3, Qt::ShiftModifier, int(at.size()) - 1}, // wraps to the last
        {Qt::Key_Enter, Qt::NoModifier, 0},                  // and back to the first
    };
    for (const auto &[key, modifiers, expected] : steps) {
        QTest::keyClick(field, Qt::Key(key), modifiers);
        QCOMPARE(selected(), expected);
        QVERIFY(inView());
    }
    // F3 in the pane itself goes on from there.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->isVisible());
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_F3);
    QCOMPARE(selected(), 1);
    QVERIFY(inView());
    // Nothing of the pane changed but its selection.
    QCOMPARE(box->toPlainText(), text);
    QCOMPARE(box->geometry(), place);
    QVERIFY(box->isVisible());
}

void TestForm1::findSaysWhenNothingMatches()
{
    Guide g;
    QVERIFY(QTest::qWaitForWindowActive(&g.window()));
    controls::MultiLineTextBox *box = g.form().Text1;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(field && box->isAncestorOf(field));
    type(field, QStringLiteral("沧澜"));
    const QTextCursor found = box->textCursor();
    QCOMPARE(found.selectedText(), QStringLiteral("沧澜"));
    // The events add to the field, so the search becomes both strings together, which the
    // walkthrough does not contain.
    type(field, QStringLiteral("不存在的词"));
    QStringList said;
    // Collects the texts of all visible labels inside the pane; one must be "找不到".
    for (const QLabel *label : box->findChildren<QLabel *>())
        if (label->isVisible())
            said << label->text();
    QVERIFY2(said.contains(QStringLiteral("找不到")), qPrintable(said.join(QLatin1Char('|'))));
    // The last match stays selected.
    QCOMPARE(box->textCursor().selectionStart(), found.selectionStart());
    // A topic chosen meanwhile takes the focus to the pane it shows.
    g.form().Command2_Click();
    QCOMPARE(QApplication::focusWidget(), g.form().Text2);
}

void TestForm1::zoomInThePane_data()
{
    QTest::addColumn<QString>("pane");
    QTest::newRow("walkthrough") << "walkthrough";
    QTest::newRow("topic") << "topic";
}

void TestForm1::zoomInThePane()
{
    QFETCH(QString, pane);
    Guide g;
    controls::MultiLineTextBox *box = paneFor(g.form(), pane);
    const QString text = box->toPlainText();
    const QRect place = box->geometry();
    // The height of the pane's first line as laid out: it follows the text's size.
    const auto height = [box] {
        const QTextLayout *layout = box->document()->firstBlock().layout();
        return layout && layout->lineCount() > 0 ? layout->lineAt(0).height() : 0.0;
    };
    // Sends a Ctrl wheel event of the given angle straight to the viewport, at viewport point (50,
    // 50).
    const auto wheel = [box](int angle) {
        QWheelEvent event(QPointF(50, 50), box->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, angle), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box->viewport(), &event);
    };
    // Traced: Ctrl+Plus gives larger; Ctrl+= goes larger still; Ctrl+0 resets to normal; one wheel
    // notch up equals one Ctrl+Plus step; a notch down returns to normal; Ctrl+Minus goes below
    // normal.
    const qreal normal = height();
    QTest::keyClick(box, Qt::Key_Plus, Qt::ControlModifier);
    const qreal larger = height();
    QVERIFY(larger > normal);
    QTest::keyClick(box, Qt::Key_Equal, Qt::ControlModifier); // Ctrl++ without Shift
    QVERIFY(height() > larger);
    QTest::keyClick(box, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(height(), normal);
    wheel(120);
    QCOMPARE(height(), larger);
    wheel(-120);
    QCOMPARE(height(), normal);
    QTest::keyClick(box, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(height() < normal);

    // Within bounds: far enough in either direction, the size stops changing, and sensibly.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(box, Qt::Key_Plus, Qt::ControlModifier);
    // After 30 steps the size is at its limit, and one more step changes nothing. That limit lies
    // between 2 and 4 times normal; the lower limit lies between a third and three quarters of
    // normal.
    const qreal largest = height();
    QTest::keyClick(box, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(height(), largest);
    QVERIFY(largest >= 2 * normal && largest <= 4 * normal);
    for (int i = 0; i < 30; ++i)
        wheel(-120);
    const qreal smallest = height();
    wheel(-120);
    QCOMPARE(height(), smallest);
    QVERIFY(smallest >= normal / 3 && smallest <= normal * 0.75);

    // The size stays across topic changes; nothing else of the pane changed.
    g.form().Command2_Click();
    g.form().Command3_Click();
    if (pane == QLatin1String("walkthrough"))
        QCOMPARE(height(), smallest);
    QCOMPARE(box->geometry(), place);
    if (pane == QLatin1String("walkthrough"))
        QCOMPARE(box->toPlainText(), text);
}

void TestForm1::pressLandsOnTheRightHotspot_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("hotspot");
    QTest::addColumn<QString>("result");
    // Each click starts with the side stories shown.
    const auto row = [](const char *name, QPoint at, const char *hotspot, const char *result) {
        QTest::newRow(name) << at << QString::fromLatin1(hotspot) << QString::fromUtf8(result);
    };
    row("help alone", {500, 20}, "Label4", "box:帮助 sides");
    // At x = 520, help wins over minimise at each height tried.
    row("help|minimise seam, top", {520, 8}, "Label4", "box:帮助 sides");
    row("help|minimise seam, middle", {520, 16}, "Label4", "box:帮助 sides");
    row("help|minimise seam, bottom", {520, 24}, "Label4", "box:帮助 sides");
    row("minimise alone", {532, 16}, "Label3", "box:注意 sides");
    row("minimise|close seam, top", {544, 8}, "Label3", "box:注意 sides");
    row("minimise|close seam, bottom", {544, 24}, "Label3", "box:注意 sides");
    // At x = 544, minimise wins, except at y = 4, where the close hotspot reaches over.
    row("close above minimise", {544, 4}, "Label2", "closed");
    row("close, far corner", {560, 24}, "Label2", "closed");
    row("above minimise, left", {521, 0}, "", "background sides");
    row("above minimise, middle", {532, 4}, "", "background sides");
    row("above minimise, right", {543, 7}, "", "background sides");
    row("below minimise", {532, 25}, "", "background sides");
    row("right of close", {561, 10}, "", "background sides");
    // A topic click replaces the side stories with its own topic. Music and player clicks leave
    // the side stories shown.
    row("money", {24, 112}, "Label1(0)", "money");
    row("money|endings seam", {24, 136}, "Label1(1)", "endings");
    row("money|endings seam, right end", {112, 136}, "Label1(1)", "endings");
    row("endings|walkthrough seam", {60, 160}, "Label1(2)", "walkthrough");
    row("gap below walkthrough, top", {60, 185}, "", "background sides");
    row("gap below walkthrough, bottom", {60, 191}, "", "background sides");
    row("sides|bug seam", {60, 216}, "Label1(4)", "bug");
    row("bug|cheats seam", {60, 240}, "Label1(5)", "cheats");
    row("cheats|music seam", {60, 264}, "Label1(6)", "music sides");
    row("music, wide part", {136, 288}, "Label1(6)", "music sides");
    row("right of music", {137, 280}, "", "background sides");
    row("gap below music, top", {60, 289}, "", "background sides");
    row("gap below music, bottom", {60, 295}, "", "background sides");
    row("right of money", {113, 120}, "", "background sides");
    row("player, top left", {32, 296}, "Label1(7)", "player sides");
    row("player, bottom right", {216, 320}, "Label1(7)", "player sides");
    row("left of player", {31, 300}, "", "background sides");
    row("right of player", {217, 300}, "", "background sides");
}

void TestForm1::pressLandsOnTheRightHotspot()
{
    QFETCH(QPoint, at);
    QFETCH(QString, hotspot);
    QFETCH(QString, result);
    Guide g;
    guide::Form1 &f = g.form();
    // childAt must first name the hotspot; then Command4 shows the side stories before the click.
    QCOMPARE(nameOf(f, g.window().childAt(at)), hotspot);

    f.Command4_Click();
    QTest::mouseClick(g.handle(), Qt::LeftButton, {}, at);
    QCOMPARE(outcome(g), result);
}

void TestForm1::pressedLookFollowsTheButton_data()
{
    QTest::addColumn<QString>("hotspot");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("pressedLook");
    // Each topic hotspot shows the pressed look for left and right buttons, Label1(3) for the
    // middle button too. The title hotspots never show it.
    for (int i = 0; i < guide::Form1::TopicCount; ++i) {
        const QString name = QStringLiteral("Label1(%1)").arg(i);
        QTest::newRow(qPrintable(name + " left")) << name << Qt::LeftButton << true;
        QTest::newRow(qPrintable(name + " right")) << name << Qt::RightButton << true;
    }
    QTest::newRow("Label1(3) middle") << "Label1(3)" << Qt::MiddleButton << true;
    for (const char *title : {"Label2", "Label3", "Label4"})
        QTest::newRow(title) << QString::fromLatin1(title) << Qt::LeftButton << false;
}

void TestForm1::pressedLookFollowsTheButton()
{
    QFETCH(QString, hotspot);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, pressedLook);
    Guide g;
    QWidget *label = control(g.form(), hotspot);
    const QRect r = label->geometry();
    const PaneState before = panes(g.form());
    const QPoint windowAt = g.window().pos();

    // While held, only the hotspot's rectangle takes the pressed skin.
    QTest::mousePress(g.handle(), button, {}, r.center());
    QCOMPARE(shown(g.window()), pressedLook ? faceWithPressed(r) : normalFace());

    // Released far outside the hotspot: the hotspot still gets the release, and no click.
    QTest::mouseMove(g.handle(), QPoint(400, 360));
    QTest::mouseRelease(g.handle(), button, {}, QPoint(400, 360));
    QCOMPARE(shown(g.window()), normalFace());
    QVERIFY(g.registry.isLoaded(WindowClass::Form1));
    QCOMPARE(g.boxes.shown.size(), 0);
    QCOMPARE(panes(g.form()), before);
    // The window must not have moved during the press and move.
    QCOMPARE(g.window().pos(), windowAt);
}

void TestForm1::titleHotspotsShowTheirPointer()
{
    Guide g;
    guide::Form1 &f = g.form();
    // The 32 x 32 image in 256 colours, located through the icon file's directory.
    const QByteArray icon = assets::bytes(assets::Asset::TitlePointer);
    int wanted = -1;
    // An ICO file keeps its image count at byte offset 4, and a 16-byte entry per image from
    // offset 6: width, height, and the bit count at entry offset 6. The last entry that is 32 x 32
    // at 8 bits is kept.
    const int entries = qFromLittleEndian<quint16>(icon.constData() + 4);
    for (int i = 0; i < entries; ++i) {
        const char *entry = icon.constData() + 6 + 16 * i;
        if (quint8(entry[0]) == 32 && quint8(entry[1]) == 32 && qFromLittleEndian<quint16>(entry + 6) == 8)
            wanted = i;
    }
    QVERIFY(wanted >= 0);
    QBuffer buffer;
    buffer.setData(icon);
    QImageReader reader(&buffer);
    QVERIFY(reader.jumpToImage(wanted));
    const QImage richest32 = reader.read();
    QCOMPARE(richest32.size(), QSize(32, 32));

    for (controls::Label *title : {f.Label2, f.Label3, f.Label4}) {
        const QCursor pointer = title->cursor();
        QCOMPARE(pointer.shape(), Qt::BitmapCursor);
        // The hot spot is the centre of the 32 x 32 image.
        QCOMPARE(pointer.hotSpot(), QPoint(16, 16));
        QCOMPARE(pointer.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 richest32.convertToFormat(QImage::Format_ARGB32));
    }
    // Topic hotspots and the window keep the arrow pointer.
    for (controls::Label *topic : f.Label1)
        QCOMPARE(topic->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(g.window().cursor().shape(), Qt::ArrowCursor);
}

void TestForm1::topicDispatchTriesEveryIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("result");
    QTest::newRow("0") << 0 << "money";
    QTest::newRow("1") << 1 << "endings";
    QTest::newRow("2") << 2 << "walkthrough";
    QTest::newRow("3") << 3 << "sides";
    QTest::newRow("4") << 4 << "bug";
    QTest::newRow("5") << 5 << "cheats";
    QTest::newRow("6") << 6 << "music endings";
    QTest::newRow("7") << 7 << "player endings";
    // An index outside 0..7 leaves the endings shown and opens nothing.
    QTest::newRow("-1") << -1 << "endings";
    QTest::newRow("8") << 8 << "endings";
    QTest::newRow("32767") << 32767 << "endings";
}

void TestForm1::topicDispatchTriesEveryIndex()
{
    QFETCH(int, index);
    QFETCH(QString, result);
    Guide g;
    // The endings are shown first, so a row that changes no pane reports "endings".
    g.form().Command2_Click();
    g.form().Label1_Click(index);
    QCOMPARE(outcome(g), result);
}

void TestForm1::paneStates_data()
{
    QTest::addColumn<int>("start"); // 0 walkthrough, 1 another topic, 2 the same topic, used
    QTest::addColumn<int>("command");
    // 3 starts times 8 commands gives 24 rows.
    for (int start = 0; start < 3; ++start)
        for (int command = 1; command <= 8; ++command)
            QTest::newRow(qPrintable(QStringLiteral("%1 then Command%2")
                                         .arg(QStringList{"walkthrough", "other topic", "same topic"}[start])
                                         .arg(command)))
                << start << command;
}

void TestForm1::paneStates()
{
    QFETCH(int, start);
    QFETCH(int, command);
    Guide g;
    guide::Form1 &f = g.form();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window()));
    // Commands 1, 2, 4, 5 and 6 show topics, 3 shows the walkthrough, and 7 and 8 change neither
    // pane.
    const QMap<int, QString> topicText = {{1, assets::moneyTrickText()},
                                          {2, assets::endingsText()},
                                          {4, assets::sideStoryTextA() + assets::sideStoryTextB()},
                                          {5, assets::gameBugText()},
                                          {6, assets::cheatKeysText() + assets::playTipsText()}};

    // The user has scrolled the walkthrough and typed into it.
    typeInto(f.Text1, 2000, QStringLiteral("my notes"));
    f.Text1->verticalScrollBar()->setValue(f.Text1->verticalScrollBar()->maximum() / 2);
    QVERIFY(f.Text1->verticalScrollBar()->value() > 0);
    if (start >= 1) {
        // For start 2, a command that shows no topic falls back to Command2, as start 1 does.
        const int topic = start == 2 && topicText.contains(command) ? command : 2;
        runCommand(f, topic);
        if (start == 2) {
            typeInto(f.Text2, 10, QStringLiteral("see"));
            f.Text2->verticalScrollBar()->setValue(f.Text2->verticalScrollBar()->maximum());
        }
    }
    const PaneState before = panes(f);
    runCommand(f, command);
    const PaneState after = panes(f);

    // Exactly one pane is shown after any command.
    QCOMPARE(after.text1Shown + after.text2Shown, 1);
    // Hidden or shown, the walkthrough keeps the user's text, place and caret.
    QCOMPARE(after.text1, before.text1);
    QCOMPARE(after.scroll1, before.scroll1);
    QCOMPARE(after.cursor1, before.cursor1);
    // A topic command reloads Text2 from the top with the caret at 0, even over a start-2 pane
    // that was typed into and scrolled to the bottom.
    if (topicText.contains(command)) {
        QVERIFY(after.text2Shown);
        QCOMPARE(after.text2, topicText.value(command));
        QCOMPARE(after.scroll2, 0);
        QCOMPARE(f.Text2->textCursor().position(), 0);
    } else if (command == 3) {
        QVERIFY(after.text1Shown);
        QCOMPARE(after.text2, before.text2);
    } else {
        // Commands 7 and 8 leave both panes as they were.
        QCOMPARE(after, before);
    }
}

void TestForm1::joinedTopicsHaveNoSeparator()
{
    Guide g;
    guide::Form1 &f = g.form();
    f.Command4_Click();
    // Fixed totals for the two joined topics, checked together with their start and end.
    QCOMPARE(f.Text2->text().size(), 729);
    QVERIFY(f.Text2->text().startsWith(assets::sideStoryTextA()));
    QVERIFY(f.Text2->text().endsWith(assets::sideStoryTextB()));
    f.Command6_Click();
    QCOMPARE(f.Text2->text().size(), 251);
    QVERIFY(f.Text2->text().startsWith(assets::cheatKeysText()));
    QVERIFY(f.Text2->text().endsWith(assets::playTipsText()));
}

void TestForm1::titleMessages()
{
    Guide g;
    guide::Form1 &f = g.form();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window()));
    f.Command5_Click();
    const PaneState before = panes(f);
    f.Label3_Click();
    f.Label4_Click();
    // The boxes are recorded in the order clicked: Label3 first, then Label4.
    QCOMPARE(g.boxes.shown.size(), 2);
    QCOMPARE(g.boxes.shown[0].prompt, QStringLiteral("请不要最小化"));
    QCOMPARE(g.boxes.shown[0].title, QStringLiteral("注意"));
    QCOMPARE(g.boxes.shown[0].style, 16);
    QCOMPARE(g.boxes.shown[1].prompt, assets::helpText());
    QCOMPARE(g.boxes.shown[1].title, QStringLiteral("帮助"));
    QCOMPARE(g.boxes.shown[1].style, 64);
    // Both belong to the guide window: shown over it, the focus back to it after.
    QCOMPARE(g.boxes.shown[0].owner.data(), static_cast<QWidget *>(&g.window()));
    QCOMPARE(g.boxes.shown[1].owner.data(), static_cast<QWidget *>(&g.window()));
    QVERIFY(!(g.window().windowState() & Qt::WindowMinimized));
    QVERIFY(g.window().isVisible());
    QCOMPARE(panes(f), before);
}

void TestForm1::themeMusicHandsOverEveryClick()
{
    Guide g;
    guide::Form1 &f = g.form();
    f.Command7_Click();
    f.Command7_Click();
    // Both clicks hand over the same path: a second click is not swallowed.
    QCOMPARE(g.opened.size(), 2);
    QCOMPARE(g.opened[0], g.opened[1]);
    QFile music(g.opened[0]);
    QVERIFY(music.open(QIODevice::ReadOnly));
    // The file handed over holds the whole theme music, named after the game title.
    QCOMPARE(music.size(), 2237336);
    QCOMPARE(QFileInfo(music).fileName(), assets::gameTitle() + QStringLiteral(".mp3"));
}

void TestForm1::themeMusicFailureBelongsToTheGuide()
{
    // A desktop without an MP3 program: the box says so over the guide window.
    class NoProgram : public desktop::DesktopOpener
    {
    public:
        void open(const QString &, FailureHandler onFailure) override
        {
            // Reports the failure at once, with an empty detail string.
            onFailure(Failure::NoProgram, QString());
        }
    };
    Guide g;
    g.form().OLE1->setDesktopOpener(std::make_unique<NoProgram>());
    g.form().Command7_Click();
    // QTRY_COMPARE keeps the event loop running until the box is recorded or the wait times out.
    QTRY_COMPARE(g.boxes.shown.size(), 1);
    QCOMPARE(g.boxes.shown[0].owner.data(), static_cast<QWidget *>(&g.window()));
}

void TestForm1::musicPlayerOpensOnce()
{
    Guide g;
    guide::Form1 &f = g.form();
    // A second Command8 while the player is loaded does not load it again.
    f.Command8_Click();
    f.Command8_Click();
    QVERIFY(g.player);
    QCOMPARE(g.player->loads, 1);
    QVERIFY(g.registry.isLoaded(WindowClass::Form1));
    g.registry.unload(WindowClass::mp3test);
    // Once the player has been unloaded, the hotspot loads it a second time and shows it.
    f.Label1_Click(7);
    QCOMPARE(g.player->loads, 2);
    QVERIFY(g.player->window().isVisible());
}

void TestForm1::programEndsWithTheLastWindow()
{
    // The program's rule: after each handler, end when no window is loaded.
    Guide g;
    QList<bool> anyLoadedAfterHandler;
    runtime::Application::current()->setAfterHandler(
        [&] { anyLoadedAfterHandler << g.registry.hasLoadedWindow(); });
    // The point lies inside the player hotspot's range of (32, 296) to (216, 320).
    QTest::mouseClick(g.handle(), Qt::LeftButton, {}, QPoint(80, 308)); // the player hotspot
    QVERIFY(g.registry.isLoaded(WindowClass::mp3test));
    // Only the handlers after the close are of interest, so earlier records are cleared.
    anyLoadedAfterHandler.clear();

    QTest::mouseClick(g.handle(), Qt::LeftButton, {}, QPoint(552, 12)); // close
    QVERIFY(!g.registry.isLoaded(WindowClass::Form1));
    QVERIFY(!anyLoadedAfterHandler.isEmpty());
    // While the player stays loaded, each handler run after the close still sees a loaded window.
    QVERIFY(!anyLoadedAfterHandler.contains(false));

    g.player->window().close(); // the player goes too
    // Closing the player leaves no window loaded, which the last handler run records.
    QCOMPARE(anyLoadedAfterHandler.last(), false);
}

WUXIA_TEST_MAIN(TestForm1)
#include "tst_form1.moc"
