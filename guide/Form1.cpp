#include "Form1.h"

#include "assets/AssetCatalog.h"
#include "controls/CommandButton.h"
#include "controls/Label.h"
#include "controls/Layout.h"
#include "controls/MultiLineTextBox.h"
#include "controls/PictureBox.h"
#include "desktop/OleContainer.h"
#include "runtime/Colors.h"
#include "runtime/MessageBoxes.h"
#include "runtime/Pictures.h"

namespace guide {

namespace {

// The window's client area, in twips (15 to a pixel).
constexpr int kClientWidth = 8550;  // 570 px
constexpr int kClientHeight = 5670; // 378 px: the skin's last row stays hidden

using enum controls::ControlKind;

// The window's controls, in the order they are made. The two panes share one place in the
// frosted panel; the hotspots lie over the painted buttons, and touching hotspots share a
// one-pixel seam, which belongs to the one stacked in front. The labels lie behind every
// control that has a window of its own; among the hotspots the later one wins a shared seam:
// help over minimise over close, and each topic hotspot over the one above it. Screen
// readers read the title bar left to right, the topic buttons top down, then the pane; the
// Tab key goes the same way round from the shown pane, which has the focus at start.
constexpr controls::ControlRow kLayout[] = {
    // name         kind           rect (twips)                shown  tab stack read  text
    {u"Picture1",   PictureHolder, {-7800, 5160, 8535, 5655},  false,  9, 20, -1, {}},
    {u"Picture2",   PictureHolder, {7320, 5280, 8535, 5655},   false, 10, 21, -1, {}},
    {u"Text1",      TextPane,      {4440, 1680, 3135, 2655},   true,   0, 12, 11, u"攻略全文"},
    {u"Text2",      TextPane,      {4440, 1680, 3135, 2655},   false,  1, 11, 12, u"专题内容"},
    {u"Command1",   CommandButton, {1920, 1680, 1215, 375},    false,  2, 13, -1, u"Command1"},
    {u"Command2",   CommandButton, {1920, 2040, 1215, 375},    false,  3, 14, -1, u"Command2"},
    {u"Command3",   CommandButton, {1920, 2400, 1215, 375},    false,  4, 15, -1, u"Command3"},
    {u"Command4",   CommandButton, {1920, 2760, 1215, 375},    false,  5, 16, -1, u"Command4"},
    {u"Command5",   CommandButton, {1920, 3120, 1215, 375},    false,  6, 17, -1, u"Command5"},
    {u"Command6",   CommandButton, {1920, 3480, 1215, 375},    false,  7, 18, -1, u"Command6"},
    {u"Command7",   CommandButton, {2160, 3840, 975, 375},     false,  8, 19, -1, u"Command7"},
    {u"Command8",   CommandButton, {3240, 4440, 975, 375},     false, 22, 22, -1, u"Command8"},
    {u"Label2",     KeyHotspot,    {8160, 0, 255, 375},        true,  13,  0,  2, u"关闭"},
    {u"Label3",     KeyHotspot,    {7800, 120, 375, 255},      true,  12,  1,  1, u"最小化"},
    {u"Label4",     KeyHotspot,    {7440, 0, 375, 375},        true,  11,  2,  0, u"帮助"},
    {u"Label1(0)",  KeyHotspot,    {360, 1680, 1335, 375},     true,  14,  3,  3, u"赚钱大法"},
    {u"Label1(1)",  KeyHotspot,    {360, 2040, 1335, 375},     true,  15,  4,  4, u"结局分析"},
    {u"Label1(2)",  KeyHotspot,    {360, 2400, 1335, 375},     true,  16,  5,  5, u"官方攻略"},
    {u"Label1(3)",  KeyHotspot,    {360, 2880, 1335, 375},     true,  17,  6,  6, u"支线剧情"},
    {u"Label1(4)",  KeyHotspot,    {360, 3240, 1335, 375},     true,  18,  7,  7, u"游戏BUG"},
    {u"Label1(5)",  KeyHotspot,    {360, 3600, 1335, 375},     true,  19,  8,  8, u"官方秘籍"},
    {u"Label1(6)",  KeyHotspot,    {360, 3960, 1695, 375},     true,  20,  9,  9, u"主题音乐欣赏"},
    {u"Label1(7)",  KeyHotspot,    {480, 4440, 2775, 375},     true,  21, 10, 10, u"沧澜版音乐播放器"},
};

// Where the package object sits; it is never drawn, so nothing uses the place.
[[maybe_unused]] constexpr runtime::TwipsRect kOle1 = {4320, 480, 1695, 975};

constexpr std::int32_t kWalkthroughBackColor = 0x00FFFFFF;

// What screen readers say of the window: the title painted in its title bar, and the rest of
// the text painted on the skin (logo, couplet, credits).
const QString kAccessibleName = QStringLiteral("墨剑沧澜录 江湖指南");
const QString kPaintedText = QStringLiteral(
    "墨剑沧澜录　官方攻略·江湖指南。对联：墨染千山雪，剑鸣万里风。"
    "沧澜版　江湖指南　1.00，编撰：墨竹生　试作。云鹤游戏工坊、青砚软件　出品。");

// The file the theme music package was made from, kept with the object (26 bytes in the
// Chinese code page); nothing reads it, the package carries the music itself.
const QString kThemeMusicSource = QStringLiteral("E:\\音乐素材\\墨剑沧澜录.mp3");

const QString kMinimiseTitle = QStringLiteral("注意");
const QString kMinimisePrompt = QStringLiteral("请不要最小化");
const QString kHelpTitle = QStringLiteral("帮助");

} // namespace

std::span<const controls::ControlRow> Form1::layout() { return kLayout; }

runtime::Form *Form1::load()
{
    runtime::Form *form = createSkinnedWindow(
        {
            kClientWidth,
            kClientHeight,
            runtime::decodePicture(assets::bytes(assets::Asset::GuideSkin)),
            runtime::decodePicture(assets::bytes(assets::Asset::GuideSkinPressed)),
        },
        kLayout);
    form->setCaption(QStringLiteral("Form1"));
    form->setAccessibleName(kAccessibleName);
    form->setAccessibleDescription(kPaintedText);
    form->setIcon(runtime::decodeIcon(assets::bytes(assets::Asset::GuideIcon)));
    // Alt+F4 or a task switcher's close does what the painted close button does.
    form->onCloseRequest = [this] { Label2_Click(); };
    for (controls::PictureBox *holder : {Picture1, Picture2})
        holder->setBackColor(runtime::SystemWindowBackground);

    hold(Text1, form, QStringLiteral("Text1"));
    Text1->setBackColor(kWalkthroughBackColor);
    Text1->setForeColor(runtime::SystemWindowText);
    Text1->setText(assets::walkthroughText());
    hold(Text2, form, QStringLiteral("Text2"));
    Text2->setBackColor(runtime::SystemWindowBackground);
    Text2->setForeColor(runtime::SystemWindowText);

    controls::CommandButton **commands[TopicCount] = {&Command1, &Command2, &Command3, &Command4,
                                                      &Command5, &Command6, &Command7, &Command8};
    void (Form1::*actions[TopicCount])() = {
        &Form1::Command1_Click, &Form1::Command2_Click, &Form1::Command3_Click,
        &Form1::Command4_Click, &Form1::Command5_Click, &Form1::Command6_Click,
        &Form1::Command7_Click, &Form1::Command8_Click,
    };
    for (int i = 0; i < TopicCount; ++i) {
        hold(*commands[i], form, QStringLiteral("Command%1").arg(i + 1));
        (*commands[i])->onClick = [this, action = actions[i]] { (this->*action)(); };
    }

    hold(OLE1, new desktop::OleContainer(form));
    OLE1->setObject(assets::bytes(assets::Asset::ThemeMusicPackage));
    OLE1->setSourceDoc(kThemeMusicSource);

    hold(Label2, form, QStringLiteral("Label2"));
    hold(Label3, form, QStringLiteral("Label3"));
    hold(Label4, form, QStringLiteral("Label4"));
    const QCursor titlePointer = runtime::pointerFromIcon(assets::bytes(assets::Asset::TitlePointer));
    for (controls::Label *title : {Label2, Label3, Label4})
        title->setPointer(titlePointer);
    Label2->onClick = [this] { Label2_Click(); };
    Label3->onClick = [this] { Label3_Click(); };
    Label4->onClick = [this] { Label4_Click(); };

    for (int i = 0; i < TopicCount; ++i) {
        hold(Label1[size_t(i)], form, QStringLiteral("Label1(%1)").arg(i));
        wireHotspot(Label1[size_t(i)], &Form1::Label1_MouseDown, &Form1::Label1_MouseUp,
                    &Form1::Label1_Click);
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
