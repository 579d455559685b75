// The real guide and player windows as screen readers and UI automation find them: every
// painted button is a button named by the caption the skin paints there, over that caption;
// pressing it through the accessible action does what a click does; the panes are text that
// reads what the window shows; and only the panes and lists take the keyboard focus.

#include "RecordingOpener.h"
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

// The painted buttons (left, top, right, bottom in window pixels, as the skins draw them).
struct PaintedButton {
    const char *name;
    QRect rect;
};

// `focusable`: whether the keyboard reaches the buttons (the guide's) or not (the player's).
void checkButtons(QWidget *window, const QList<PaintedButton> &painted, bool focusable)
{
    QStringList names, expectedNames;
    for (QAccessibleInterface *button : visibleButtons(window))
        names << button->text(QAccessible::Name);
    for (const PaintedButton &p : painted)
        expectedNames << QString::fromUtf8(p.name);
    names.sort();
    expectedNames.sort();
    QCOMPARE(names, expectedNames);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (const PaintedButton &p : painted) {
        QAccessibleInterface *button = buttonNamed(window, QString::fromUtf8(p.name));
        const QPoint centre = button->rect().translated(-origin).center();
        QVERIFY2(p.rect.contains(centre),
                 qPrintable(QStringLiteral("%1: centre (%2, %3) is off its painted button")
                                .arg(p.name).arg(centre.x()).arg(centre.y())));
        QVERIFY2(button->state().focusable == focusable, p.name);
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
                 {
                     {"赚钱大法", QRect(QPoint(24, 112), QPoint(114, 135))},
                     {"结局分析", QRect(QPoint(24, 136), QPoint(114, 159))},
                     {"官方攻略", QRect(QPoint(24, 160), QPoint(114, 183))},
                     {"支线剧情", QRect(QPoint(24, 192), QPoint(114, 215))},
                     {"游戏BUG", QRect(QPoint(24, 216), QPoint(114, 239))},
                     {"官方秘籍", QRect(QPoint(24, 240), QPoint(114, 263))},
                     {"主题音乐欣赏", QRect(QPoint(24, 264), QPoint(138, 288))},
                     {"沧澜版音乐播放器", QRect(QPoint(28, 296), QPoint(212, 318))},
                     {"帮助", QRect(QPoint(497, 2), QPoint(519, 23))},
                     {"最小化", QRect(QPoint(521, 9), QPoint(543, 23))},
                     {"关闭", QRect(QPoint(545, 2), QPoint(560, 23))},
                 },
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
    checkButtons(player, {
                             {"播放", QRect(QPoint(258, 41), QPoint(373, 70))},
                             {"停止", QRect(QPoint(259, 83), QPoint(374, 112))},
                             {"返回主界面", QRect(QPoint(261, 126), QPoint(376, 155))},
                         },
                 false);

    press(player, QStringLiteral("返回主界面"));
    QVERIFY(!p.registry.isLoaded(WindowClass::mp3test));
    QVERIFY(p.registry.isLoaded(WindowClass::Form1));
}

WUXIA_TEST_MAIN(TestWindowAccessibility)
#include "tst_windowaccessibility.moc"
