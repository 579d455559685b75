#include "Form1.h"

#include "assets/AssetCatalog.h"
#include "runtime/Colors.h"
#include "controls/CommandButton.h"
#include "controls/Label.h"
#include "runtime/MessageBoxes.h"
#include "desktop/OleContainer.h"
#include "controls/PictureBox.h"
#include "runtime/Pictures.h"
#include "controls/MultiLineTextBox.h"

#include <QWidget>

#include <vector>

namespace guide {

using runtime::TwipsRect;

namespace {

// The window's layout, in twips (15 to a pixel).
constexpr int kClientWidth = 8550;  // 570 px
constexpr int kClientHeight = 5670; // 378 px: the skin's last row stays hidden

// The two panes share one place in the frosted panel.
constexpr TwipsRect kPane = {4440, 1680, 3135, 2655};
constexpr std::int32_t kWalkthroughBackColor = 0x00FFFFFF;

constexpr TwipsRect kCommand[Form1::TopicCount] = {
    {1920, 1680, 1215, 375}, {1920, 2040, 1215, 375}, {1920, 2400, 1215, 375},
    {1920, 2760, 1215, 375}, {1920, 3120, 1215, 375}, {1920, 3480, 1215, 375},
    {2160, 3840, 975, 375},  {3240, 4440, 975, 375},
};
constexpr TwipsRect kPicture1 = {-7800, 5160, 8535, 5655};
constexpr TwipsRect kPicture2 = {7320, 5280, 8535, 5655};
// Where the package object sits; it is never drawn, so nothing uses the place.
[[maybe_unused]] constexpr TwipsRect kOle1 = {4320, 480, 1695, 975};

// Hotspots over the painted buttons. Touching hotspots share a one-pixel seam, which
// belongs to the one stacked in front (see the stacking order in Load).
constexpr TwipsRect kLabel1[Form1::TopicCount] = {
    {360, 1680, 1335, 375}, {360, 2040, 1335, 375}, {360, 2400, 1335, 375},
    {360, 2880, 1335, 375}, {360, 3240, 1335, 375}, {360, 3600, 1335, 375},
    {360, 3960, 1695, 375}, {480, 4440, 2775, 375},
};
constexpr TwipsRect kLabel2 = {8160, 0, 255, 375};   // close
constexpr TwipsRect kLabel3 = {7800, 120, 375, 255}; // minimise
constexpr TwipsRect kLabel4 = {7440, 0, 375, 375};   // help

// The captions the skin paints under the hotspots: the names screen readers give the buttons.
const QString kLabel1Names[Form1::TopicCount] = {
    QStringLiteral("赚钱大法"), QStringLiteral("结局分析"), QStringLiteral("官方攻略"),
    QStringLiteral("支线剧情"), QStringLiteral("游戏BUG"),  QStringLiteral("官方秘籍"),
    QStringLiteral("主题音乐欣赏"), QStringLiteral("沧澜版音乐播放器"),
};
const QString kLabel2Name = QStringLiteral("关闭");
const QString kLabel3Name = QStringLiteral("最小化");
const QString kLabel4Name = QStringLiteral("帮助");

// What screen readers say of the window: the title painted in its title bar, the rest of the
// text painted on the skin (logo, couplet, credits), and the names of the panes.
const QString kAccessibleName = QStringLiteral("墨剑沧澜录 江湖指南");
const QString kPaintedText = QStringLiteral(
    "墨剑沧澜录　官方攻略·江湖指南。对联：墨染千山雪，剑鸣万里风。"
    "沧澜版　江湖指南　1.00，编撰：墨竹生　试作。云鹤游戏工坊、青砚软件　出品。");
const QString kText1Name = QStringLiteral("攻略全文");
const QString kText2Name = QStringLiteral("专题内容");

// The file the theme music package was made from, kept with the object (26 bytes in the
// Chinese code page); nothing reads it, the package carries the music itself.
const QString kThemeMusicSource = QStringLiteral("E:\\音乐素材\\墨剑沧澜录.mp3");

const QString kMinimiseTitle = QStringLiteral("注意");
const QString kMinimisePrompt = QStringLiteral("请不要最小化");
const QString kHelpTitle = QStringLiteral("帮助");

} // namespace

runtime::Form *Form1::load()
{
    runtime::Form *form = createSkinnedWindow({
        kClientWidth,
        kClientHeight,
        runtime::decodePicture(assets::bytes(assets::Asset::GuideSkin)),
        runtime::decodePicture(assets::bytes(assets::Asset::GuideSkinPressed)),
        kPicture1,
        kPicture2,
    });
    form->setCaption(QStringLiteral("Form1"));
    form->setAccessibleName(kAccessibleName);
    form->setAccessibleDescription(kPaintedText);
    form->setIcon(runtime::decodeIcon(assets::bytes(assets::Asset::GuideIcon)));
    // Alt+F4 or a task switcher's close does what the painted close button does.
    form->onCloseRequest = [this] { Label2_Click(); };
    for (controls::PictureBox *holder : {Picture1, Picture2})
        holder->setBackColor(runtime::SystemWindowBackground);

    Text1 = new controls::MultiLineTextBox(form, kPane);
    Text1->setBackColor(kWalkthroughBackColor);
    Text1->setForeColor(runtime::SystemWindowText);
    Text1->setText(assets::walkthroughText());
    Text1->setAccessibleName(kText1Name);

    Text2 = new controls::MultiLineTextBox(form, kPane);
    Text2->setBackColor(runtime::SystemWindowBackground);
    Text2->setForeColor(runtime::SystemWindowText);
    Text2->setAccessibleName(kText2Name);
    Text2->hide();

    controls::CommandButton **commands[TopicCount] = {&Command1, &Command2, &Command3, &Command4,
                                                      &Command5, &Command6, &Command7, &Command8};
    void (Form1::*actions[TopicCount])() = {
        &Form1::Command1_Click, &Form1::Command2_Click, &Form1::Command3_Click,
        &Form1::Command4_Click, &Form1::Command5_Click, &Form1::Command6_Click,
        &Form1::Command7_Click, &Form1::Command8_Click,
    };
    for (int i = 0; i < TopicCount; ++i) {
        auto *button = new controls::CommandButton(form, kCommand[i],
                                                   QStringLiteral("Command%1").arg(i + 1));
        button->onClick = [this, action = actions[i]] { (this->*action)(); };
        button->hide();
        *commands[i] = button;
    }

    OLE1 = new desktop::OleContainer(form);
    OLE1->setObject(assets::bytes(assets::Asset::ThemeMusicPackage));
    OLE1->setSourceDoc(kThemeMusicSource);

    const QCursor titlePointer =
        runtime::pointerFromIcon(assets::bytes(assets::Asset::TitlePointer));
    Label2 = new controls::Label(form, kLabel2);
    Label3 = new controls::Label(form, kLabel3);
    Label4 = new controls::Label(form, kLabel4);
    Label2->setAccessibleName(kLabel2Name);
    Label3->setAccessibleName(kLabel3Name);
    Label4->setAccessibleName(kLabel4Name);
    for (controls::Label *title : {Label2, Label3, Label4})
        title->setPointer(titlePointer);
    Label2->onClick = [this] { Label2_Click(); };
    Label3->onClick = [this] { Label3_Click(); };
    Label4->onClick = [this] { Label4_Click(); };

    for (int i = 0; i < TopicCount; ++i)
        Label1[i] = createHotspot(form, kLabel1[i], i, kLabel1Names[i], &Form1::Label1_MouseDown,
                                  &Form1::Label1_MouseUp, &Form1::Label1_Click);

    // Stacking, back to front. The labels lie behind every control that has a window of its
    // own; among the hotspots the later one wins a shared seam: help over minimise over
    // close, and each topic hotspot over the one above it.
    std::vector<QWidget *> backToFront = {Label2, Label3, Label4};
    backToFront.insert(backToFront.end(), Label1.begin(), Label1.end());
    backToFront.insert(backToFront.end(), {Text2, Text1, Command1, Command2, Command3, Command4,
                                           Command5, Command6, Command7, Picture1, Picture2,
                                           Command8});
    for (QWidget *widget : backToFront)
        widget->raise();

    // Screen readers read the title bar left to right, the topic buttons top down, then the
    // pane.
    QList<QWidget *> readingOrder = {Label4, Label3, Label2};
    readingOrder.append(QList<QWidget *>(Label1.begin(), Label1.end()));
    readingOrder.append({Text1, Text2});
    form->setReadingOrder(readingOrder);

    // Tab order, by tab index. Only controls that can hold the focus join the chain: the
    // labels and picture holders never can, and the hidden buttons are skipped while hidden,
    // which leaves the two panes.
    const std::vector<QWidget *> tabOrder = {
        Text1,  Text2,  Command1,  Command2,  Command3,  Command4,  Command5,  Command6,
        Command7, Picture1, Picture2, Label2, Label3, Label4, Label1[0], Label1[1],
        Label1[2], Label1[3], Label1[4], Label1[5], Label1[6], Command8, Label1[7],
    };
    QWidget *previous = nullptr;
    for (QWidget *widget : tabOrder) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    return form;
}

void Form1::Label1_MouseDown(int Index, int, int, float, float)
{
    showPressed(*Label1.at(size_t(Index)));
}

void Form1::Label1_MouseUp(int Index, int, int, float, float)
{
    showReleased(*Label1.at(size_t(Index)));
}

// Eight separate tests, each made whatever an earlier one found.
void Form1::Label1_Click(int Index)
{
    if (Index == 0) Command1_Click();
    if (Index == 1) Command2_Click();
    if (Index == 2) Command3_Click();
    if (Index == 3) Command4_Click();
    if (Index == 4) Command5_Click();
    if (Index == 5) Command6_Click();
    if (Index == 6) Command7_Click();
    if (Index == 7) Command8_Click();
}

void Form1::Label2_Click() { unload(); }

void Form1::Label3_Click() { showMessage(kMinimisePrompt, runtime::MessageStop, kMinimiseTitle); }

void Form1::Label4_Click() { showMessage(assets::helpText(), runtime::MessageInformation, kHelpTitle); }

// The walkthrough pane is only ever hidden and shown again, so it comes back with the text,
// scroll position and selection the user left; the topic pane starts from its beginning.
void Form1::showTopic(const QString &text)
{
    Text1->hide();
    Text2->show();
    Text2->setText(text);
}

void Form1::Command1_Click() { showTopic(assets::moneyTrickText()); }
void Form1::Command2_Click() { showTopic(assets::endingsText()); }

void Form1::Command3_Click()
{
    Text2->hide();
    Text1->show();
}

void Form1::Command4_Click() { showTopic(assets::sideStoryTextA() + assets::sideStoryTextB()); }
void Form1::Command5_Click() { showTopic(assets::gameBugText()); }
void Form1::Command6_Click() { showTopic(assets::cheatKeysText() + assets::playTipsText()); }

void Form1::Command7_Click() { OLE1->DoVerb(); }

void Form1::Command8_Click() { m_registry.show(registry::WindowClass::mp3test); }

} // namespace guide
