// The real guide and player windows as screen readers and UI automation find them: every
// painted button is a button named by the caption the skin paints there, over that caption;
// pressing it through the accessible action does what a click does; the panes are text that
// reads what the window shows; and only the panes and lists take the keyboard focus.

#include "RecordingOpener.h"
#include "SkinRegions.h"
#include "TestApplication.h"

#include "app/Program.h"
#include "assets/AssetCatalog.h"
#include "guide/Form1.h"
#include "desktop/OleContainer.h"
#include "controls/MultiLineTextBox.h"
#include "controls/TextBox.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QDir>
#include <QTemporaryDir>

using registry::WindowClass;

namespace {

// The program's windows, message boxes recorded, the desktop faked, the player's lists in an
// empty folder.
struct Program {
    app::Program program;
    registry::WindowRegistry &registry = program.registry();
    MessageBoxRecorder boxes;
    QStringList opened;
    QTemporaryDir folder;
    QString oldFolder = QDir::currentPath();

    Program()
    {
        QDir::setCurrent(folder.path());
        runtime::Application::current()->setMessageBoxes(&boxes);
        registry.show(WindowClass::Form1);
        guide().OLE1->setDesktopOpener(std::make_unique<RecordingOpener>(&opened));
    }
    ~Program()
    {
        runtime::Application::current()->setMessageBoxes(nullptr);
        QDir::setCurrent(oldFolder);
    }
    guide::Form1 &guide() { return program.guide(); }
    runtime::Form &window(WindowClass c) { return registry.instance(c).window(); }
};

// Every accessible object below the window's, depth first.
QList<QAccessibleInterface *> descendants(QWidget *window)
{
    QList<QAccessibleInterface *> found;
    QList<QAccessibleInterface *> pending = {QAccessible::queryAccessibleInterface(window)};
    while (!pending.isEmpty()) {
        QAccessibleInterface *iface = pending.takeFirst();
        for (int i = 0; i < iface->childCount(); ++i) {
            found << iface->child(i);
            pending << iface->child(i);
        }
    }
    return found;
}

// The buttons a user can see.
QList<QAccessibleInterface *> visibleButtons(QWidget *window)
{
    QList<QAccessibleInterface *> buttons;
    for (QAccessibleInterface *iface : descendants(window))
        if (iface->role() == QAccessible::Button && !iface->state().invisible)
            buttons << iface;
    return buttons;
}

QAccessibleInterface *buttonNamed(QWidget *window, const QString &name)
{
    for (QAccessibleInterface *button : visibleButtons(window))
        if (button->text(QAccessible::Name) == name)
            return button;
    return nullptr;
}

void press(QWidget *window, const QString &name)
{
    QAccessibleInterface *button = buttonNamed(window, name);
    QVERIFY2(button, qPrintable(name));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The click runs from the event loop, right after the press has answered.
    QCoreApplication::processEvents();
}

QString accessibleText(QWidget *widget)
{
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(widget)->textInterface();
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

// The captions of the buttons the skin paints, in the order the skin shows them: each is a
// button of that name over the button the skin paints there, found from the skin's pixels.
// `focusable`: whether the keyboard reaches the buttons (the guide's) or not (the player's).
void checkButtons(QWidget *window, const QStringList &painted, bool focusable)
{
    QStringList names, expectedNames = painted;
    for (QAccessibleInterface *button : visibleButtons(window))
        names << button->text(QAccessible::Name);
    names.sort();
    expectedNames.sort();
    QCOMPARE(names, expectedNames);
    const QList<QRect> faces = skinregions::buttonFaces(skinregions::background(*window));
    QCOMPARE(faces.size(), painted.size());
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (qsizetype i = 0; i < painted.size(); ++i) {
        QAccessibleInterface *button = buttonNamed(window, painted[i]);
        const QPoint centre = button->rect().translated(-origin).center();
        QVERIFY2(faces[i].contains(centre),
                 qPrintable(QStringLiteral("%1: centre (%2, %3) is off its painted button")
                                .arg(painted[i]).arg(centre.x()).arg(centre.y())));
        QVERIFY2(button->state().focusable == focusable, qPrintable(painted[i]));
        QCOMPARE(button->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
    }
}

QStringList focusableNames(QWidget *window)
{
    QStringList roles;
    for (QAccessibleInterface *iface : descendants(window))
        if (iface->state().focusable && !iface->state().invisible)
            roles << QString::number(iface->role());
    return roles;
}

} // namespace

class TestWindowAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void guideButtonsAreNamedByTheirCaptions();
    void guidePanesAreText();
    void pressingAGuideButton_data();
    void pressingAGuideButton();
    void playerButtonsAreNamedByTheirCaptions();
};

void TestWindowAccessibility::guideButtonsAreNamedByTheirCaptions()
{
    Program p;
    checkButtons(&p.window(WindowClass::Form1),
                 {"帮助", "最小化", "关闭", "赚钱大法", "结局分析", "官方攻略", "支线剧情", "游戏BUG",
                  "官方秘籍", "主题音乐欣赏", "沧澜版音乐播放器"},
                 true);
    // Of what a user sees, the painted buttons and the walkthrough pane take the focus.
    QStringList focusable(11, QString::number(QAccessible::Button));
    focusable << QString::number(QAccessible::EditableText);
    QStringList found = focusableNames(&p.window(WindowClass::Form1));
    found.sort();
    focusable.sort();
    QCOMPARE(found, focusable);
}

void TestWindowAccessibility::guidePanesAreText()
{
    Program p;
    guide::Form1 &g = p.guide();
    QAccessibleInterface *walkthrough = QAccessible::queryAccessibleInterface(g.Text1);
    QAccessibleInterface *topic = QAccessible::queryAccessibleInterface(g.Text2);
    QCOMPARE(walkthrough->role(), QAccessible::EditableText);
    QCOMPARE(topic->role(), QAccessible::EditableText);
    QVERIFY(!walkthrough->state().invisible);
    QVERIFY(topic->state().invisible);
    // The pane holds the walkthrough's CR LF breaks as paragraphs.
    QCOMPARE(accessibleText(g.Text1), assets::walkthroughText().replace("\r\n", "\n"));

    press(&p.window(WindowClass::Form1), QStringLiteral("结局分析"));
    QVERIFY(walkthrough->state().invisible);
    QVERIFY(!topic->state().invisible);
    QCOMPARE(accessibleText(g.Text2), assets::endingsText().replace("\r\n", "\n"));

    press(&p.window(WindowClass::Form1), QStringLiteral("官方攻略"));
    QVERIFY(!walkthrough->state().invisible);
    QVERIFY(topic->state().invisible);
}

void TestWindowAccessibility::pressingAGuideButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("money") << "赚钱大法" << "topic";
    QTest::newRow("cheats") << "官方秘籍" << "topic";
    QTest::newRow("theme") << "主题音乐欣赏" << "music";
    QTest::newRow("player") << "沧澜版音乐播放器" << "player";
    QTest::newRow("help") << "帮助" << "box:帮助";
    QTest::newRow("minimise") << "最小化" << "box:注意";
    QTest::newRow("close") << "关闭" << "closed";
}

void TestWindowAccessibility::pressingAGuideButton()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    Program p;
    press(&p.window(WindowClass::Form1), name);

    QStringList seen;
    if (!p.registry.isLoaded(WindowClass::Form1))
        seen << "closed";
    else if (p.guide().Text2->isVisible())
        seen << "topic";
    if (!p.opened.isEmpty())
        seen << "music";
    if (p.registry.isLoaded(WindowClass::mp3test))
        seen << "player";
    for (const RecordedMessageBox &box : p.boxes.shown)
        seen << "box:" + box.title;
    QCOMPARE(seen.join(' '), outcome);
}

void TestWindowAccessibility::playerButtonsAreNamedByTheirCaptions()
{
    Program p;
    press(&p.window(WindowClass::Form1), QStringLiteral("沧澜版音乐播放器"));
    QVERIFY(p.registry.isLoaded(WindowClass::mp3test));
    QWidget *player = &p.window(WindowClass::mp3test);
    checkButtons(player, {"播放", "停止", "返回主界面"}, false);

    press(player, QStringLiteral("返回主界面"));
    QVERIFY(!p.registry.isLoaded(WindowClass::mp3test));
    QVERIFY(p.registry.isLoaded(WindowClass::Form1));
}

WUXIA_TEST_MAIN(TestWindowAccessibility)
#include "tst_windowaccessibility.moc"
